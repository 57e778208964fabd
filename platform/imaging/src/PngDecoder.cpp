/*
 * Decodes a PNG through libpng's simplified API, which reads the header first and converts the
 * pixels to BGRA in a second step. The size is checked between the two.
 */
#include <png.h>

#include <new>

#include "ImageDecoder.h"

namespace imaging {

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 ||
      static_cast<int64_t>(image.width) * image.height > maxPixels) {
    png_image_free(&image);
    return false;
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it, here 4 bytes a
  // pixel.
  image.format = PNG_FORMAT_BGRA;
  try {
    out.pixels.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return true;
}

}  // namespace imaging
