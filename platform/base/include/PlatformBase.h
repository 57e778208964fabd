// Everything of the base stand-in: types, wide strings, the formatter, code pages.
#pragma once
#include "WinTypes.h"
#if __has_include("WideString.h")
#include "WideString.h"
#endif
#if __has_include("WideFormat.h")
#include "WideFormat.h"
#endif
#if __has_include("CodePage.h")
#include "CodePage.h"
#endif
