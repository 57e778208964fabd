// Modules built into the program that LoadLibrary finds by name (the phone's system libraries the programs load
// at run time), with their exports by name or by ordinal.
#pragma once

#include <initializer_list>

#include "Module.h"
#include "WinTypes.h"

typedef INT_PTR(CALLBACK* FARPROC)();

#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif

// A name is matched without regard to case, folder or ".dll"; an unknown name fails with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibrary(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
// procName is an export's name, or MAKEINTRESOURCE(ordinal).
FARPROC GetProcAddress(HMODULE module, LPCWSTR procName);
#define LoadLibraryW LoadLibrary
#define GetProcAddressW GetProcAddress

namespace tarvel {

struct BuiltInExport {
  WORD ordinal;           // 0: none
  const char16_t* name;   // null: none
  void* function;
};

// Adds (or extends) the module of that name; later LoadLibrary calls find it.
void RegisterBuiltInModule(const char16_t* name, std::initializer_list<BuiltInExport> exports);

}  // namespace tarvel
