/*
 * Turns an uncompressed or bit-field BMP in memory into B, G, R, A rows, top row first and fully
 * opaque. DecodeBmp checks the headers, the colour table and the pixel area against the block's
 * size before it allocates, and the row loop relies on those checks. The size in the result is set
 * only after the last row is written.
 */
#include <cstring>
#include <new>

#include "ImageDecoder.h"

namespace imaging {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels) {
  if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  uint32_t offset = U32(data + 10);
  const uint8_t* h = data + 14;
  uint32_t headerSize = U32(h);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
  if (14 + static_cast<uint64_t>(headerSize) > size) return false;
  int32_t width = static_cast<int32_t>(U32(h + 4));
  int32_t rawHeight = static_cast<int32_t>(U32(h + 8));
  int bpp = U16(h + 14);
  uint32_t compression = U32(h + 16);
  uint32_t used = U32(h + 32);
  // INT32_MIN has no positive counterpart, so negating it for a top-down picture would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  bool topDown = rawHeight < 0;
  int height = topDown ? -rawHeight : rawHeight;
  if (static_cast<int64_t>(width) * height > maxPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  uint32_t masks[3] = {0, 0, 0};
  if (compression == 3 && (bpp == 16 || bpp == 32)) {
    // The masks start at byte 54 either way: after a 40-byte header, or inside a longer one, whose
    // length is already checked.
    const uint8_t* m = h + 40;
    if (headerSize == 40) {
      if (14 + 40 + 12 > size) return false;
    }
    masks[0] = U32(m);
    masks[1] = U32(m + 4);
    masks[2] = U32(m + 8);
  } else if (compression != 0) {
    return false;
  }
  // Colour table.
  uint32_t colours = 0;
  // A count of 0 means a full table, such as 16 colours at 4 bits.
  if (bpp <= 8) colours = used ? used : (1u << bpp);
  if (colours > 256) return false;
  uint64_t tableAt = 14 + static_cast<uint64_t>(headerSize) + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (tableAt + colours * 4ull > size) return false;
  const uint8_t* table = data + tableAt;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take (120 + 31) / 32 * 4 =
  // 16.
  uint64_t rowBytes = ((static_cast<uint64_t>(bpp) * width + 31) / 32) * 4;
  if (offset > size || size - offset < rowBytes * height) return false;
  try {
    out.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto shiftOf = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  // Stretches a masked channel to 0..255. With mask 0x07E0 the shift is 5 and the maximum 63, so v
  // = 0x0400 gives 32 * 255 / 63 = 129. An empty mask yields 0 and avoids a division by zero.
  auto scaleChannel = [&](uint32_t v, uint32_t mask) -> uint8_t {
    if (!mask) return 0;
    uint32_t max = mask >> shiftOf(mask);
    return static_cast<uint8_t>(((v & mask) >> shiftOf(mask)) * 255 / max);
  };
  for (int y = 0; y < height; ++y) {
    // A bottom-up file stores its last row first: with height 3, output row 0 comes from stored
    // row 2.
    const uint8_t* row = data + offset + rowBytes * (topDown ? y : height - 1 - y);
    uint8_t* target = out.pixels.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = target + 4 * x;
      p[3] = 255;
      if (bpp <= 8) {
        uint32_t index;
        // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads bit 5 of byte 1.
        if (bpp == 8) index = row[x];
        else if (bpp == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // An index past the table leaves the pixel black, from the zero fill.
        if (index < colours) std::memcpy(p, table + 4 * index, 3);
      } else if (bpp == 16) {
        uint32_t v = U16(row + 2 * x);
        if (compression == 3) {
          p[0] = scaleChannel(v, masks[2]);
          p[1] = scaleChannel(v, masks[1]);
          p[2] = scaleChannel(v, masks[0]);
        } else {
          p[0] = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
          p[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) * 255 / 31);
          p[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) * 255 / 31);
        }
      } else if (bpp == 24) {
        std::memcpy(p, row + 3 * x, 3);
      } else if (compression == 3) {
        uint32_t v = U32(row + 4 * x);
        p[0] = scaleChannel(v, masks[2]);
        p[1] = scaleChannel(v, masks[1]);
        p[2] = scaleChannel(v, masks[0]);
      } else {
        // The fourth byte is not taken as alpha; the pixel keeps 255.
        std::memcpy(p, row + 4 * x, 3);
      }
    }
  }
  out.width = width;
  out.height = height;
  return true;
}

}  // namespace imaging
