// Values of section "Settings" through the program's profile, or the same key directly when there is none.
#pragma once

#include <afx.h>
#include <MessageBox.h>

DWORD GetSettingInt(const WCHAR* name, DWORD defaultValue);
CString GetSettingText(const WCHAR* name, const WCHAR* defaultValue);
void WriteSettingInt(const WCHAR* name, DWORD value);
void WriteSettingText(const WCHAR* name, const CString& value);
void DeleteSetting(const WCHAR* name);
// Message boxes of the pages (a test answers them).
int OptionsMessage(HWND owner, const CString& text, UINT type);
bool IsOptionsUpdateRunning();
void NotifyDataRootChanged();
