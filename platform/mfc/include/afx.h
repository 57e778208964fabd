// The class library's non-graphical pieces, over the kernel stand-in.
#pragma once

#include <windows.h>

#include "CList.h"
#include "CObject.h"
#include "CString.h"
#include "CTime.h"

// Diagnostics of the class library: checks vanish, VERIFY still evaluates its expression.
#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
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
