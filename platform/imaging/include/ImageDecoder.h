// Pictures decoded from memory: PNG, JPEG, GIF and BMP, told apart by their first bytes, never by a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

enum class ImageFormat { kUnknown, kPng, kJpeg, kGif, kBmp };

ImageFormat DetectImageFormat(const uint8_t* data, size_t size);

// Straight (not premultiplied) B, G, R, A rows of 4 x width bytes, top row first.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Pictures above this many pixels are refused; a JPEG is decoded at 1/2, 1/4 or 1/8 of its size to fit.
constexpr int64_t kMaxImagePixels = 16 * 1024 * 1024;

// Decodes the first picture (a GIF's first frame). False for anything unknown, broken, truncated or too large.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels);
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels);

}  // namespace imaging
