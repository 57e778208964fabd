// The application object: its name and its registry profile. One per program; AfxGetApp() returns it.
//
// After SetRegistryKey(company) the profile lives under HKEY_CURRENT_USER "Software\<company>\<profile name>",
// one sub-key per section; the profile name is the application name. Without a registry key the profile reads
// give the defaults and the writes fail.
#pragma once

#include <windows.h>

#include "CString.h"

#define AFX_IDS_APP_TITLE 0xE000

class CWinApp {
public:
  // name null: the application title string resource, else the executable's name, taken when first needed.
  explicit CWinApp(LPCWSTR appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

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
