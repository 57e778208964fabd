// libFuzzer target of the .ico reader: any bytes as a whole icon file.
#include <cstddef>
#include <cstdint>

#include "IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IconPicture picture;
  ReadIconBytes(data, size, RGB(255, 255, 255), &picture);
  return 0;
}
