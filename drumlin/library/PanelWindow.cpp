/*
 * Runs the single panel window and ties its life to a worker thread that starts or finds the
 * target program. Creating the window starts the worker and blocks until it either reports a
 * target through m_readyEvent or ends without one. Afterwards the window thread passes host
 * messages on to m_targetWindow, the atomic field both threads share. Destroying the window first
 * stops the worker, then closes the target, and the final message deletes the object.
 */
#include "PanelWindow.h"

#include <new>

#include "COrxException.h"
#include "PanelTarget.h"

PanelWindow* g_currentPanel = nullptr;

PanelWindow::PanelWindow() {
  // Throwing before the assignment leaves the existing panel current; the destructor does not run
  // for the refused object.
  if (g_currentPanel) throw COrxException(kSecondPanelError);
  g_currentPanel = this;
}

PanelWindow::~PanelWindow() {
  if (m_workerThread) CloseHandle(m_workerThread);
  if (m_readyEvent) CloseHandle(m_readyEvent);
  if (g_currentPanel == this) g_currentPanel = nullptr;
}

// The object must come from new, since it deletes itself after the window's last message.
void PanelWindow::OnFinalMessage(HWND) { delete this; }

BOOL PanelWindow::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  try {
    return HandleMessage(message, wParam, lParam, result);
  } catch (const COrxException&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::exception&) {
  } catch (...) {
  }
  return TRUE;
}

BOOL PanelWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      result = 0;
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;  // the default handling follows
    case WM_PAINT: {
      // Nothing is drawn; the area is validated so that no further paint requests follow.
      PAINTSTRUCT paint;
      BeginPaint(m_hWnd, &paint);
      EndPaint(m_hWnd, &paint);
      result = 0;
      return TRUE;
    }
    case WM_SIZE:
    case kPanelIgnored:
      result = 0;
      return TRUE;
    case WM_ERASEBKGND:
      result = 1;
      return TRUE;
    case WM_SETFOCUS:
      LaunchOrActivateTarget(this);
      result = 0;
      return TRUE;
    case kPanelShow:
    case kPanelShowAgain:
      MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
      LaunchOrActivateTarget(this);
      result = 0;
      return TRUE;
    case kPanelForward:
    case kPanelForwardAgain: {
      // Read once, so the check and the send use the same handle although the worker may clear the
      // field in between.
      HWND target = m_targetWindow;
      LRESULT answer;
      if (::IsWindow(target)) SendToTarget(target, message, wParam, lParam, &answer);
      result = 0;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void PanelWindow::OnCreate() {
  m_readyEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_workerThread = CreateThread(nullptr, 0, PanelWorkerThread, this, 0, &m_workerThreadId);
  if (!m_workerThread) {
    m_workerThreadId = 0;
    return;
  }
  // The worker ends by itself when it finds no target, so its handle is waited on besides the
  // event.
  HANDLE waits[2] = {m_workerThread, m_readyEvent};
  DWORD count = m_readyEvent ? 2 : 1;
  // Sends made to this thread are served meanwhile: the target may be a window of this very thread.
  while (MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, 0) == WAIT_OBJECT_0 + count) {
  }
}

void PanelWindow::OnDestroy() {
  if (m_workerThread) {
    // The worker uses the panel and m_readyEvent until it returns, so it is joined before either
    // is released.
    PostThreadMessage(m_workerThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_workerThread, INFINITE);
    CloseHandle(m_workerThread);
    m_workerThread = nullptr;
    m_workerThreadId = 0;
  }
  if (m_readyEvent) {
    CloseHandle(m_readyEvent);
    m_readyEvent = nullptr;
  }
  CloseTarget(this);
  m_targetWindow = nullptr;
}

DWORD WINAPI PanelWorkerThread(LPVOID parameter) {
  auto* panel = static_cast<PanelWindow*>(parameter);
  try {
    MSG message;
    // The queue exists before the window learns of the target, so its WM_QUIT is never lost.
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    LaunchOrActivateTarget(panel);
    if (panel->m_targetWindow) {
      SetEvent(panel->m_readyEvent);
      // The loop ends on WM_QUIT, where GetMessage gives 0, and on its error value -1.
      while (GetMessage(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
      panel->m_targetWindow = nullptr;
    }
  } catch (const COrxException&) {
  }
  return 0;
}
