// The class library's non-graphical pieces, over the kernel stand-in.
#pragma once

#include <windows.h>

#include "CString.h"
#if __has_include("CCriticalSection.h")
#include "CCriticalSection.h"
#endif
#if __has_include("CSingleLock.h")
#include "CSingleLock.h"
#endif
#if __has_include("CEvent.h")
#include "CEvent.h"
#endif
#include "CWinThread.h"
#if __has_include("WinApp.h")
#include "WinApp.h"
#endif
