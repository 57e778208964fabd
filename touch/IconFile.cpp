/*
 * Turns the smallest usable image of an icon file into top-down pixels and draws it with its
 * masked parts left out. The memory and file readers differ only in the callback they hand to
 * ReadIcon, which picks one directory entry, loads its bytes and passes them to DecodeIconImage.
 * The decoder writes the colours first and then overwrites the masked pixels with the fill colour,
 * so the drawing code can use that same colour as its transparency key.
 */
#include "IconFile.h"

#include <cstring>

#include "MemoryDC.h"
#include "TouchDrawing.h"
#include "TransparentBlit.h"

namespace {

const DWORD kMaxImageBytes = 32000;
const COLORREF kKey = RGB(255, 0, 255);

unsigned Word(const BYTE* p) { return p[0] | (p[1] << 8); }
DWORD Dword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
uint32_t Rgb(BYTE r, BYTE g, BYTE b) { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }
uint32_t FromColorref(COLORREF c) { return Rgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
int Align4(int bytes) { return (bytes + 3) & ~3; }

}  // namespace

bool DecodeIconImage(const BYTE* data, DWORD size, int W, int H, COLORREF fill, IconPicture* picture) {
  if (size < 40 || W <= 0 || H <= 0) return false;
  int b = Word(data + 14);
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return false;
  // Rows hold whole bytes, padded to 4 (the same as the truncated widths for the usual 16 and 32 pixels).
  long long colourRow = Align4((b * W + 7) / 8);
  long long maskRow = Align4((W + 7) / 8);
  // What the header, colour rows and mask rows leave over is taken as the colour table, so its
  // length follows from the size and not from a header field. A 16x16 image at 4 bits needs 40 +
  // (8 + 4) * 16 = 232 bytes; an image of 296 bytes leaves 64, which is 16 entries.
  long long rest = static_cast<long long>(size) - 40 - (colourRow + maskRow) * H;
  if (rest < 0) return false;
  long long n = rest / 4;
  const BYTE* table = data + 40;
  const BYTE* colours = table + 4 * n;
  const BYTE* mask = colours + colourRow * H;
  // Row r as stored is image row H - 1 - r for every depth.
  picture->width = W;
  picture->height = H;
  picture->pixels.assign(static_cast<size_t>(W) * H, 0);
  for (int r = 0; r < H; ++r) {
    const BYTE* row = colours + colourRow * r;
    uint32_t* out = &picture->pixels[static_cast<size_t>(H - 1 - r) * W];
    for (int x = 0; x < W; ++x) {
      uint32_t pixel = 0;
      if (b <= 8) {
        int index = 0;
        if (b == 8) index = row[x];
        // The left pixel of a pair sits in the high four bits, so even x shifts by 4.
        if (b == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        if (b == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
        // An index past the table leaves the pixel black instead of reading into the colour rows.
        if (index < n) pixel = Rgb(table[4 * index + 2], table[4 * index + 1], table[4 * index]);
      } else if (b == 16) {
        unsigned v = Word(row + 2 * x);
        // Five bits are stretched to eight: 31 becomes 255 and 16 becomes 131.
        pixel = Rgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
      } else {
        const BYTE* p = row + (b / 8) * x;
        pixel = Rgb(p[2], p[1], p[0]);
      }
      out[x] = pixel;
    }
  }
  uint32_t fillPixel = FromColorref(fill);
  int k = 0;
  bool counting = true;
  for (int r = 0; r < H; ++r) {
    const BYTE* row = mask + maskRow * r;
    uint32_t* out = &picture->pixels[static_cast<size_t>(H - 1 - r) * W];
    bool full = true;
    for (int x = 0; x < W; ++x) {
      bool set = (row[x / 8] >> (7 - x % 8)) & 1;
      if (set) {
        out[x] = fillPixel;
      } else {
        full = false;
      }
    }
    // Stored rows run from the bottom up, so the run counted from r = 0 is the masked bottom
    // margin. The first row with a visible pixel ends it for good.
    if (counting && full) {
      ++k;
    } else {
      counting = false;
    }
  }
  picture->maskedBottomRows = k;
  return true;
}

bool ReadIcon(const IconSource& source, COLORREF fill, IconPicture* picture) {
  BYTE header[6];
  if (!source(0, header, 6)) return false;
  unsigned count = Word(header + 4);
  if (Word(header) != 0 || Word(header + 2) != 1 || count == 0) return false;
  // A width of 256 is above what a byte can hold, so the first usable entry wins; bits of -1 mean
  // that none was found.
  int bestWidth = 256, bestBits = -1, bestHeight = 0;
  DWORD bestSize = 0, bestOffset = 0;
  for (unsigned i = 0; i < count; ++i) {
    BYTE entry[16];
    // A directory cut short ends the scan, and the best entry so far still serves.
    if (!source(6 + 16 * i, entry, 16)) break;
    int width = entry[0], height = entry[1];
    int bits = static_cast<int>(Word(entry + 6));
    // A width or height byte of 0 stands for 256 pixels, in practice PNG data: the smaller entries serve.
    if (width == 0 || height == 0) continue;
    if (width < bestWidth || (width == bestWidth && bits > bestBits)) {
      bestWidth = width;
      bestHeight = height;
      bestBits = bits;
      bestSize = Dword(entry + 8);
      bestOffset = Dword(entry + 12);
    }
  }
  // The size comes from the file, so it is bounded before memory is allocated for it.
  if (bestBits < 0 || bestSize < 1 || bestSize > kMaxImageBytes) return false;
  std::vector<BYTE> image(bestSize);
  if (!source(bestOffset, image.data(), bestSize)) return false;
  if (bestSize >= 4 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G') return false;
  return DecodeIconImage(image.data(), bestSize, bestWidth, bestHeight, fill, picture);
}

bool ReadIconBytes(const BYTE* data, size_t size, COLORREF fill, IconPicture* picture) {
  return ReadIcon(
      [data, size](DWORD offset, void* out, DWORD n) {
        // Subtracting after the first test avoids the overflow that offset + n could produce.
        if (offset > size || n > size - offset) return false;
        memcpy(out, data + offset, n);
        return true;
      },
      fill, picture);
}

bool ReadIconFile(LPCWSTR path, COLORREF fill, IconPicture* picture) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = ReadIcon(
      [file](DWORD offset, void* out, DWORD n) {
        if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return false;
        DWORD read = 0;
        // ReadFile also succeeds at the end of the file with fewer bytes, so the count is compared
        // too.
        return ReadFile(file, out, n, &read, nullptr) && read == n;
      },
      fill, picture);
  CloseHandle(file);
  return ok;
}

HBITMAP CreateIconBitmap(const IconPicture& picture) {
  return CreateBitmap(picture.width, picture.height, 1, 32, picture.pixels.data());
}

int DrawIconFile(HDC dc, LPCWSTR path, int left, int top, int right, int bottom) {
  IconPicture picture;
  if (!ReadIconFile(path, kKey, &picture)) return 0;
  HBITMAP bitmap = CreateIconBitmap(picture);
  if (!bitmap) return 0;
  HDC source = CreateCompatibleDC(dc);
  if (!source) {
    DeleteObject(bitmap);
    return 0;
  }
  HGDIOBJ old = SelectObject(source, bitmap);
  // The picture moves up by its empty bottom rows. At 192 dpi, 3 such rows give a shift of 6
  // against a line of 2, so it is drawn from top - 4.
  int shift = TouchSy(picture.maskedBottomRows);
  int drawn = DrawTransparent(dc, left, top + TouchLine() - shift, right - left, bottom - top, source, 0, 0,
                              picture.width, picture.height, kKey);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  return drawn;
}
