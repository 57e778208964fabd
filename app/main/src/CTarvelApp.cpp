/*
 * Starts and ends the program: the constructor looks for a main window that is already open,
 * InitInstance brings up the libraries, the single-instance mutex, the settings and the main
 * frame, and ExitInstance takes them down. A start with /update runs minimized and gives the
 * frame's handle to the download manager. InitInstance can stop halfway, and TarvelMain then still
 * calls ExitInstance, so the shutdown has to cope with a partial start.
 */
#include "CTarvelApp.h"

#include <cstdlib>

#include "AppFolder.h"
#include "CMainFrame.h"
#include "DownloadAbort.h"
#include "RgbaImage.h"
#include "RunLog.h"
#include "SettingsCatalogue.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "aygshell.h"
#include "objbase.h"
#include "winsock2.h"

CTarvelApp* TarvelApp() { return dynamic_cast<CTarvelApp*>(AfxGetApp()); }

CTarvelApp::CTarvelApp() : CWinApp(nullptr) {
  HWND running = ::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr);
  if (running) {
    ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(running) | 1));
    ::PostMessage(HWND_BROADCAST, WM_BRING_TO_FRONT, 0, 0);
    WriteRunLog(u"Activate Tarvel App.");
    // InitInstance tests this flag before anything else and refuses to start a second copy.
    m_bOtherInstance = 1;
  }
}

CTarvelApp::~CTarvelApp() = default;

bool StartMonitorIfFree() {
  if (std::getenv("TARVEL_NO_MONITOR")) return false;
  // OpenMutex succeeds only while the name exists, so a handle means there is nothing to start. It
  // is closed at once, or this process would itself keep the name alive.
  HANDLE held = OpenMutex(SYNCHRONIZE, FALSE, u"Tarvel Monitor");
  if (held) {
    CloseHandle(held);
    return false;
  }
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  CString program = CString(folder) + u"\\Monitor.exe";
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcess(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

BOOL CTarvelApp::InitInstance() {
  if (m_bOtherInstance) return FALSE;
  CString line = m_strCommandLine;
  if (!line.IsEmpty()) {
    // Only the first word counts: "/update now" has its blank at 7, so Left(7) gives "/update".
    int blank = line.Find(u' ');
    CString option = blank >= 0 ? line.Left(blank) : line;
    option.Trim();
    if (option.CompareNoCase(u"/update") == 0) {
      HWND running = ::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr);
      if (running) {
        ::SendMessage(running, WM_CHANNELS_DOWNLOAD_START, 0, 0);
        return FALSE;
      }
      m_bUpdateMode = 1;
      m_dwStartTick = GetTickCount();
      WriteRunLog(u"Update task should exit when finished.");
    }
  }
  WNDCLASS dialogClass{};
  if (GetClassInfo(AfxGetInstanceHandle(), WC_DIALOG, &dialogClass)) {
    dialogClass.lpszClassName = u"TarvelDialog";
    RegisterClass(&dialogClass);
  }
  WSADATA sockets{};
  if (WSAStartup(MAKEWORD(1, 1), &sockets) != 0) return FALSE;
  SHInitExtraControls();
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  m_hMutex = CreateMutex(nullptr, TRUE, u"Tarvel Mobile");
  // CreateMutex also succeeds when the name exists already; only the last error tells the cases
  // apart, so no other call may come between.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;
  // Must precede WriteProfileString, which would otherwise write to an INI file instead of the
  // registry.
  SetRegistryKey(kRegistryCompany);
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  WriteProfileString(kSectionSettings, kSettingRoot, folder);
  StartMonitorIfFree();
  WCHAR platform[127] = {};
  if (SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof platform, platform, 0) && _wcsicmp(platform, u"pocketpc") != 0)
    g_bTouchEdition = 0;
  StartImaging();
  CMainFrame* frame = new CMainFrame;
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, nullptr)) {
    m_pMainWnd = nullptr;
    return FALSE;
  }
  // The window handle exists only once LoadFrame has succeeded.
  if (m_bUpdateMode) m_downloadManager.SetUpdateModeWindow(frame->m_hWnd);
  int show = m_bUpdateMode ? SW_MINIMIZE : SW_SHOW;
  frame->ShowWindow(show);
  if (!m_bUpdateMode) frame->UpdateWindow();
  return TRUE;
}

int CTarvelApp::ExitInstance() {
  // However the loop ended, the update stops the way Exit stops it.
  StopUpdateSchedule();
  // Raised before Shutdown, so code that polls IsDownloadAborted can already see it.
  AbortDownload();
  m_downloadManager.Shutdown();
  if (m_hMutex) {
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  StopImaging();
  CoUninitialize();
  return CWinApp::ExitInstance();
}
