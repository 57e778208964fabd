/*
 * Receives the messages that steer the monitor and turns them into state changes or a started
 * update. The window thread creates a hidden window, reports to the main thread and pumps messages
 * until the uninstall message ends it. The scheduling loop sends its due updates to the same
 * window, so scheduled and cradle updates both pass through MonitorWindowProc to StartUpdate,
 * which uses a running main program or starts one.
 */
#include "MonitorWindow.h"

#include <ProgramLink.h>
#include <regext.h>

#include "AppFolder.h"
#include "MonitorMessages.h"
#include "MonitorState.h"
#include "RunLog.h"
#include "SettingReaders.h"

const WCHAR kUninstallMessageName[] = u"Tarvel.Uninstall";
const WCHAR kMainWindowClass[] = u"WCE_TarvelMainWnd";

namespace {

const WCHAR kWindowClass[] = u"TarvelMonitor";
// A main program that does not answer must not keep the monitor from its other messages.
const UINT kMainWindowTimeoutMs = 30000;

const WCHAR kHardwareKey[] = u"System\\State\\Hardware";

// WM_CRADLE_CHANGED with the new state to the window on every change; guarded by the window lock.
HREGNOTIFY g_cradleNotification = nullptr;

// A value that can't be read counts as not cradled.
DWORD ReadCradled() {
  DWORD cradled = 0;
  return SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kHardwareKey, u"Cradled", &cradled)) ? cradled : 0;
}

DWORD AutoUpdateMode() { return ReadSettingDword(u"AutoUpdateMode", 0, u""); }

void StartUpdate() {
  WriteRunLog(u"Downloading...");
  if (HWND main = FindWindow(kMainWindowClass, nullptr)) {
    WriteRunLog(u"-- Send WM_CHANNELS_DOWNLOAD_START. --");
    DWORD_PTR result = 0;
    SendMessageTimeout(main, WM_CHANNELS_DOWNLOAD_START, 0, 0, SMTO_NORMAL, kMainWindowTimeoutMs, &result);
    return;
  }
  WriteRunLog(u"-- Run program. --");
  CString program = ReadSettingString(u"Root", u"") + u"\\Tarvel.exe";
  // An array, not a literal, because CreateProcess takes its command line as a writable buffer.
  WCHAR arguments[] = u"/update";
  STARTUPINFO startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcess(program, arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Closing the handles does not end the new program; the monitor just doesn't follow it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// The dialog procedure in a window of its own class: closing it destroys nothing, the thread's end does.
LRESULT CALLBACK MonitorClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages for which MonitorWindowProc returns 0 go on to the default handling, even those it
  // has acted on.
  if (MonitorWindowProc(window, message, wParam, lParam)) return TRUE;
  if (message == WM_CLOSE) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

HWND CreateMonitorWindow() {
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = MonitorClassProc;
  windowClass.hInstance = GetModuleHandle(nullptr);
  windowClass.lpszClassName = kWindowClass;
  WNDCLASS existing{};
  // Registering a class twice in a process fails, so one left by an earlier run of the thread is
  // reused.
  if (!GetClassInfo(windowClass.hInstance, kWindowClass, &existing) && !RegisterClass(&windowClass)) return nullptr;
  return CreateWindow(kWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
}

}  // namespace

int MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The number of a registered message is known only at run time, so it can't be a case label
  // below.
  if (message == RegisterWindowMessage(kUninstallMessageName)) {
    RequestMonitorQuit();
    SendMessage(window, WM_CLOSE, 0, 0);
    // WM_CLOSE is swallowed by the class procedure, so it is this call that ends the thread's
    // message loop.
    PostQuitMessage(0);
    return 1;
  }
  switch (message) {
    case WM_AUTOUPDATE_CHANGED:
      RequestReschedule();
      return 0;
    case WM_CRADLE_CHANGED:
      SetCradled(static_cast<DWORD>(wParam));
      // In mode 1 a cradle change with wParam 1 falls through and starts an update, while wParam 0
      // stops at the next check. In other modes a change is only recorded.
      if (AutoUpdateMode() != 1) return 0;
      [[fallthrough]];
    case WM_CHANNELS_DOWNLOAD_START:
      // Only mode 1 depends on the cradle; in mode 3, for example, the scheduled message starts
      // the update whatever the cradle state.
      if (AutoUpdateMode() == 1 && GetCradled() == 0) return 0;
      StartUpdate();
      return 0;
    default:
      return 0;
  }
}

UINT MonitorWindowThread(LPVOID readyEvent) {
  // Held until the window, its notification and the cradle state are in place, so GetMonitorWindow
  // on the other thread can't return a half-prepared window.
  LockMonitorWindow();
  HWND window = CreateMonitorWindow();
  SetMonitorWindow(window);
  if (window) {
    ShowWindow(window, SW_HIDE);
    if (FAILED(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, kHardwareKey, u"Cradled", window, WM_CRADLE_CHANGED, 0,
                                    nullptr, &g_cradleNotification)))
      g_cradleNotification = nullptr;
    // Read after the notification is registered: a change in between still arrives as a message
    // and corrects the value.
    SetCradled(ReadCradled());
  }
  UnlockMonitorWindow();
  // Set on failure too, since the main thread waits for it without a time limit and then looks at
  // the window handle.
  SetEvent(static_cast<HANDLE>(readyEvent));
  if (window) {
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  LockMonitorWindow();
  // The notification goes before the window it reports to.
  if (g_cradleNotification) {
    RegistryCloseNotification(g_cradleNotification);
    g_cradleNotification = nullptr;
  }
  if (window) DestroyWindow(window);
  SetMonitorWindow(nullptr);
  UnlockMonitorWindow();
  return 1;
}
