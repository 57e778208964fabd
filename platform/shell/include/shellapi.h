// Opening things the shell's way. ShellExecuteEx starts a program path (as CreateProcess, the parameters as its
// command line) and opens http and https links (any case) with xdg-open; anything else fails quietly. The mail
// call hands recipient, subject and body to xdg-email. Both commands are started by argument vector, never
// through a shell; TARVEL_XDG_OPEN and TARVEL_XDG_EMAIL name other commands to use (for tests).
#pragma once

#include "WinTypes.h"

#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

#define SE_ERR_FNF 2

#ifndef SW_SHOW
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#endif

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFO* LPSHELLEXECUTEINFO;
typedef SHELLEXECUTEINFO SHELLEXECUTEINFOW;

// hInstApp is above 32 on success, SE_ERR_FNF on failure. With SEE_MASK_NOCLOSEPROCESS, hProcess is the started
// program (or opener), for the caller to close.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
#define ShellExecuteExW ShellExecuteEx

// Opens the mail client with a new message: xdg-email --utf8, then --subject and --body unless empty, then the
// recipient. The texts are passed as they stand, never parsed. process, when given, receives the started
// command's handle.
BOOL ComposeMail(LPCWSTR recipient, LPCWSTR subject, LPCWSTR body, HANDLE* process = nullptr);
