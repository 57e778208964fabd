/*
 * Builds one DIB section from an existing bitmap, a ".bmp" file or raw bits, and keeps its header,
 * colour table and GDI palette in step with it. Each of these ways in starts by emptying the
 * object and ends with the handle, the pixel pointer and, where one can be made, a palette. Load
 * checks the file and passes it to CreateFromBits, while SetBitmap gathers the colours first and
 * then lets GDI convert the pixels. The colours live in three places, the stored header block, the
 * section itself and the palette, so a change has to reach the ones that matter. Drawing goes
 * through a single member DC that holds the bitmap until ReleaseMemoryDC.
 */
#include "DIBSectionCE.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Checked by Load before it allocates. A 4096 x 4096 picture is exactly at the limit and passes;
// at 32 bits per pixel that is 64 MB. The limit also keeps bpp * width in RowBytes within an int.
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

// The standard 256-colour halftone palette, each entry as the bytes red, green, blue, 0: the 20 static colours (10
// at the start, 10 at the end) around a 6 x 6 x 6 cube of the levels 0, 44, 86, 135, 192, 255 and a grey ramp.
const BYTE (&HalftoneTable())[256][4] {
  static BYTE table[256][4];
  // The static initialiser fills the table on the first call; later calls just return it. The
  // parts add up to 10 + 216 + 20 + 10 = 256, so changing the size of one part means changing
  // another.
  static bool made = [] {
    static const BYTE first[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}};
    static const BYTE last[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                     {0, 255, 255},   {255, 255, 255}};
    static const BYTE levels[6] = {0, 44, 86, 135, 192, 255};
    int n = 0;
    for (const auto& c : first) std::memcpy(table[n++], c, 3);
    // Blue runs fastest, so a cube colour sits at 10 + 36r + 6g + b: r = 5, g = 0, b = 1 gives
    // entry 191, the bytes 255, 0, 44.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) {
          table[n][0] = levels[r];
          table[n][1] = levels[g];
          table[n][2] = levels[b];
          ++n;
        }
    // The ramp runs from 12 to 240 in steps of 12, leaving black and white to the static colours.
    for (int i = 0; i < 20; ++i) {
      BYTE v = static_cast<BYTE>(12 * (i + 1));
      table[n][0] = table[n][1] = table[n][2] = v;
      ++n;
    }
    for (const auto& c : last) std::memcpy(table[n++], c, 3);
    for (auto& e : table) e[3] = 0;
    return true;
  }();
  (void)made;
  return table;
}

// DIB rows are padded to whole 32-bit units. Five pixels of 24 bits are 120 bits: (120 + 31) >> 5
// is 4 units, so 16 bytes for 15 bytes of colour.
size_t RowBytes(int width, int bpp) { return static_cast<size_t>((bpp * width + 31) >> 5) * 4; }

// A pixel's value (colour index or packed colour) in a row of the section.
uint32_t PixelValue(const BYTE* row, int x, int bpp) {
  // Below 8 bits the leftmost pixel is in the highest bits of its byte. At 2 bits, x = 5 is in
  // byte 1 and shifted down by 6 - 2 * 1 = 4. The wider depths are put together from single bytes,
  // lowest first, so alignment does not matter.
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (uint32_t(row[4 * x + 3]) << 24);
  }
}

// Holds the screen DC for one block and gives it back on every way out of it. A palette selected
// into it has to be restored before the block ends.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() { ReleaseDC(nullptr, dc_); }
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

// Palettes are selected and realized for drawing only on such devices; other displays take the
// colours straight from the section's table.
bool IsPaletteDevice(HDC dc) { return (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0; }

}  // namespace

