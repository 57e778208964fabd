// Pictures made by the real encoders, for the decoder tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

// Straight BGRA pixels, 4 x width bytes a row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  uint8_t* At(int x, int y) { return bgra.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// A picture with a colour ramp across and a different one down; alpha falls from left to right when `alpha`.
Picture Ramp(int width, int height, bool alpha);

struct PngOptions {
  bool alpha = true;
  bool palette = false;
  bool interlace = false;
  bool grey = false;
};
std::vector<uint8_t> EncodePng(const Picture& p, const PngOptions& options = {});

struct JpegOptions {
  bool progressive = false;
  bool cmyk = false;  // written as inverted CMYK with the Adobe marker
  int quality = 95;
};
std::vector<uint8_t> EncodeJpeg(const Picture& p, const JpegOptions& options = {});
// A uniform JPEG of that size, written row by row without holding the picture.
std::vector<uint8_t> EncodeUniformJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// GIF of up to 256 colours: each frame's pixels are palette indexes; `transparent` -1 for none.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint32_t>& paletteRgb,
                               const std::vector<std::vector<uint8_t>>& frames, int transparent, bool interlace);

// A 24-bit BI_RGB bitmap file (bottom-up unless topDown).
std::vector<uint8_t> EncodeBmp24(const Picture& p, bool topDown = false);

}  // namespace fixtures
