/*
 * Turns the first frame of an in-memory GIF into BGRA pixels the size of the logical screen.
 * giflib pulls its bytes through a callback that moves a cursor over the caller's buffer. Records
 * are taken in stream order: an extension ahead of the image may name a transparent index, and the
 * first image record is decoded, composed and ends the work.
 */
#include <gif_lib.h>

#include <cstring>
#include <new>

#include "ImageDecoder.h"

namespace imaging {

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// A request for 10 bytes with 4 left copies 4 and returns 4. pos never passes size, so the
// unsigned subtraction cannot wrap.
int Read(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(length), r->size - r->pos);
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Closes the giflib handle on each way out of DecodeGif, early failures included.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, int64_t maxPixels) {
  Reader reader{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, Read, &error);
  if (!gif) return false;
  GifCloser closer{gif};
  int width = gif->SWidth, height = gif->SHeight;
  // Multiplied in 64 bits, as 65535 x 65535 would overflow an int, and checked before any buffer
  // is sized from it.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > maxPixels) return false;
  int transparent = -1;
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      // block[0] is the sub-block's length, so the flags are at block[1]. Without bit 0
      // transparent keeps its value, at first -1, which no index equals.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
      // The remaining sub-blocks must be drained, or the next record type would be read from
      // inside the extension.
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      }
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      const GifImageDesc& d = gif->Image;
      const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      if (!map || d.Width <= 0 || d.Height <= 0 || static_cast<int64_t>(d.Width) * d.Height > maxPixels) return false;
      std::vector<GifPixelType> indexes;
      try {
        out.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        indexes.resize(static_cast<size_t>(d.Width) * d.Height);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (d.Interlace) {
        // Interlaced rows come in four passes: for height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5,
        // 7, 9.
        static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = kStart[pass]; y < d.Height; y += kStep[pass])
            if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * d.Width, d.Width) == GIF_ERROR)
              return false;
      } else {
        for (int y = 0; y < d.Height; ++y)
          if (DGifGetLine(gif, indexes.data() + static_cast<size_t>(y) * d.Width, d.Width) == GIF_ERROR)
            return false;
      }
      // The frame on the logical screen; what it leaves uncovered is transparent.
      for (int y = 0; y < d.Height; ++y) {
        int sy = d.Top + y;
        if (sy < 0 || sy >= height) continue;
        for (int x = 0; x < d.Width; ++x) {
          int sx = d.Left + x;
          if (sx < 0 || sx >= width) continue;
          int index = indexes[static_cast<size_t>(y) * d.Width + x];
          if (index == transparent || index >= map->ColorCount) continue;
          uint8_t* p = out.pixels.data() + (static_cast<size_t>(sy) * width + sx) * 4;
          p[0] = map->Colors[index].Blue;
          p[1] = map->Colors[index].Green;
          p[2] = map->Colors[index].Red;
          p[3] = 255;
        }
      }
      out.width = width;
      out.height = height;
      return true;
    }
  } while (type != TERMINATE_RECORD_TYPE);
  // The terminator came before any image.
  return false;
}

}  // namespace imaging
