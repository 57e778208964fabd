// Files mapped into memory. A view stays valid after its mapping and file handles are closed, until
// UnmapViewOfFile.
#pragma once

#include "Files.h"
#include "KernelObject.h"
#include "WinTypes.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08

#define FILE_MAP_COPY 0x1
#define FILE_MAP_WRITE 0x2
#define FILE_MAP_READ 0x4
#define FILE_MAP_ALL_ACCESS 0xF001F

#define ERROR_FILE_INVALID 1006L

// The file to map: as CreateFile.
HANDLE CreateFileForMapping(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                            DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);
// nullptr on failure (an empty file cannot be mapped: ERROR_FILE_INVALID). Only file-backed mappings; the name
// is ignored. A size larger than the file grows a PAGE_READWRITE file to it.
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR name);
// bytes 0 maps from the offset to the end of the mapping; the offset must be a multiple of the page size.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);
BOOL FlushViewOfFile(LPCVOID address, SIZE_T bytes);

#define CreateFileForMappingW CreateFileForMapping
#define CreateFileMappingW CreateFileMapping
