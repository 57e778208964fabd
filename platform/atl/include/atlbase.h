// The class library's module object: the handle of the module the code is compiled into.
#pragma once

#include <dlfcn.h>

#include <windows.h>

#include "WinUser.h"

class CAtlBaseModule {
public:
  // The load address of the module holding this code (the program or a shared library).
  HINSTANCE GetModuleInstance() const {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info)) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
  }

private:
  static void Anchor() {}
};

inline CAtlBaseModule _AtlBaseModule;
