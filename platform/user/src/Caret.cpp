#include "Input.h"

#include <mutex>
#include <set>

#include "Window.h"

namespace {
std::mutex g_lock;
std::set<HWND> g_hidden;  // windows whose caret is hidden until they get the focus again
}  // namespace

BOOL HideCaret(HWND window) {
  if (!window) window = GetFocus();
  if (!window || !IsWindow(window)) return FALSE;
  std::lock_guard<std::mutex> guard(g_lock);
  g_hidden.insert(window);
  return TRUE;
}

BOOL ShowCaret(HWND window) {
  if (!window) window = GetFocus();
  std::lock_guard<std::mutex> guard(g_lock);
  return g_hidden.erase(window) ? TRUE : FALSE;
}

namespace user {
bool CaretHidden(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_hidden.count(window) != 0;
}
}  // namespace user
