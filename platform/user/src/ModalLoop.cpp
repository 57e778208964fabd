/*
 * Pumps the thread's messages until a window is gone or a condition holds, returning false when a
 * quit cuts it short, which one loop passes outward and the other hands to its caller.
 */
#include "UserState.h"

namespace user {

bool RunModalLoop(HWND window, const std::function<bool()>& ended) {
  while (IsWindow(window) && !(ended && ended())) {
    MSG message;
    if (!GetMessage(&message, nullptr, 0, 0)) {
      // For the loop outside: the same quit, to a window when it was posted to one.
      if (message.hwnd && IsWindow(message.hwnd)) PostMessage(message.hwnd, WM_QUIT, message.wParam, message.lParam);
      else PassQuitOn(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return true;
}

bool RunKeyModalLoop(HWND window, const std::function<bool()>& ended, int& quitCode) {
  while (IsWindow(window) && !ended()) {
    MSG message;
    if (!GetMessage(&message, nullptr, 0, 0)) {
      quitCode = static_cast<int>(message.wParam);
      return false;
    }
    // Set before TranslateMessage, so the WM_CHAR copied from this key goes to the modal window
    // too.
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) message.hwnd = window;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return true;
}

}  // namespace user
