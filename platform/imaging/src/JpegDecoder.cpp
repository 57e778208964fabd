#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "ImageDecoder.h"

namespace imaging {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool truncated;
};

void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  longjmp(manager->jump, 1);
}

// A picture whose data ends early is refused rather than shown half grey.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
}

// Bytes of decoder memory allowed for each pixel of the output limit.
constexpr int64_t kJpegBytesPerPixel = 16;

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  // Everything the jump may cross lives outside this frame's registers.
  std::vector<uint8_t>* pixels = &out.pixels;
  std::vector<uint8_t> row;
  std::vector<uint8_t>* rowBuffer = &row;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    pixels->clear();
    return false;
  }
  jpeg_create_decompress(&info);
  // A progressive picture keeps every coefficient of the full-size image: its buffers are
  // held to what the output limit would need, so a forged size is refused, not allocated.
  info.mem->max_memory_to_use = static_cast<long>(std::min<int64_t>(maxPixels * kJpegBytesPerPixel, LONG_MAX));
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // Too many pixels: the smallest reduction that fits, else refused.
  info.scale_num = 1;
  info.scale_denom = 1;
  int64_t pixelsAt1 = static_cast<int64_t>(info.image_width) * info.image_height;
  while (info.scale_denom <= 8 &&
         (pixelsAt1 / (static_cast<int64_t>(info.scale_denom) * info.scale_denom)) > maxPixels)
    info.scale_denom *= 2;
  if (info.scale_denom > 8 || info.image_width == 0 || info.image_height == 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_calc_output_dimensions(&info);
  if (static_cast<int64_t>(info.output_width) * info.output_height > maxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
  try {
    pixels->resize(static_cast<size_t>(width) * height * 4);
    rowBuffer->resize(static_cast<size_t>(width) * 4);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    pixels->clear();
    return false;
  }
  bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    uint8_t* target = pixels->data() + static_cast<size_t>(y) * width * 4;
    JSAMPROW line = cmyk ? rowBuffer->data() : target;
    if (jpeg_read_scanlines(&info, &line, 1) != 1) break;
    if (cmyk) {
      const uint8_t* s = rowBuffer->data();
      for (int x = 0; x < width; ++x, s += 4) {
        int c = s[0], m = s[1], yy = s[2], k = s[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        // Adobe's stored values are inverted: each is (1 - ink).
        target[4 * x + 0] = static_cast<uint8_t>((yy * k + 127) / 255);
        target[4 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        target[4 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
      }
    }
    for (int x = 0; x < width; ++x) target[4 * x + 3] = 255;
  }
  if (errors.truncated || info.output_scanline < info.output_height) {
    jpeg_destroy_decompress(&info);
    pixels->clear();
    return false;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.truncated) {
    pixels->clear();
    return false;
  }
  out.width = width;
  out.height = height;
  return true;
}

}  // namespace imaging
