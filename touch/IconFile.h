// A bounded reader of .ico files (site icons from the web): the smallest real entry of the directory, decoded to
// pixels with every masked pixel in the caller's fill colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

struct IconPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  int maskedBottomRows = 0;      // fully masked rows counted from the bottom
};

// Reads `size` bytes at `offset` of the icon file; false when they are not all there.
typedef std::function<bool(DWORD offset, void* out, DWORD size)> IconSource;

bool ReadIcon(const IconSource& source, COLORREF fill, IconPicture* picture);
bool ReadIconBytes(const BYTE* data, size_t size, COLORREF fill, IconPicture* picture);
bool ReadIconFile(LPCWSTR path, COLORREF fill, IconPicture* picture);
// One directory entry's image: a bitmap header, a colour table, the colour rows and the mask rows.
bool DecodeIconImage(const BYTE* data, DWORD size, int width, int height, COLORREF fill, IconPicture* picture);
// A 32-bit bitmap of the picture.
HBITMAP CreateIconBitmap(const IconPicture& picture);

// Draws a .ico file into the rectangle, the masked parts left out; non-zero when something was drawn.
int DrawIconFile(HDC dc, LPCWSTR path, int left, int top, int right, int bottom);
