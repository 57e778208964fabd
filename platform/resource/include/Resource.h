// Resources of a module: found by type and name (numbers or texts), loaded and locked in place.
#pragma once

#include "Memory.h"
#include "WinTypes.h"

TARVEL_DECLARE_HANDLE(HRSRC);

// A number in place of a resource or type name.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// Null module: the program. Names compare without regard to case; "#123" names the number 123.
HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);

// The string resource, cut to fit the buffer (terminated); the length copied, 0 when there is none.
// A buffer size of 0 stores a read-only pointer to the text in *buffer and returns its length.
int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

#define FindResourceW FindResource
#define LoadStringW LoadString
