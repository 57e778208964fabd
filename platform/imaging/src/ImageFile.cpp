/*
 * Loads a picture from memory or from a file into a 32-bit GDI bitmap, blended over white. The
 * file route reads all bytes into a buffer and passes them to the in-memory route. Failure gives
 * null.
 */
#include "ImageFile.h"

#include <cstring>
#include <new>
#include <vector>

#include "Files.h"
#include "ImageDecoder.h"
#include "WinGdi.h"

namespace {

// Adding 127 makes the division round to nearest. For c = 128 and a = 128: 16384 + 32385 + 127 =
// 48896, and 48896 / 255 gives 191.
BYTE OverWhite(int c, int a) {
  int v = c * a + 255 * (255 - a) + 127;
  return static_cast<BYTE>(v / 255);
}

}  // namespace

HBITMAP LoadImageFromMemory(const void* data, size_t size) {
  imaging::DecodedImage picture;
  if (!data || !imaging::DecodeImage(static_cast<const uint8_t*>(data), size, picture)) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  // A negative height makes the bitmap top-down, the row order of the decoded pixels.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  const uint8_t* s = picture.pixels.data();
  auto* d = static_cast<BYTE*>(bits);
  size_t count = static_cast<size_t>(picture.width) * picture.height;
  // Rows of 32-bit pixels need no padding, so one running index covers the whole picture.
  for (size_t i = 0; i < count; ++i, s += 4, d += 4) {
    int a = s[3];
    d[0] = a == 255 ? s[0] : OverWhite(s[0], a);
    d[1] = a == 255 ? s[1] : OverWhite(s[1], a);
    d[2] = a == 255 ? s[2] : OverWhite(s[2], a);
    d[3] = 0;
  }
  return bitmap;
}

HBITMAP SHLoadImageFile(LPCWSTR path) {
  if (!path) return nullptr;
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD size = GetFileSize(file, nullptr);
  std::vector<uint8_t> bytes;
  bool ok = size != INVALID_FILE_SIZE && size > 0;
  if (ok) {
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  DWORD read = 0;
  // A short read counts as failure.
  ok = ok && ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
  CloseHandle(file);
  return ok ? LoadImageFromMemory(bytes.data(), bytes.size()) : nullptr;
}
