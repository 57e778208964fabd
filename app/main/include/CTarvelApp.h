// The application object: a single running instance, the update mode of "/update", the process set-up, the main
// frame; owner of the download manager.
#pragma once

#include <afx.h>

#include "CDownloadManager.h"
#include "WinApp.h"

class CTarvelApp : public CWinApp {
public:
  CTarvelApp();
  ~CTarvelApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  HANDLE m_hMutex = nullptr;
  CDownloadManager m_downloadManager;
  int m_bOtherInstance = 0;
  int m_nFontSize = 2;
  int m_bUpdateMode = 0;
  DWORD m_dwStartTick = 0;

  // The command line after the program name (set before InitInstance).
  CString m_strCommandLine;
};

// The running application object, null when there is none.
CTarvelApp* TarvelApp();

// Starts Monitor from the program folder, detached, unless one runs ("Tarvel Monitor" held) or
// TARVEL_NO_MONITOR is set; true when started.
bool StartMonitorIfFree();
