/*
 * Runs the program from the command line, with or without a display. When no screen is chosen by
 * the environment and none can be opened, it selects the headless one and arranges for a picture
 * of the first screen. It then starts the application object and enters its message loop. If a
 * picture is wanted, a timer waits for the loop to fall quiet, writes the PNG and ends the
 * process.
 */
#include "TarvelMain.h"

#include <png.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CTarvelApp.h"
#include "Screen.h"

namespace {

std::string g_screenshotPath;
int g_quietTicks = 0;

bool WritePng(const std::string& path) {
  Surface pixels = Screen::Get().Pixels();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so one branch cleans up after failed
  // creation and after a failed write.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(pixels.width) * 3);
  for (int y = 0; y < pixels.height; ++y) {
    const uint32_t* source = pixels.Row(y);
    for (int x = 0; x < pixels.width; ++x) {
      // Each pixel holds red, green and blue from bit 16 down: 0x336699 becomes the bytes 33, 66,
      // 99.
      row[x * 3] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at the close, so its result decides success.
  return std::fclose(file) == 0;
}

// Every 100 ms: once the first screen is up and the program has had nothing to do for two ticks in a row, the
// screen goes to the PNG and the program ends.
void CALLBACK ScreenshotTimer(HWND, UINT, UINT_PTR, DWORD) {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  bool ready = frame && frame->m_wndView.FirstLoadDone();
  // Timer messages are left out, as this timer's own would make the queue look busy.
  bool busy = GetQueueStatus(QS_ALLINPUT & ~QS_TIMER) != 0;
  // A single busy tick starts the count again from 0.
  g_quietTicks = ready && !busy ? g_quietTicks + 1 : 0;
  if (g_quietTicks < 3) return;
  if (!WritePng(g_screenshotPath)) {
    std::fprintf(stderr, "Tarvel: the screen could not be written to %s\n", g_screenshotPath.c_str());
    std::fflush(stderr);
    ExitProcess(1);
  }
  std::printf("%s\n", g_screenshotPath.c_str());
  std::fflush(stdout);
  ExitProcess(0);
}

bool DisplayOpens() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // SDL was started only to see whether video works, so it is shut down again.
  SDL_Quit();
  return true;
}

}  // namespace

int TarvelMain(int argc, char** argv) {
  if (const char* path = std::getenv("TARVEL_SCREENSHOT")) g_screenshotPath = path;
  if (!std::getenv("TARVEL_SCREEN") && !DisplayOpens()) {
    // Set before InitInstance, so the choice is in place before any window is created.
    setenv("TARVEL_SCREEN", "headless", 1);
    if (g_screenshotPath.empty()) {
      const char* folder = std::getenv("TMPDIR");
      g_screenshotPath = std::string(folder && *folder ? folder : "/tmp") + "/tarvel-first-screen.png";
    }
    std::printf("No display could be opened: Tarvel runs without a window and writes its first screen to a picture.\n");
    std::fflush(stdout);
  }
  CTarvelApp* app = TarvelApp();
  if (!app) return 1;
  // InitInstance looks for /update in this string, so it must be filled first.
  app->m_strCommandLine = GetCommandLine();
  if (!app->InitInstance()) {
    // Undoes whatever InitInstance had already started; a refused start still ends with code 0.
    app->ExitInstance();
    return 0;
  }
  // A timer without a window is delivered through the message loop, so it first fires inside Run.
  if (!g_screenshotPath.empty()) SetTimer(nullptr, 0, 100, ScreenshotTimer);
  return app->Run();
}
