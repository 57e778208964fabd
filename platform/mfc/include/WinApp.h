// The application object: its name and its registry profile. One per program; AfxGetApp() returns it.
//
// After SetRegistryKey(company) the profile lives under HKEY_CURRENT_USER "Software\<company>\<profile name>",
// one sub-key per section; the profile name is the application name. Without a registry key the profile reads
// give the defaults and the writes fail.
#pragma once

#include <windows.h>

#include "CString.h"

#define AFX_IDS_APP_TITLE 0xE000

class CWnd;
struct MSG;

class CWinApp {
public:
  // name null: the application title string resource, else the executable's name, taken when first needed.
  explicit CWinApp(LPCWSTR appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // The message pump (the window part of the class library, platform_mfc_win): GetMessage until WM_QUIT, each
  // message first through PreTranslateMessage; returns ExitInstance's code. Without it Run returns at once.
  virtual int Run();
  // The walk from the message's window up to its top-level window; TRUE: handled, not dispatched.
  virtual BOOL PreTranslateMessage(MSG* message);
  // Called when the queue is empty; TRUE asks for more idle calls.
  virtual BOOL OnIdle(LONG count);

  CWnd* m_pMainWnd = nullptr;

  void SetRegistryKey(LPCWSTR company);
  void SetRegistryKey(UINT companyStringId);

  UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
  CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
  BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** data, UINT* bytes);  // *data: delete[]
  BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
  // value null deletes the entry; entry null deletes the section.
  BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
  BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes);

  // "Software\<company>\<profile name>\<section>" opened (created when create) with the given access; null if none.
  HKEY GetSectionKey(LPCWSTR section, BOOL create);

  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  LPCWSTR m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;

private:
  void EnsureAppName();
  CString m_appName;
  CString m_registryKey;
  CString m_profileName;
};

CWinApp* AfxGetApp();
LPCWSTR AfxGetAppName();
// The application's module (its m_hInstance, else the program's own); resources come from it unless set.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

namespace tarvel::mfc {
// The window part of the class library installs the pump behind CWinApp's Run, PreTranslateMessage, OnIdle.
struct AppPump {
  int (*run)(CWinApp* app);
  BOOL (*preTranslate)(CWinApp* app, MSG* message);
  BOOL (*onIdle)(CWinApp* app, LONG count);
};
void SetAppPump(const AppPump* pump);
}  // namespace tarvel::mfc
