// One DIB section: built from any bitmap, loaded from and saved to a ".bmp" file, drawn onto a DC, with a palette
// made from its colour table for palette-based displays.
#pragma once

#include <windows.h>

#include "CDC.h"
#include "CObject.h"
#include "CPalette.h"

// 2, 4, 16 or 256 entries for 1, 2, 4 or 8 bits per pixel; 0 otherwise.
int NumColorEntries(int bitsPerPixel);
// The colour table of the section selected into the DC, read through its pixels; the entries read.
UINT GetDibColorTable(HDC dc, UINT first, UINT count, RGBQUAD* colours);

class CDIBSectionCE : public CObject {
public:
  CDIBSectionCE();
  ~CDIBSectionCE() override;

  void DeleteObject();
  BOOL SetBitmap(HBITMAP source, CPalette* palette = nullptr);
  BOOL Load(LPCWSTR path);
  BOOL Save(LPCWSTR path);
  BOOL Draw(CDC* dc, int x, int y, BOOL forceBackground = FALSE);
  CDC* GetMemoryDC(CDC* dc = nullptr, BOOL selectPalette = TRUE);
  void ReleaseMemoryDC();

  BOOL SetColorTable(UINT count, const RGBQUAD* colours);
  int FillColorTable(CDC* dc, HBITMAP source);
  BOOL CreatePaletteFromColorTable();
  BOOL CreateHalftonePalette(int count);
  BOOL SetLogPalette(const LOGPALETTE* palette);
  BOOL SetPalette(CPalette* palette);
  // Builds the section from a header with its colour table and the pixel bytes (at most `available` of them).
  BOOL CreateFromBits(const BITMAPINFO* info, const void* bits, size_t available);

  HBITMAP GetSafeHandle() const { return bitmap; }
  int GetWidth() const { return info.header.biWidth; }
  int GetHeight() const { return info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight; }
  int GetBitCount() const { return info.header.biBitCount; }
  const void* GetBits() const { return bits; }

private:
  // The section's pixel bytes: |height| rows of the aligned row size.
  size_t SectionBytes() const;
  bool HasPalette() const { return palette.GetSafeHandle() != nullptr; }

  HBITMAP bitmap = nullptr;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info;
  void* bits = nullptr;
  UINT colourUsage = DIB_RGB_COLORS;
  int colourTableSize = 0;
  CDC memDC;
  CPalette palette;
  HPALETTE oldPalette = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};
