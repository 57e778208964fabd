// Settings the reading screens use, through the application's profile (section "Settings"); without an
// application object the defaults.
#pragma once
#include <afx.h>

int ReaderSettingInt(LPCWSTR name, int defaultValue);
CString ReaderSettingString(LPCWSTR name, LPCWSTR defaultValue);
void WriteReaderSettingInt(LPCWSTR name, int value);
