// SHLoadImageFile's decoder over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "ImageFile.h"
#include "WinGdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HBITMAP bitmap = LoadImageFromMemory(data, size);
  // A picture that decoded is freed at once, or repeated runs would pile up bitmaps.
  if (bitmap) DeleteObject(bitmap);
  return 0;
}
