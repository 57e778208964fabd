// The platform's open and save file dialogs: one full-screen modal dialog of our own with the current folder's
// folders and the files its filter lets through, a name box, the filter choice and two soft keys (OK, Cancel).
// The shell's extended open request (OPENFILENAMEEX) is the shell module's ordinal 2042.
#pragma once

#include "WinUser.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

// Why the last dialog failed (0: cancelled).
#define FNERR_BUFFERTOOSMALL 0x3003
DWORD CommDlgExtendedError();

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of texts: a description and its patterns ("*.opml;*.xml;"), ending with an empty one
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the first
  LPWSTR lpstrFile;    // in: the initial name; out: the chosen path
  DWORD nMaxFile;      // characters of lpstrFile, terminator included
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;  // added to a saved name that has no extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;
typedef OPENFILENAME OPENFILENAMEW;

struct OPENFILENAMEEX {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  DWORD dwSortOrder;  // accepted; the list is always by name, folders first
  DWORD ExFlags;
};
typedef OPENFILENAMEEX* LPOPENFILENAMEEX;

// TRUE with the chosen path in lpstrFile; FALSE when cancelled or when the path does not fit nMaxFile
// (CommDlgExtendedError gives FNERR_BUFFERTOOSMALL, lpstrFile is emptied).
BOOL GetOpenFileName(LPOPENFILENAME request);
BOOL GetSaveFileName(LPOPENFILENAME request);
BOOL GetOpenFileNameEx(LPOPENFILENAMEEX request);
#define GetOpenFileNameW GetOpenFileName
#define GetSaveFileNameW GetSaveFileName

// The dialog's items, for tests that drive it.
#define IDC_FILEDLG_NAME 1152
#define IDC_FILEDLG_FILTER 1136
#define IDC_FILEDLG_FOLDER 1088
#define IDC_FILEDLG_UP 1089
#define IDC_FILEDLG_LIST 1120
