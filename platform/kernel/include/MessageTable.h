// FormatMessage from message tables: the system's own, and those a stand-in module registers under its file name
// (GetModuleHandle of that name then returns the module's handle).
#pragma once

#include <cstdarg>

#include "WinTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

struct MessageTableEntry {
  DWORD id;
  const WCHAR* text;  // static
};

// Returns the module's handle; registering a name again returns the first handle.
HMODULE RegisterMessageModule(LPCWSTR moduleName, const MessageTableEntry* entries, size_t count);
// The registered module of that name (any case), or null.
HMODULE FindMessageModule(LPCWSTR moduleName);

// Looks the number up in the module's table (FROM_HMODULE), then in the system's (FROM_SYSTEM), or formats the
// source text (FROM_STRING). Inserts are not expanded: the text is copied as it stands. size is in characters; with
// ALLOCATE_BUFFER, buffer is an LPWSTR* that receives a LocalAlloc block. Returns the characters written without the
// terminator, 0 with ERROR_MR_MID_NOT_FOUND when no table holds the number.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                    va_list* arguments);
#define FormatMessageW FormatMessage
