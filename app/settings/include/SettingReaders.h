// Direct reads of the settings key, as the programs without the main program's profile make them: an empty key
// name opens HKEY_CURRENT_USER "\Software\Ketterby\Tarvel Touch\Settings" for reading, any other names a key under
// HKEY_LOCAL_MACHINE. Each call opens the key, reads one value and closes it.
#pragma once

#include <afx.h>

// Four bytes; the default when the key or value can't be read.
DWORD ReadSettingDword(LPCWSTR valueName, DWORD defaultValue, LPCWSTR keyName);
// At most 259 characters, up to the first NUL, whatever the value's type; empty when it can't be read.
CString ReadSettingString(LPCWSTR valueName, LPCWSTR keyName);