// Zero marks a depth whose pixels hold the colour itself. The table copies then shrink to nothing,
// and CreatePaletteFromColorTable turns to the halftone palette.
int NumColorEntries(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Writes each index in turn into the top left pixel and asks GetPixel which colour GDI shows for
// it. The pixel byte is changed meanwhile and put back at the end, so nothing else may read or
// draw the section during the call.
UINT GetDibColorTable(HDC dc, UINT first, UINT count, RGBQUAD* colours) {
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns the smaller BITMAP size, and the result is 0 entries.
  if (GetObject(selected, sizeof(ds), &ds) != static_cast<int>(sizeof(DIBSECTION))) return 0;
  int bpp = ds.dsBm.bmBitsPixel;
  if (bpp > 8 || !ds.dsBm.bmBits) return 0;
  // A biClrUsed of zero stands for the full table of the depth, such as 16 entries at 4 bits.
  UINT entries = ds.dsBmih.biClrUsed ? ds.dsBmih.biClrUsed : (1u << bpp);
  // The first pixel of the top row: the last row in memory for a bottom-up section.
  bool bottomUp = ds.dsBmih.biHeight > 0;
  BYTE* firstByte = static_cast<BYTE*>(ds.dsBm.bmBits) +
                    (bottomUp ? static_cast<size_t>(ds.dsBm.bmHeight - 1) * ds.dsBm.bmWidthBytes : 0);
  BYTE saved = *firstByte;
  UINT end = std::min(count, entries);
  UINT read = 0;
  // Moves the index to the leftmost pixel's bits and keeps the neighbours in the same byte. At 4
  // bits, index 5 becomes 0x50 beside the saved low half; at 8 bits the shift is 0 and the index
  // is the whole byte.
  int shift = 8 - bpp;
  for (UINT index = first; index < end; ++index) {
    *firstByte = static_cast<BYTE>((saved & ((1 << shift) - 1)) | (index << shift));
    COLORREF c = GetPixel(dc, 0, 0);
    colours[read++] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  *firstByte = saved;
  return read;
}

// The info block has no initialiser of its own, so this call is what zeroes it. The handles are
// already null from their member initialisers.
CDIBSectionCE::CDIBSectionCE() { DeleteObject(); }

CDIBSectionCE::~CDIBSectionCE() { DeleteObject(); }

// The first bitmap and palette go back in before the DC is deleted, which frees the section's
// bitmap to be selected elsewhere or deleted. Without a DC the call does nothing, so it can be
// repeated.
void CDIBSectionCE::ReleaseMemoryDC() {
  if (!memDC.GetSafeHdc()) return;
  if (oldBitmap) memDC.SelectObject(oldBitmap);
  if (oldPalette) ::SelectPalette(memDC, oldPalette, FALSE);
  memDC.DeleteDC();
  oldBitmap = nullptr;
  oldPalette = nullptr;
}

// Returns the object to its empty state. The memory DC has to go first, because GDI does not
// delete a bitmap that is still selected into a DC. The pixel memory belongs to the section and
// goes with it, so pointers from GetBits end here.
void CDIBSectionCE::DeleteObject() {
  ReleaseMemoryDC();
  if (bitmap) ::DeleteObject(bitmap);
  bitmap = nullptr;
  bits = nullptr;
  palette.DeleteObject();
  std::memset(&info, 0, sizeof(info));
  colourUsage = DIB_RGB_COLORS;
  colourTableSize = 0;
}

size_t CDIBSectionCE::SectionBytes() const { return RowBytes(info.header.biWidth, info.header.biBitCount) * GetHeight(); }

// Makes an independent copy at the source's own depth; the source stays with the caller. It must
// not be this object's own bitmap, which the first line deletes, nor be selected into another DC,
// since it is selected here to be read.
BOOL CDIBSectionCE::SetBitmap(HBITMAP source, CPalette* givenPalette) {
  DeleteObject();
  BITMAP bm{};
  if (!source || !::GetObject(source, sizeof(bm), &bm)) return FALSE;
  int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = bm.bmWidth;
  // A positive height makes the new section bottom-up, whatever the source was.
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bm.bmBitsPixel;
  info.header.biCompression = BI_RGB;
  info.header.biSizeImage = static_cast<DWORD>(RowBytes(bm.bmWidth, bm.bmBitsPixel) * height);
  colourTableSize = NumColorEntries(bm.bmBitsPixel);
  {
    CDC scratch;
    if (!scratch.CreateCompatibleDC(nullptr)) {
      DeleteObject();
      return FALSE;
    }
    // The colours must be in the info block before CreateDIBSection, which copies them into the
    // section. SetPalette below may replace them, and with no bitmap yet it changes just the
    // block.
    FillColorTable(&scratch, source);
  }
  if (givenPalette) SetPalette(givenPalette);
  {
    ScreenDC screen;
    HPALETTE previous = nullptr;
    if (HasPalette()) {
      previous = ::SelectPalette(screen, palette, FALSE);
      ::RealizePalette(screen);
    }
    bitmap = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (previous) ::SelectPalette(screen, previous, FALSE);
  }
  if (!bitmap) {
    DeleteObject();
    return FALSE;
  }
  // Has to wait until the section exists, since the palette is read back out of it. A palette
  // given by the caller was dealt with above and is not overwritten.
  if (!givenPalette) CreatePaletteFromColorTable();
  // Copying between two DCs leaves GDI to convert the source pixels to the section's layout and
  // match them to its colour table.
  CDC from, to;
  if (!from.CreateCompatibleDC(nullptr) || !to.CreateCompatibleDC(nullptr)) {
    DeleteObject();
    return FALSE;
  }
  HPALETTE fromPalette = nullptr, toPalette = nullptr;
  if (HasPalette()) {
    fromPalette = ::SelectPalette(from, palette, FALSE);
    toPalette = ::SelectPalette(to, palette, FALSE);
  }
  HGDIOBJ oldFrom = from.SelectObject(source);
  HGDIOBJ oldTo = to.SelectObject(bitmap);
  to.BitBlt(0, 0, bm.bmWidth, height, &from, 0, 0, SRCCOPY);
  from.SelectObject(oldFrom);
  to.SelectObject(oldTo);
  if (fromPalette) ::SelectPalette(from, fromPalette, FALSE);
  if (toPalette) ::SelectPalette(to, toPalette, FALSE);
  return TRUE;
}

BOOL CDIBSectionCE::Load(LPCWSTR path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // Closes the file on each of the returns that follow.
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{file};
  DWORD fileSize = GetFileSize(file, nullptr);
  if (fileSize == INVALID_FILE_SIZE) return FALSE;
  auto readExactly = [&](void* buffer, DWORD bytes) {
    DWORD read = 0;
    return ReadFile(file, buffer, bytes, &read, nullptr) && read == bytes;
  };
  BITMAPFILEHEADER fileHeader{};
  if (!readExactly(&fileHeader, sizeof(fileHeader)) || fileHeader.bfType != 0x4D42) return FALSE;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } loaded{};
  if (!readExactly(&loaded.header, sizeof(loaded.header)) || loaded.header.biSize != sizeof(BITMAPINFOHEADER))
    return FALSE;
  const BITMAPINFOHEADER& h = loaded.header;
  // Only uncompressed pictures of the known depths and of a sane size.
  if (h.biCompression != BI_RGB) return FALSE;
  if (h.biBitCount != 1 && h.biBitCount != 2 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 &&
      h.biBitCount != 24 && h.biBitCount != 32)
    return FALSE;
  // Widened to 64 bits before the sign changes, because the lowest 32-bit height has no positive
  // counterpart. The product with the width is 64-bit for the same reason.
  int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (h.biWidth <= 0 || height == 0 || static_cast<int64_t>(h.biWidth) * height > kMaxPixels) return FALSE;
  int entries = NumColorEntries(h.biBitCount);
  if (entries && !readExactly(loaded.colours, static_cast<DWORD>(entries * sizeof(RGBQUAD)))) return FALSE;
  if (fileHeader.bfOffBits > fileSize) return FALSE;
  // Cannot wrap below zero after the check above. The buffer is sized by what the file really
  // holds, not by what its header promises; CreateFromBits then compares that with the need.
  DWORD available = fileSize - fileHeader.bfOffBits;
  std::vector<BYTE> pixels;
  try {
    pixels.resize(available);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // Pixels are found through bfOffBits, not the current read position, so a gap after the colour
  // table is skipped. Save leaves such a gap of four bytes.
  if (SetFilePointer(file, static_cast<LONG>(fileHeader.bfOffBits), nullptr, FILE_BEGIN) == 0xFFFFFFFFu) return FALSE;
  if (available && !readExactly(pixels.data(), available)) return FALSE;
  // The local struct has the layout of a BITMAPINFO with room for 256 colours, which the cast
  // relies on.
  return CreateFromBits(reinterpret_cast<const BITMAPINFO*>(&loaded), pixels.data(), pixels.size());
}

// Size, depth and compression have to be checked beforehand, as Load does. The pixel bytes must
// not come from this object's own GetBits, because the old section is deleted first.
BOOL CDIBSectionCE::CreateFromBits(const BITMAPINFO* source, const void* pixelBytes, size_t available) {
  DeleteObject();
  if (!source) return FALSE;
  std::memcpy(&info.header, &source->bmiHeader, sizeof(BITMAPINFOHEADER));
  colourTableSize = NumColorEntries(info.header.biBitCount);
  std::memcpy(info.colours, source->bmiColors, sizeof(RGBQUAD) * colourTableSize);
  size_t needed = SectionBytes();
  // Less pixel data than the picture needs fails; the copy never exceeds the section or the data given.
  if (!pixelBytes || available < needed) {
    DeleteObject();
    return FALSE;
  }
  {
    ScreenDC screen;
    bitmap = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  if (!bitmap || !bits) {
    DeleteObject();
    return FALSE;
  }
  // The sign of the height was copied with the header, so the rows go over in their stored order,
  // top-down or bottom-up, with no flipping.
  std::memcpy(bits, pixelBytes, needed);
  CreatePaletteFromColorTable();
  return TRUE;
}

// A picture of one single colour is refused with FALSE. That test comes before the file is opened,
// since CREATE_ALWAYS would already have emptied an existing file.
BOOL CDIBSectionCE::Save(LPCWSTR path) {
  if (!bitmap || !bits) return FALSE;
  // Blank: every pixel equal to the first, row by row, the padding left out.
  {
    int bpp = info.header.biBitCount, width = info.header.biWidth, height = GetHeight();
    size_t rowBytes = RowBytes(width, bpp);
    const BYTE* base = static_cast<const BYTE*>(bits);
    uint32_t first = PixelValue(base, 0, bpp);
    // 32 bits has its own case because shifting a 32-bit value by 32 is undefined.
    uint32_t mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    bool uniform = true;
    for (int y = 0; y < height && uniform; ++y) {
      const BYTE* row = base + rowBytes * y;
      for (int x = 0; x < width; ++x)
        if ((PixelValue(row, x, bpp) & mask) != (first & mask)) {
          uniform = false;
          break;
        }
    }
    if (uniform) return FALSE;
  }
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  // An uncompressed header may carry 0 as its image size, which is then computed. A stored size
  // above the section's is cut down, so the write does not read past the pixels.
  DWORD imageSize = info.header.biSizeImage ? info.header.biSizeImage : static_cast<DWORD>(SectionBytes());
  imageSize = std::min<DWORD>(imageSize, static_cast<DWORD>(SectionBytes()));
  // The 11 counts ten 4-byte units of the info header and one of zeros written after the colours.
  // With 256 colours the pixels start at 14 + 267 * 4 = 1082.
  DWORD headerBytes = 14 + (colourTableSize + 11) * 4;
  BITMAPFILEHEADER fileHeader{0x4D42, headerBytes + imageSize, 0, 0, headerBytes};
  static const BYTE zeros[4] = {0, 0, 0, 0};
  DWORD written = 0;
  bool ok = WriteFile(file, &fileHeader, sizeof(fileHeader), &written, nullptr) &&
            WriteFile(file, &info.header, sizeof(info.header), &written, nullptr) &&
            WriteFile(file, info.colours, static_cast<DWORD>(colourTableSize * sizeof(RGBQUAD)), &written, nullptr) &&
            WriteFile(file, zeros, 4, &written, nullptr) && WriteFile(file, bits, imageSize, &written, nullptr);
  CloseHandle(file);
  return ok ? TRUE : FALSE;
}

// The DC stays owned by this object: the pointer holds until the next GetMemoryDC,
// ReleaseMemoryDC, Draw or DeleteObject. Null means that no DC could be made or that the bitmap
// could not be selected, as when there is none.
CDC* CDIBSectionCE::GetMemoryDC(CDC* dc, BOOL selectPalette) {
  ReleaseMemoryDC();
  if (!memDC.CreateCompatibleDC(dc)) return nullptr;
  oldBitmap = memDC.SelectObject(bitmap);
  if (!oldBitmap) {
    ReleaseMemoryDC();
    return nullptr;
  }
  if (selectPalette && IsPaletteDevice(dc ? dc->GetSafeHdc() : memDC.GetSafeHdc())) {
    if (!HasPalette()) CreatePaletteFromColorTable();
    if (HasPalette()) {
      oldPalette = ::SelectPalette(memDC, palette, FALSE);
      memDC.RealizePalette();
    }
  }
  return &memDC;
}

// Uses the member DC and releases it afterwards, so a pointer obtained earlier from GetMemoryDC is
// no longer usable after a draw.
BOOL CDIBSectionCE::Draw(CDC* dc, int x, int y, BOOL forceBackground) {
  if (!bitmap || !dc) return FALSE;
  CDC* source = GetMemoryDC(nullptr, FALSE);
  if (!source) return FALSE;
  HPALETTE previous = nullptr;
  // The palette goes into the destination, where the colours are shown. It is selected and
  // realized before the copy, and the previous one returns after it.
  if (HasPalette() && IsPaletteDevice(dc->GetSafeHdc())) {
    previous = ::SelectPalette(*dc, palette, forceBackground);
    dc->RealizePalette();
  }
  BOOL ok = dc->BitBlt(x, y, GetWidth(), GetHeight(), source, 0, 0, SRCCOPY);
  if (previous) ::SelectPalette(*dc, previous, FALSE);
  ReleaseMemoryDC();
  return ok;
}

// Changes the stored table and, once there is a bitmap, the section's own copy, which GDI reaches
// only while the section is selected into a DC. The palette is left alone, so SetLogPalette can
// call this after making its own.
BOOL CDIBSectionCE::SetColorTable(UINT count, const RGBQUAD* colours) {
  if (!colours || !colourTableSize) return FALSE;
  UINT n = std::min<UINT>({count, static_cast<UINT>(colourTableSize), 256u});
  std::memcpy(info.colours, colours, n * sizeof(RGBQUAD));
  if (bitmap) {
    CDC scratch;
    if (scratch.CreateCompatibleDC(nullptr)) {
      HGDIOBJ old = scratch.SelectObject(bitmap);
      ::SetDIBColorTable(scratch, 0, n, info.colours);
      scratch.SelectObject(old);
    }
  }
  return TRUE;
}

int CDIBSectionCE::FillColorTable(CDC* dc, HBITMAP source) {
  if (!colourTableSize || !dc) return 0;
  HGDIOBJ old = dc->SelectObject(source);
  RGBQUAD colours[256];
  UINT read = GetDibColorTable(*dc, 0, static_cast<UINT>(colourTableSize), colours);
  // The source must leave this DC again, since a bitmap can be in one memory DC at a time and
  // SetBitmap selects it once more for the copy.
  if (old) dc->SelectObject(old);
  if (read) {
    std::memcpy(info.colours, colours, read * sizeof(RGBQUAD));
    return static_cast<int>(read);
  }
  std::memcpy(info.colours, HalftoneTable(), static_cast<size_t>(colourTableSize) * sizeof(RGBQUAD));
  return colourTableSize;
}

// Reads the colours from the section rather than the stored block. Without a bitmap it fails and
// leaves no palette; with direct-colour pixels or an unreadable table it falls back to halftone
// colours.
BOOL CDIBSectionCE::CreatePaletteFromColorTable() {
  palette.DeleteObject();
  if (!bitmap) return FALSE;
  if (!colourTableSize) return CreateHalftonePalette(256);
  RGBQUAD colours[256] = {};
  UINT read = 0;
  {
    CDC scratch;
    if (scratch.CreateCompatibleDC(nullptr)) {
      HGDIOBJ old = scratch.SelectObject(bitmap);
      read = GetDibColorTable(scratch, 0, static_cast<UINT>(colourTableSize), colours);
      scratch.SelectObject(old);
    }
  }
  if (!read) return CreateHalftonePalette(colourTableSize);
  // LOGPALETTE already includes one entry, so this is room for 256 and one to spare. The zero fill
  // matters: if fewer colours are read than the palette has entries, the rest are black.
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(colourTableSize);
  for (UINT i = 0; i < read; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  return palette.CreatePalette(lp);
}

BOOL CDIBSectionCE::CreateHalftonePalette(int count) {
  palette.DeleteObject();
  // Out-of-range counts mean the full palette. A smaller count takes the front of the table: 16
  // gives the ten static colours and the first six of the cube.
  if (count < 1 || count > 256) count = 256;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  // Each table entry's bytes 0, 1, 2 are taken as blue, green, red, as the colour table takes them.
  for (int i = 0; i < count; ++i) {
    const BYTE* e = HalftoneTable()[i];
    lp->palPalEntry[i] = PALETTEENTRY{e[2], e[1], e[0], 0};
  }
  return palette.CreatePalette(lp);
}

// Success also copies the entries into the colour table, so that index i means the same colour in
// the pixels and in the palette. On failure the palette is rebuilt from the section's colours and
// the result is FALSE.
BOOL CDIBSectionCE::SetLogPalette(const LOGPALETTE* logPalette) {
  if (!logPalette || logPalette->palNumEntries < 1 || logPalette->palNumEntries > 256) {
    CreatePaletteFromColorTable();
    return FALSE;
  }
  palette.DeleteObject();
  if (!palette.CreatePalette(logPalette)) {
    CreatePaletteFromColorTable();
    return FALSE;
  }
  if (colourTableSize) {
    RGBQUAD colours[256];
    UINT n = std::min<UINT>(logPalette->palNumEntries, static_cast<UINT>(colourTableSize));
    for (UINT i = 0; i < n; ++i)
      colours[i] = RGBQUAD{logPalette->palPalEntry[i].peBlue, logPalette->palPalEntry[i].peGreen,
                           logPalette->palPalEntry[i].peRed, 0};
    SetColorTable(n, colours);
  }
  return TRUE;
}

// Works on a copy of the entries, so the caller keeps its palette. A missing palette or a count
// outside 1 to 256 returns FALSE and leaves the current one in place.
BOOL CDIBSectionCE::SetPalette(CPalette* given) {
  if (!given || !given->GetSafeHandle()) return FALSE;
  int count = given->GetEntryCount();
  if (count < 1 || count > 256) return FALSE;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  given->GetPaletteEntries(0, static_cast<UINT>(count), lp->palPalEntry);
  return SetLogPalette(lp);
}
