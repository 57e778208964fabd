/*
 * Keeps a message loop on a second thread, so that the window can act while the main thread is
 * busy with a transfer. Start returns once that thread has published its window, and the
 * destructor posts WM_QUIT and joins the thread. The end function is called on the window's
 * thread.
 */
#include "CFetcherWindow.h"

#include <WinUser.h>

#include "HttpDownload.h"

namespace {
const WCHAR kClassName[] = u"OmbrinFetcherWindow";
}

CFetcherWindow::CFetcherWindow(EndFunction end) : m_end(std::move(end)) {}

CFetcherWindow::~CFetcherWindow() {
  if (!m_thread) return;
  PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  if (m_ready) CloseHandle(m_ready);
}

bool CFetcherWindow::Start() {
  m_ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!m_ready) return false;
  m_thread = CreateThread(nullptr, 0, Thread, this, 0, &m_threadId);
  if (!m_thread) return false;
  // The thread's own handle is in the set so that a thread ending early cannot leave Start
  // waiting.
  HANDLE waits[2] = {m_ready, m_thread};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  return m_window != nullptr;
}

DWORD WINAPI CFetcherWindow::Thread(LPVOID parameter) {
  CFetcherWindow* self = static_cast<CFetcherWindow*>(parameter);
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, kClassName, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window) SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
  // Written before the event is set, so Start reads the final value, null after a failure.
  self->m_window = window;
  SetEvent(self->m_ready);
  if (!window) return 1;
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0)) DispatchMessage(&message);
  // A window can be destroyed only by the thread that created it.
  DestroyWindow(window);
  return 0;
}

LRESULT CALLBACK CFetcherWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_URL_DOWNLOAD_END) {
    CFetcherWindow* self = reinterpret_cast<CFetcherWindow*>(GetWindowLong(window, GWL_USERDATA));
    StopHttpTransfers(0);
    Sleep(kFetcherEndPauseMs);
    if (self && self->m_end) self->m_end(static_cast<DWORD>(-1));
    return 0;
  }
  if (message < WM_USER) return DefWindowProc(window, message, wParam, lParam);
  return 0;  // statuses and progress: nobody to show them to
}
