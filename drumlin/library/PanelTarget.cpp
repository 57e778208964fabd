#include "PanelTarget.h"

#include <string>

#include "PanelConfig.h"
#include "PanelWindow.h"
#include "ProgramLink.h"
#include "SystemMetrics.h"
#include "shellapi.h"

const WCHAR kPanelMutexName[] = u"13AE63DE-823C-4cef-BDE3-90DB2DADC8E3";

namespace {

const DWORD kMaxName = 260;
// The library's own name with its terminator: the greeting a running target receives.
const WCHAR kGreeting[] = u"Drumlin";
const DWORD kStyleBitAdded = 0x00010000;

// The system-wide lock of every start, activation and close. A holder that does not let go within
// kMutexWaitMs leaves the call undone.
class PanelLock {
public:
  PanelLock() : m_mutex(CreateMutex(nullptr, FALSE, kPanelMutexName)) {
    if (!m_mutex) return;
    DWORD result = WaitForSingleObject(m_mutex, kMutexWaitMs);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }
  ~PanelLock() {
    if (m_held) ReleaseMutex(m_mutex);
    if (m_mutex) CloseHandle(m_mutex);
  }
  bool Held() const { return m_held; }

private:
  HANDLE m_mutex;
  bool m_held = false;
};

// The running target's window, or null.
HWND FindTarget(PanelWindow* panel) {
  panel->m_targetWindow = nullptr;
  EnumWindows(FindTargetWindowProc, reinterpret_cast<LPARAM>(panel));
  return panel->m_targetWindow;
}

bool EmptyCaption(HWND window) {
  LRESULT result;
  return SendToTarget(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""), &result);
}

}  // namespace

bool SendToTarget(HWND target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  DWORD_PTR answer = 0;
  bool answered = SendMessageTimeout(target, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &answer) != 0;
  *result = static_cast<LRESULT>(answer);
  return answered;
}

BOOL CALLBACK FindTargetWindowProc(HWND window, LPARAM parameter) {
  auto* panel = reinterpret_cast<PanelWindow*>(parameter);
  WCHAR name[kMaxName + 1];
  int length = GetClassName(window, name, kMaxName + 1);
  if (length <= 0 || g_panelConfig.Class != std::u16string(name, static_cast<size_t>(length))) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return TRUE;  // no owner known (a null module would name this program)
  WCHAR file[kMaxName + 1];
  DWORD fileLength = GetModuleFileName(reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(processId)), file,
                                       kMaxName + 1);
  if (fileLength == 0 || g_panelConfig.Process != std::u16string(file, fileLength)) return TRUE;
  panel->m_targetWindow = window;
  return FALSE;
}

void LaunchOrActivateTarget(PanelWindow* panel) {
  PanelLock lock;
  if (!lock.Held()) return;
  HWND target = panel->m_targetWindow;
  if (!target || !IsWindow(target)) target = FindTarget(panel);
  if (target) {
    ActivateTarget(panel);
    return;
  }
  if (g_panelConfig.Path.empty()) return;

  SHELLEXECUTEINFO info{};
  info.cbSize = 60;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = u"open";
  info.lpFile = g_panelConfig.Path.c_str();
  info.lpParameters = u"";
  info.lpDirectory = u"";
  info.nShow = SW_SHOW;
  if (!ShellExecuteEx(&info)) return;

  // The difference of tick counts stays right across the counter's wrap.
  DWORD start = GetTickCount();
  HWND found = nullptr;
  while (GetTickCount() - start < kStartupWaitMs) {
    found = FindTarget(panel);
    if (found) break;
    Sleep(kStartupStepMs);
  }
  panel->m_targetWindow = found;
  if (found) EmptyCaption(found);
}

void ActivateTarget(PanelWindow* panel) {
  HWND target = panel->m_targetWindow;
  if (!IsWindow(target)) return;
  COPYDATASTRUCT data{0, sizeof(kGreeting), const_cast<WCHAR*>(kGreeting)};
  LRESULT result;
  SendToTarget(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), &result);
  // A target that answers no send is hung: bringing it forward would wait on it without limit.
  if (!EmptyCaption(target)) return;
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(target) | 1));
  SetWindowLong(target, GWL_STYLE, GetWindowLong(target, GWL_STYLE) | kStyleBitAdded);

  WNDCLASS dummy{};
  dummy.lpfnWndProc = DefWindowProc;
  dummy.hInstance = g_module;
  dummy.lpszClassName = u"Dummy";
  RegisterClass(&dummy);  // fails once registered; the class stays usable
  HWND popup = CreateWindowEx(0, u"Dummy", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                              GetSystemMetrics(SM_CYSCREEN), target, nullptr, g_module, nullptr);
  if (popup) DestroyWindow(popup);
}

void CloseTarget(PanelWindow* panel) {
  PanelLock lock;
  if (!lock.Held()) return;
  HWND target = FindTarget(panel);
  if (target && IsWindow(target)) CloseOrKillWindowProcess(target, TRUE);
  panel->m_targetWindow = nullptr;
}

int CloseOrKillWindowProcess(HWND window, BOOL graceful) {
  if (!window || !IsWindow(window)) return 1;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0 || processId == GetCurrentProcessId()) return 0;
  // Opened before the waits, so the id cannot meanwhile name another program.
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  if (graceful) {
    for (UINT message : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_QUIT)}) {
      PostMessage(window, message, 0, 0);
      for (int round = 0; round < kCloseRounds && IsWindow(window); ++round) Sleep(kCloseStepMs);
      if (!IsWindow(window)) {
        if (process) CloseHandle(process);
        return 1;
      }
    }
  }
  if (process) {
    TerminateProcess(process, 0xFFFFFFFF);
    CloseHandle(process);
  }
  return IsWindow(window) ? 0 : 1;
}
