/*
 * Answers message boxes: each call is recorded, then goes to the hook if one is set, else to a
 * drawn box, else straight to the default button's ID. g_lock guards both the hook and the record.
 */
#include "MessageBox.h"

#include "MessageBoxWindow.h"

#include <mutex>

namespace {

std::mutex g_lock;
MessageBoxHook g_hook;
std::vector<MessageBoxCall> g_calls;

}  // namespace

int MessageBoxDefaultButton(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind > MB_RETRYCANCEL) kind = MB_OK;
  // MB_DEFBUTTON2 is 0x100 and gives column 1, which for MB_YESNO is IDNO.
  UINT which = (type & MB_DEFMASK) >> 8;
  if (which > 2) which = 0;
  return kButtons[kind][which];
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MessageBoxCall call{owner, text ? text : u"", caption ? caption : u"Error", type};
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back(call);
    // Copied so that the hook runs outside the lock and may itself call MessageBox or
    // SetMessageBoxHook without deadlock.
    hook = g_hook;
  }
  if (hook) return hook(call);
  if (user::ShouldDrawMessageBox()) return user::RunDrawnMessageBox(call);
  return MessageBoxDefaultButton(type);
}

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_hook = std::move(hook);
}

std::vector<MessageBoxCall> TakeMessageBoxCalls() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<MessageBoxCall> calls;
  calls.swap(g_calls);
  return calls;
}
