// Bitmaps, DIB sections, palettes and memory DCs.
#pragma once

#include "WinTypes.h"

TARVEL_DECLARE_HANDLE(HPALETTE);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define RC_PALETTE 0x0100

// A memory DC starts with a 1 x 1 monochrome bitmap, the system font, the black pen, the white brush and the
// default palette.
HDC CreateCompatibleDC(HDC dc);
// 1-32 bits per pixel (rounded up to 1, 4, 8, 16, 24 or 32), rows aligned to 16 bits, top row first.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// 32-bit for a window or the screen DC; for a memory DC the depth of the bitmap selected in it.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1-32 bits per pixel, bottom-up (positive height) or top-down, a colour table for 1-8 bits.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// The bitmap resource (RT_BITMAP) of the module as a DIB section.
HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name);
#define LoadBitmapW LoadBitmap

// Bytes written: a BITMAP or (size permitting, for a section) a DIBSECTION, a WORD palette size, a LOGFONT,
// LOGPEN or LOGBRUSH. Without a buffer, the size needed. 0 for a handle that does not exist (any more).
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
#define GetObjectW GetObject
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
