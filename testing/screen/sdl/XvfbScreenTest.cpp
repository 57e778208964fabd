// The SDL screen on a private X server: what it presents reads back equal to the frame buffer, and a click made
// with XTest arrives as pen messages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Screen.h"
#include "WindowSystem.h"
#include "WinUser.h"
#include "XvfbServer.h"

// Declared by hand so that the SDL and X11 headers, whose names clash with the platform's, stay
// out of this file; the signatures must match the definitions.
struct SDL_Window;
SDL_Window* SdlBackendFlush();
bool ReadSdlWindow(const char* display, SDL_Window* window, int width, int height, std::vector<uint32_t>* pixels);
bool ClickSdlWindow(const char* display, SDL_Window* window, int x, int y);
void SdlWindowSize(SDL_Window* window, int* width, int* height);

// LeakSanitizer looks this function up by name and ignores leaks whose call stack passes through
// one of these libraries.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libfontconfig\nleak:libdbus\nleak:libXcursor\n"
         "leak:libXext\nleak:libXi\nleak:libXrandr\nleak:libXfixes\nleak:libXss\nleak:libxkbcommon\n"
         "leak:libXrender\n";
}

namespace {

std::vector<MSG> g_pen;

// Records presses and releases alone, with the window that got them; moves are left out, so one
// click makes exactly two entries.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) g_pen.push_back(MSG{h, m, w, l, 0, {}});
  return DefWindowProc(h, m, w, l);
}

const char16_t* Class(const char16_t* name, COLORREF color) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = CreateSolidBrush(color);
  wc.lpszClassName = name;
  RegisterClass(&wc);
  return name;
}

// Each pass counts as 20 ms even when a message ends the wait early, so the limit bounds the
// number of passes, not the measured time: 500 means at most 25.
void PumpFor(int milliseconds, const std::function<bool()>& done) {
  for (int waited = 0; waited < milliseconds && !done(); waited += 20) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
}

class XvfbScreenTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The libraries SDL loads stay loaded after SDL_Quit, so that leak reports can name them.
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                            "libXrandr.so.2", "libXss.so.1", "libxkbcommon.so.0", "libXrender.so.1"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    s_display = s_server.Start();
    ASSERT_FALSE(s_display.empty()) << "Xvfb gave no display";
    // SDL reads the display and the driver name when its video starts, so the variables must be
    // set before the first window brings up the screen.
    setenv("DISPLAY", s_display.c_str(), 1);
    setenv("TARVEL_SCREEN", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  static void TearDownTestSuite() {
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    // The backend goes before the server stops, because Xlib by default ends the program when an
    // open connection breaks.
    Screen::Get().SetBackend(nullptr);
    s_server.Stop();
  }
  static XvfbServer s_server;
  static std::string s_display;
};
XvfbServer XvfbScreenTest::s_server;
std::string XvfbScreenTest::s_display;

TEST_F(XvfbScreenTest, PresentedSceneReadsBackAndClicksArriveAsPen) {
  Screen::Get().Configure(240, 320, 96);
  HWND main = CreateWindowEx(0, Class(u"XWhite", RGB(255, 255, 255)), u"Tarvel", WS_VISIBLE, 0, 0, 240, 320,
                             nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowEx(0, Class(u"XBlue", RGB(40, 80, 200)), u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40,
                            120, 100, main, nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  // With another backend the comparison below would say nothing about SDL.
  ASSERT_STREQ(Screen::Get().BackendName(), "sdl");
  PumpFor(500, [] { return false; });
  SDL_Window* window = SdlBackendFlush();
  ASSERT_NE(window, nullptr);
  std::vector<uint32_t> shown;
  ASSERT_TRUE(ReadSdlWindow(s_display.c_str(), window, 240, 320, &shown));
  Surface pixels = Screen::Get().Pixels();
  int differing = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      if (shown[static_cast<size_t>(y) * 240 + x] != (pixels.Row(y)[x] & 0xFFFFFF)) ++differing;
  EXPECT_EQ(differing, 0);
  // The point lies inside the blue box, which spans 30 to 150 across and 40 to 140 down. RGB(40,
  // 80, 200) is 28, 50, C8 in hex, and since COLORREF keeps red in the low byte, this also catches
  // swapped channels.
  EXPECT_EQ(pixels.Row(60)[60] & 0xFFFFFF, 0x2850C8u);

  ASSERT_TRUE(ClickSdlWindow(s_display.c_str(), window, 80, 90));
  // The click travels through the X server and arrives some time later, so the loop runs until
  // both messages are there or the passes are used up.
  PumpFor(5000, [] { return g_pen.size() >= 2; });
  ASSERT_EQ(g_pen.size(), 2u);
  EXPECT_EQ(g_pen[0].hwnd, box);
  EXPECT_EQ(g_pen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_pen[1].message, static_cast<UINT>(WM_LBUTTONUP));
  // The box starts at 30, 40 and its border adds one pixel, so the click at 80, 90 arrives as 49,
  // 49 in client coordinates.
  EXPECT_EQ(GET_X_LPARAM(g_pen[0].lParam), 80 - 31);  // inside the one-pixel border
  EXPECT_EQ(GET_Y_LPARAM(g_pen[0].lParam), 90 - 41);

  // A rotation turns the SDL window too, and it shows the recomposed screen.
  user::RotateScreen();
  PumpFor(300, [] { return false; });
  ASSERT_EQ(SdlBackendFlush(), window);
  int w = 0, h = 0;
  // The X server resizes the window in its own time, so the size is polled for up to 100 short
  // rounds before it is checked.
  for (int i = 0; i < 100 && (w != 320 || h != 240); ++i) {
    PumpFor(20, [] { return false; });
    SdlBackendFlush();
    SdlWindowSize(window, &w, &h);
  }
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  ASSERT_TRUE(ReadSdlWindow(s_display.c_str(), window, 320, 240, &shown));
  // The surface is fetched again because the rotation changed its size; rows are now 320 pixels
  // long, and so is the step in the index below.
  pixels = Screen::Get().Pixels();
  differing = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if (shown[static_cast<size_t>(y) * 320 + x] != (pixels.Row(y)[x] & 0xFFFFFF)) ++differing;
  EXPECT_EQ(differing, 0);
}

}  // namespace
