// Exclusive opens of the article file (share mode 0), waiting while another object holds the file.
#pragma once

#include <afx.h>

#include <cstdint>
#include <vector>

#include "ByteBuffer.h"

// How long an open waits, in real time, for a file that another object holds.
constexpr int ExclusiveOpenWaitMs = 2000;

// CreateFile with share mode 0; while it fails with ERROR_SHARING_VIOLATION the path is opened again, for at most
// ExclusiveOpenWaitMs. INVALID_HANDLE_VALUE (and the last error) on failure.
HANDLE OpenExclusive(const WCHAR* path, DWORD access, DWORD creation);
// The whole file from its start; false on a read error.
bool ReadWholeFile(HANDLE file, ByteBuffer& out);
// OpenExclusive, then the whole file into out. The open handle, or INVALID_HANDLE_VALUE (nothing held) when the
// file could not be opened or read. An empty path is never opened.
HANDLE OpenAndReadWhole(const WCHAR* path, DWORD access, DWORD creation, ByteBuffer& out);
bool WriteBytes(HANDLE file, const uint8_t* data, size_t size);
bool SeekFile(HANDLE file, uint64_t position);
// Cuts the file at position.
bool TruncateFile(HANDLE file, uint64_t position);
