// Module handles and names. A module handle is the load address of the program or of a shared library; an
// address inside a library names that library as well.
#pragma once

#include "WinTypes.h"

#define ERROR_MOD_NOT_FOUND 126L

// The program (nullptr) or the loaded library of that file name.
HMODULE GetModuleHandle(LPCWSTR moduleName);
// The module's file as a phone path. A value from 1 to 0x3FFFFF is taken as a process id and gives that program's
// file, as its own call would. Returns the length copied without the terminator; when the buffer is too
// small the name is cut (still terminated), size is returned and the error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);

#define GetModuleHandleW GetModuleHandle
#define GetModuleFileNameW GetModuleFileName
