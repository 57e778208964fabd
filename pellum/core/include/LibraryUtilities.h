// Time conversions, a DWORD setting reader and small file, folder and text helpers of the library.
#pragma once

#include <cstdio>

#include <windows.h>

#include "CString.h"

int SecondsToSystemTime(int seconds, SYSTEMTIME& out);
int SystemTimeToSeconds(SYSTEMTIME time, int* seconds);
// An empty keyPath reads the settings key of the current user, any other a key under the local machine.
DWORD ReadSettingDword(CString valueName, DWORD defaultValue, CString keyPath);
void ListShortcuts(const WCHAR* folder, FILE* out);
int DeleteFileIfExists(const char* path);
void DeleteFolderTree(const WCHAR* folder);
void CopyStringBounded(const WCHAR* source, WCHAR* destination, int size);
