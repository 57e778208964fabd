// The TARGA reader over arbitrary resource bytes.
#include <cstddef>
#include <cstdint>

#include "RgbaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RgbaImage image;
  LoadTargaResource(image, data, static_cast<DWORD>(size));
  return 0;
}
