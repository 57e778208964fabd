// Per-user data protection: AES-256-GCM under a random key kept in "protect.key" (0600) in the configuration
// folder (see Registry.h). The blob carries a version, the nonce and the tag; a changed or foreign blob fails
// with ERROR_INVALID_DATA. Output buffers come from LocalAlloc; free them with LocalFree.
#pragma once

#include "WinTypes.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
typedef DATA_BLOB* PDATA_BLOB;
typedef DATA_BLOB CRYPT_INTEGER_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};
typedef CRYPTPROTECT_PROMPTSTRUCT* PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10

// description is stored with the data (authenticated); entropy, when given, must be given again to unprotect.
BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
