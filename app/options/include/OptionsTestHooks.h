// Test hook: answers the pages' message boxes (text, MB_ type) instead of showing them.
#pragma once

#include <afx.h>

#include <functional>

void SetOptionsMessageHook(std::function<int(const CString&, UINT)> hook);
