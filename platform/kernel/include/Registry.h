// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each a file shared by every process of the user.
//
// The files are "HKCU.reg" and "HKLM.reg" in $TARVEL_CONFIG_HOME/tarvel (else $XDG_CONFIG_HOME/tarvel, else
// ~/.config/tarvel), mode 0600. Every change re-reads the file under a lock (waited for about two seconds, then
// ERROR_TIMEOUT), writes a temporary file of its own, syncs it and renames it into place, so a reader sees the old
// or the new state, never a part. A file that exists but cannot be read fails every call with the read's error
// (never ERROR_FILE_NOT_FOUND); lines that do not parse are read into no key, and the file is kept as
// "<name>.damaged" before a change is written over it. Key paths compare without regard to case; a leading "\" is
// ignored. Open key handles name a path; a key deleted meanwhile reads as empty.
#pragma once

#include "KernelObject.h"

#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0
#define REG_OPTION_VOLATILE 1
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2


LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM sam,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
// size in bytes; a string is stored with its terminator. Too small a buffer: ERROR_MORE_DATA and the size needed.
LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCWSTR valueName);
// Deletes the key with everything below it.
LONG RegDeleteKey(HKEY key, LPCWSTR subKey);
// nameLength in characters, in: buffer size, out: length without the terminator. Sub-keys and values by name.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                  LPDWORD classLength, PFILETIME lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize);
LONG RegQueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                     LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime);

#define RegOpenKeyExW RegOpenKeyEx
#define RegCreateKeyExW RegCreateKeyEx
#define RegQueryValueExW RegQueryValueEx
#define RegSetValueExW RegSetValueEx
#define RegDeleteValueW RegDeleteValue
#define RegDeleteKeyW RegDeleteKey
#define RegEnumKeyExW RegEnumKeyEx
#define RegEnumValueW RegEnumValue
#define RegQueryInfoKeyW RegQueryInfoKey
