// Everything of the base and kernel stand-ins.
#pragma once

#include "PlatformBase.h"
#include "KernelObject.h"
#if __has_include("Files.h")
#include "Files.h"
#endif
#if __has_include("Module.h")
#include "Module.h"
#endif
#if __has_include("FileMapping.h")
#include "FileMapping.h"
#endif
#if __has_include("StorageCard.h")
#include "StorageCard.h"
#endif
#if __has_include("Registry.h")
#include "Registry.h"
#endif
#if __has_include("Clock.h")
#include "Clock.h"
#endif
#if __has_include("Locale.h")
#include "Locale.h"
#endif
#if __has_include("Sync.h")
#include "Sync.h"
#endif
#if __has_include("Process.h")
#include "Process.h"
#endif
#if __has_include("Threads.h")
#include "Threads.h"
#endif
#if __has_include("Memory.h")
#include "Memory.h"
#endif
#if __has_include("Crypt.h")
#include "Crypt.h"
#endif
#if __has_include("WinGdi.h")
#include "WinGdi.h"
#endif
#if __has_include("WinUser.h")
#include "WinUser.h"
#endif
#if __has_include("MessageTable.h")
#include "MessageTable.h"
#endif
#if __has_include("Menu.h")
#include "Menu.h"
#endif
