// Diagnostic trace: one line per event appended to the program folder's run log while the switch is on.
#pragma once

#include "WinTypes.h"

int SetRunLogEnabled(int on);
int IsRunLogEnabled();
void WriteRunLog(const WCHAR* text);
int WriteRunLogF(const WCHAR* format, ...);
