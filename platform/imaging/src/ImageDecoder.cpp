/*
 * Recognises a picture by its leading bytes and hands it to the decoder for that format. A failed
 * decode resets the caller's result, so pixels left by a decoder that gave up halfway are not
 * passed on.
 */
#include "ImageDecoder.h"

#include <cstring>

namespace imaging {

ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
  if (!data) return ImageFormat::kUnknown;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Here and below the length is tested first, so a short buffer is not read past its end.
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::kPng;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::kJpeg;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return ImageFormat::kGif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::kBmp;
  return ImageFormat::kUnknown;
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels) {
  out = DecodedImage{};
  bool ok = false;
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::kPng: ok = DecodePng(data, size, out, maxPixels); break;
    case ImageFormat::kJpeg: ok = DecodeJpeg(data, size, out, maxPixels); break;
    case ImageFormat::kGif: ok = DecodeGif(data, size, out, maxPixels); break;
    case ImageFormat::kBmp: ok = DecodeBmp(data, size, out, maxPixels); break;
    default: break;
  }
  if (!ok) out = DecodedImage{};
  return ok;
}

}  // namespace imaging
