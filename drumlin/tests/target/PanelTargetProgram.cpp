// The program a test panel stands for: one top-level window, and a line in a log file for what it receives.
// It reads three lines from the file "drumlin-target" in $TARVEL_CONFIG_HOME:
//   the log file: "start PID", "copydata TEXT", "caption TEXT",
//                 "message N WPARAM LPARAM" (the panel's forwarded messages), "close", "quit"
//   the window's class (default "WCE_TarvelMainWnd")
//   the mode: normal: ends on WM_CLOSE or WM_QUIT; stubborn: ignores both; hung: its window thread stops
//             answering once the window exists; nowindow: shows no window
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <windows.h>

#include "CodePage.h"
#include "WinUser.h"
#include "ProgramLink.h"

namespace {

std::string g_log;
std::string g_mode = "normal";
std::string g_class = "WCE_TarvelMainWnd";

void ReadSettings() {
  const char* home = getenv("TARVEL_CONFIG_HOME");
  if (!home) return;
  std::ifstream in(std::string(home) + "/drumlin-target");
  std::string line;
  if (std::getline(in, line)) g_log = line;
  if (std::getline(in, line) && !line.empty()) g_class = line;
  if (std::getline(in, line) && !line.empty()) g_mode = line;
}

void Log(const std::string& line) {
  if (g_log.empty()) return;
  if (FILE* f = fopen(g_log.c_str(), "a")) {
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
  }
}

std::string Narrow(const char16_t* text, size_t length) {
  return tarvel::WideToUtf8(std::u16string(text, length).c_str());
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The text as UTF-16 and whether it ends with its terminator.
      size_t units = data->cbData / 2;
      std::u16string text(units, 0);
      std::memcpy(text.data(), data->lpData, units * 2);
      bool terminated = units > 0 && text[units - 1] == 0;
      if (terminated) text.pop_back();
      Log("copydata " + Narrow(text.c_str(), text.size()) + (terminated ? " nul" : "") + " " +
          std::to_string(data->cbData));
      return TRUE;
    }
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<const char16_t*>(lParam);
      Log("caption " + Narrow(text, std::char_traits<char16_t>::length(text)));
      return DefWindowProc(window, message, wParam, lParam);
    }
    case 0x1789:
    case 0x178B:
      Log("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
      return 0;
    case WM_CLOSE:
      Log("close");
      if (g_mode == "stubborn") return 0;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main() {
  ReadSettings();
  std::u16string className = tarvel::Utf8ToWide(g_class);
  Log("start " + std::to_string(GetCurrentProcessId()));
  if (g_mode == "nowindow") {
    for (;;) Sleep(1000);
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = TargetProc;
  wc.lpszClassName = className.c_str();
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, className.c_str(), u"Target", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  if (!window) return 1;
  if (g_mode == "hung") {
    for (;;) Sleep(1000);
  }
  MSG message;
  for (;;) {
    BOOL got = GetMessage(&message, nullptr, 0, 0);
    if (!got) {
      Log("quit");
      if (g_mode == "stubborn") continue;
      break;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return 0;
}
