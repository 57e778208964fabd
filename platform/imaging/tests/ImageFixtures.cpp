/*
 * Makes test pictures and encodes them as PNG, JPEG, GIF and BMP in memory. Pictures hold BGRA
 * bytes, and each encoder puts the channels in the order its format or library wants. The library
 * encoders collect their output through a callback or a growing buffer and return it as a vector.
 */
#include "ImageFixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace fixtures {

// Red grows from left to right and blue from top to bottom, so flipped rows or exchanged channels
// show up in a comparison. For width 4, red is 0, 85, 170, 255 and alpha, if asked for, is 255,
// 170, 85, 0.
Picture Ramp(int width, int height, bool alpha) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.At(x, y);
      // max keeps a single row or column from dividing by zero; its value is then 0.
      px[0] = static_cast<uint8_t>(255 * y / std::max(1, height - 1));
      px[1] = 128;
      px[2] = static_cast<uint8_t>(255 * x / std::max(1, width - 1));
      px[3] = alpha ? static_cast<uint8_t>(255 - 255 * x / std::max(1, width - 1)) : 255;
    }
  return p;
}

namespace {

// libpng hands over the output piece by piece, and the io pointer is the vector given to
// png_set_write_fn.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& p, const PngOptions& o) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, and the caller then gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  // Palette wins over grey, and grey over alpha. A palette file can still carry alpha, through
  // tRNS below.
  int type = o.palette ? PNG_COLOR_TYPE_PALETTE
             : o.grey  ? PNG_COLOR_TYPE_GRAY
             : o.alpha ? PNG_COLOR_TYPE_RGBA
                       : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, p.width, p.height, 8, type, o.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> trans;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(p.height));
  Picture src = p;
  if (o.palette) {
    // Palette of the picture's distinct colours (at most 256 expected), alpha in tRNS.
    std::vector<uint32_t> seen;
    for (int y = 0; y < p.height; ++y) {
      auto& row = rows[static_cast<size_t>(y)];
      for (int x = 0; x < p.width; ++x) {
        uint8_t* px = src.At(x, y);
        // Alpha is part of the key, so colours that differ in alpha alone get separate entries.
        // Blue 0, green 128, red 85, alpha 0 gives 0x00558000.
        uint32_t key = px[0] | (px[1] << 8) | (px[2] << 16) | (static_cast<uint32_t>(px[3]) << 24);
        size_t i = 0;
        while (i < seen.size() && seen[i] != key) ++i;
        // Once 256 colours are stored, a new one is not added and its pixel takes index 255.
        if (i == seen.size() && seen.size() < 256) seen.push_back(key);
        row.push_back(static_cast<png_byte>(std::min<size_t>(i, 255)));
      }
    }
    for (uint32_t c : seen) {
      palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                  static_cast<png_byte>(c)});
      // One alpha per palette entry, in the same order, as tRNS matches them by position.
      trans.push_back(static_cast<png_byte>(c >> 24));
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (o.alpha) png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
  } else {
    for (int y = 0; y < p.height; ++y) {
      auto& row = rows[static_cast<size_t>(y)];
      for (int x = 0; x < p.width; ++x) {
        uint8_t* px = src.At(x, y);
        if (o.grey) {
          // Grey is the green channel alone, not a weighted sum.
          row.push_back(px[1]);
          continue;
        }
        // PNG stores red first, so red and blue change places.
        row.push_back(px[2]);
        row.push_back(px[1]);
        row.push_back(px[0]);
        if (o.alpha) row.push_back(px[3]);
      }
    }
  }
  std::vector<png_bytep> pointers;
  // libpng keeps these pointers and does not copy the rows, so both vectors must stay unchanged
  // until png_write_png returns.
  for (auto& r : rows) pointers.push_back(r.data());
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// jpeg_mem_dest allocates the buffer and may replace it as the output grows, so both members are
// final only after jpeg_finish_compress. The user of the struct must free the buffer.
struct JpegSink {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Picture& p, const JpegOptions& o) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard error handler ends the process on a fatal error, so a failed encode does not
  // return.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  JpegSink sink;
  jpeg_mem_dest(&info, &sink.buffer, &sink.size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = o.cmyk ? 4 : 3;
  info.in_color_space = o.cmyk ? JCS_CMYK : JCS_RGB;
  // Needs in_color_space to be set already, as it chooses the file's colour space from it. The
  // calls that change its choices must follow it.
  jpeg_set_defaults(&info);
  if (o.cmyk) {
    jpeg_set_colorspace(&info, JCS_YCCK);
    // The decoder looks for this marker to learn that the ink values are stored inverted.
    info.write_Adobe_marker = TRUE;
  }
  jpeg_set_quality(&info, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(p.width) * info.input_components);
  Picture src = p;
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < p.width; ++x) {
      uint8_t* px = src.At(x, y);
      if (o.cmyk) {
        // Inverted CMYK: each value is 255 - ink; no black ink.
        row[4 * x + 0] = px[2];
        row[4 * x + 1] = px[1];
        row[4 * x + 2] = px[0];
        row[4 * x + 3] = 255;
      } else {
        row[3 * x + 0] = px[2];
        row[3 * x + 1] = px[1];
        row[3 * x + 2] = px[0];
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  // Copied only after the finish call, which flushes the last bytes and sets the size.
  std::vector<uint8_t> out(sink.buffer, sink.buffer + sink.size);
  jpeg_destroy_compress(&info);
  free(sink.buffer);
  return out;
}

// Feeds the same row again and again, so a 6000 x 4000 picture needs 18,000 bytes of input and not
// 72 million.
std::vector<uint8_t> EncodeUniformJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  JpegSink sink;
  jpeg_mem_dest(&info, &sink.buffer, &sink.size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[3 * x] = r;
    row[3 * x + 1] = g;
    row[3 * x + 2] = b;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(sink.buffer, sink.buffer + sink.size);
  jpeg_destroy_compress(&info);
  free(sink.buffer);
  return out;
}

namespace {

// giflib takes a count other than length as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint32_t>& paletteRgb,
                               const std::vector<std::vector<uint8_t>>& frames, int transparent, bool interlace) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  // A GIF palette has a power of two entries: 2 colours stay 2, while 3 are rounded up to 4.
  int size = 2;
  while (size < static_cast<int>(paletteRgb.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < paletteRgb.size(); ++i)
    map->Colors[i] = GifColorType{static_cast<GifByteType>(paletteRgb[i] >> 16),
                                  static_cast<GifByteType>(paletteRgb[i] >> 8),
                                  static_cast<GifByteType>(paletteRgb[i])};
  // Selects GIF89a, the version that has the graphics control extension written below.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  for (const auto& frame : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 10;
    // -1 means no transparent colour, and the flag in the extension then stays clear.
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // Applies to the image that follows, so it must be written before the image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, width, height, interlace, nullptr);
    // A copy, because EGifPutLine takes a writable line and the frame is const.
    std::vector<GifPixelType> rows(frame.begin(), frame.end());
    if (interlace) {
      // giflib writes lines in the order given, so the caller does the interlacing: for height 8
      // that is 0, 4, 2, 6, 1, 3, 5, 7.
      static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
          EGifPutLine(gif, rows.data() + static_cast<size_t>(y) * width, width);
    } else {
      for (int y = 0; y < height; ++y) EGifPutLine(gif, rows.data() + static_cast<size_t>(y) * width, width);
    }
  }
  // Closing writes the terminator, so out is complete only after this call.
  EGifCloseFile(gif, &error);
  // The screen descriptor took its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

std::vector<uint8_t> EncodeBmp24(const Picture& p, bool topDown) {
  // Rows are padded to a multiple of four bytes: width 5 takes 15, rounded up to 16.
  int rowBytes = (p.width * 3 + 3) / 4 * 4;
  uint32_t image = static_cast<uint32_t>(rowBytes * p.height);
  std::vector<uint8_t> out(54 + image, 0);
  // Writes the low byte first whatever the machine's byte order: 54 becomes 54, 0, 0, 0.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(p.width));
  // A negative height marks the rows as stored from the top down.
  put32(22, static_cast<uint32_t>(topDown ? -p.height : p.height));
  out[26] = 1;
  out[28] = 24;
  put32(34, image);
  Picture src = p;
  for (int y = 0; y < p.height; ++y) {
    // Bottom-up files start with the last row, so of 3 rows row 0 goes to file row 2.
    int fileRow = topDown ? y : p.height - 1 - y;
    // BMP keeps blue, green, red as the picture does, so three bytes are copied as they are and
    // alpha is dropped. The padding stays zero from the vector's fill.
    for (int x = 0; x < p.width; ++x) std::memcpy(&out[54 + fileRow * rowBytes + 3 * x], src.At(x, y), 3);
  }
  return out;
}

}  // namespace fixtures
