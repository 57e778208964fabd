// The main program as the monitor's tests need it: appends its arguments to the file named by
// TARVEL_STANDIN_RECORD; with "--window" it then opens a main window that records the update message it receives
// and ends on WM_CLOSE or "Tarvel.Uninstall"; with "--hang" the window's thread never takes a message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <WinUser.h>

#include "CodePage.h"
#include "Process.h"

namespace {

const UINT kDownloadStart = 0x7E9;

void Record(const std::string& line) {
  const char* path = std::getenv("TARVEL_STANDIN_RECORD");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDownloadStart) {
    Record("message 0x7e9");
    return 0;
  }
  if (message == WM_CLOSE || message == RegisterWindowMessage(u"Tarvel.Uninstall")) {
    DestroyWindow(window);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

int RunMainWindow(bool hang) {
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = GetModuleHandle(nullptr);
  windowClass.lpszClassName = u"WCE_TarvelMainWnd";
  if (!RegisterClass(&windowClass)) return 1;
  HWND window = CreateWindow(u"WCE_TarvelMainWnd", u"Tarvel", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
  if (!window) return 1;
  Record("window");
  if (hang) Sleep(INFINITE);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0)) DispatchMessage(&message);
  Record("closed");
  return 0;
}

}  // namespace

int main() {
  std::vector<std::u16string> arguments = GetCommandLineArguments();
  std::string line = "args";
  bool window = false, hang = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    line += " " + tarvel::WideToUtf8(arguments[i]);
    if (arguments[i] == u"--window") window = true;
    if (arguments[i] == u"--hang") window = hang = true;
  }
  Record(line);
  return window ? RunMainWindow(hang) : 0;
}
