// Pictures as bitmaps: PNG, JPEG, GIF (first frame) or BMP, told apart by content ("*.img" downloads too),
// transparency composed over white.
#pragma once

#include <cstddef>

#include "WinTypes.h"

// A 32-bit top-down DIB section of the file's picture; null for anything else, broken or too large.
HBITMAP SHLoadImageFile(LPCWSTR path);
// The same from a memory block.
HBITMAP LoadImageFromMemory(const void* data, size_t size);
