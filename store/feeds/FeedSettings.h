// The settings the feed parser reads.
#pragma once

#include <afx.h>

// A DWORD value of the settings key, or the default when it is missing.
int ReadSettingInt(const WCHAR* name, int defaultValue);
// Settings "ArticlesNumber" (default 50), kept within 1 to 500.
int ReadArticlesNumber();
