/*
 * Decodes PNG or Targa resources into four separate byte planes, stored top row first, and blends
 * them over what a DC already shows. Both loaders empty the image before they start and fill it
 * only once its planes are allocated. Drawing captures the destination into a DibBuffer, mixes the
 * pixels there and copies the result back in one step. PNG needs the imaging factory, so
 * StartImaging comes before such loads; Targa is decoded here and needs no setup.
 */
#include "RgbaImage.h"

#include <new>

#include "DibBuffer.h"
#include "Resource.h"
#include "imaging.h"

namespace {

// Shared by the loaders from StartImaging to StopImaging. While it is null, LoadImageResource goes
// straight to the Targa resource.
IImagingFactory* g_factory = nullptr;

// Expects an empty image, since old plane pointers would be overwritten. Either four planes exist
// afterwards or none does. A size of zero still yields non-null planes, so such an image counts as
// loaded.
bool AllocatePlanes(RgbaImage& image, int width, int height) {
  size_t n = static_cast<size_t>(width) * height;
  image.red = new (std::nothrow) BYTE[n];
  image.green = new (std::nothrow) BYTE[n];
  image.blue = new (std::nothrow) BYTE[n];
  image.alpha = new (std::nothrow) BYTE[n];
  if (!image.red || !image.green || !image.blue || !image.alpha) {
    FreeImage(image);
    return false;
  }
  image.width = width;
  image.height = height;
  return true;
}

// Rounded division by 255 without dividing. Image 200 over screen 100 at a = 128: v = 25600 +
// 12700 + 128 = 38428, v >> 8 is 150, and (38428 + 150) >> 8 gives 150.
BYTE Blend(int image, int screen, int a) {
  int v = image * a + screen * (255 - a) + 128;
  return static_cast<BYTE>((v + (v >> 8)) >> 8);
}

// Draws destination pixel (col, row) of a w x h rectangle from image pixel (col mod width, row mod height).
int DrawBlended(const RgbaImage& image, HDC dc, int x, int y, int w, int h) {
  // Both image dimensions must be above zero because of the remainders below; the two callers
  // check this. For an image 16 pixels wide, column 20 reads image column 4.
  DibBuffer b;
  if (!b.Capture(dc, RECT{x, y, x + w, y + h})) return 1;
  for (int row = 0; row < h; ++row) {
    int ir = row % image.height;
    for (int col = 0; col < w; ++col) {
      size_t i = static_cast<size_t>(ir) * image.width + col % image.width;
      int a = image.alpha[i];
      if (a == 0) continue;
      BYTE* p = b.Pixel(col, row);
      if (a == 255) {
        p[0] = image.blue[i];
        p[1] = image.green[i];
        p[2] = image.red[i];
      } else {
        p[0] = Blend(image.blue[i], p[0], a);
        p[1] = Blend(image.green[i], p[1], a);
        p[2] = Blend(image.red[i], p[2], a);
      }
    }
  }
  b.Draw(dc, x, y);
  b.Free();
  return 1;
}

}  // namespace

RgbaImage::~RgbaImage() { DestroyImage(*this); }

HRESULT StartImaging() {
  // Pop-up menus start imaging again; the factory already held serves them.
  if (g_factory) return S_OK;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  return CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                          reinterpret_cast<void**>(&g_factory));
}

void StopImaging() {
  // The factory is a COM object and has to be released before COM is shut down.
  if (g_factory) g_factory->Release();
  g_factory = nullptr;
  CoUninitialize();
}

HRESULT LoadImageResource(RgbaImage& image, HINSTANCE instance, UINT id) {
  FreeImage(image);
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  if (g_factory) {
    // A PNG resource that is found settles the result: if it fails to decode, the Targa one is not
    // tried. Resource memory stays with the module, so nothing is freed here.
    HRSRC png = FindResource(module, MAKEINTRESOURCE(id), u"PNG");
    if (png) {
      const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, png)));
      return LoadPngResource(image, data, SizeofResource(module, png));
    }
  }
  HRSRC targa = FindResource(module, MAKEINTRESOURCE(id), u"TARGA");
  if (!targa) return E_FAIL;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, targa)));
  return LoadTargaResource(image, data, SizeofResource(module, targa));
}

HRESULT LoadPngResource(RgbaImage& image, const BYTE* data, DWORD size) {
  FreeImage(image);
  if (!g_factory || !data || !size) return E_FAIL;
  IImage* picture = nullptr;
  // The flag tells the imaging library to leave the buffer alone, as it is resource memory.
  if (FAILED(g_factory->CreateImageFromBuffer(data, size, BufferDisposalFlagNone, &picture)) || !picture)
    return E_FAIL;
  ImageInfo info{};
  HRESULT result = E_FAIL;
  IBitmapImage* bitmap = nullptr;
  if (SUCCEEDED(picture->GetImageInfo(&info)) &&
      SUCCEEDED(g_factory->CreateBitmapFromImage(picture, 0, 0, PixelFormat32bppARGB, InterpolationHintDefault,
                                                 &bitmap)) &&
      bitmap) {
    RECT all{0, 0, static_cast<LONG>(info.Width), static_cast<LONG>(info.Height)};
    BitmapData locked{};
    // Locking as 32-bit ARGB gives bytes in the order blue, green, red, alpha, whatever the file's
    // own format.
    if (SUCCEEDED(bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &locked))) {
      if (AllocatePlanes(image, static_cast<int>(info.Width), static_cast<int>(info.Height))) {
        // Rows follow the stride.
        for (int row = 0; row < image.height; ++row) {
          const BYTE* s = static_cast<const BYTE*>(locked.Scan0) + static_cast<ptrdiff_t>(row) * locked.Stride;
          for (int col = 0; col < image.width; ++col, s += 4) {
            size_t i = static_cast<size_t>(row) * image.width + col;
            image.blue[i] = s[0];
            image.green[i] = s[1];
            image.red[i] = s[2];
            image.alpha[i] = s[3];
          }
        }
        result = S_OK;
      }
      bitmap->UnlockBits(&locked);
    }
    bitmap->Release();
  }
  picture->Release();
  return result;
}

HRESULT LoadTargaResource(RgbaImage& image, const BYTE* data, DWORD size) {
  FreeImage(image);
  if (!data || size < 18) return E_FAIL;
  int idLength = data[0];
  int mapType = data[1];
  int type = data[2];
  // Accepts only pictures without a colour map, either plain (2) or run-length coded (10).
  if (mapType != 0 || (type != 2 && type != 10)) return E_FAIL;
  int width = data[12] | (data[13] << 8);
  int height = data[14] | (data[15] << 8);
  int pixelBytes = data[16] == 32 ? 4 : 3;
  bool topFirst = (data[17] & 0x20) != 0;
  // The least data the picture can be stored in; a header that promises more than the resource holds fails
  // before its planes are allocated.
  uint64_t pixelStart = 18 + static_cast<uint64_t>(idLength);
  // A packet covers at most 128 pixels, so a coded row of 300 needs at least three. At 24 bits
  // that is 3 * (1 + 3) = 12 bytes. The sums are 64-bit because 65535 x 65535 pixels overflow 32
  // bits.
  uint64_t least = type == 2 ? static_cast<uint64_t>(width) * height * pixelBytes
                             : static_cast<uint64_t>(height) * ((width + 127) / 128) * (1 + pixelBytes);
  if (pixelStart + least > size) return E_FAIL;
  if (!AllocatePlanes(image, width, height)) return E_FAIL;
  if (height == 0) return S_OK;
  size_t pos = 18 + static_cast<size_t>(idLength);
  auto readPixel = [&](size_t at, size_t i) {
    image.blue[i] = data[at];
    image.green[i] = data[at + 1];
    image.red[i] = data[at + 2];
    image.alpha[i] = pixelBytes == 4 ? data[at + 3] : 255;
  };
  for (int r = 0; r < height; ++r) {
    // Rows come bottom first unless the header bit says otherwise: with 10 rows, the first one
    // read goes to row 9.
    int row = topFirst ? r : height - 1 - r;
    size_t rowStart = static_cast<size_t>(row) * width;
    int filled = 0;
    // A plain row is taken in one pass, a coded one packet by packet. Packet byte 0x83 means one
    // stored pixel repeated 4 times; 0x03 means 4 separate pixels.
    while (filled < width) {
      int count = width - filled;
      bool run = false;
      if (type == 10) {
        if (pos >= size) {
          FreeImage(image);
          return E_FAIL;
        }
        BYTE packet = data[pos++];
        count = (packet & 0x7F) + 1;
        run = (packet & 0x80) != 0;
        if (count > width - filled) {  // a packet never runs past its row
          FreeImage(image);
          return E_FAIL;
        }
      }
      size_t need = static_cast<size_t>(run ? 1 : count) * pixelBytes;
      // Tested before the pixels are read, so a cut-off resource fails and leaves the image empty
      // instead of half filled.
      if (pos + need > size) {
        FreeImage(image);
        return E_FAIL;
      }
      for (int k = 0; k < count; ++k) readPixel(run ? pos : pos + static_cast<size_t>(k) * pixelBytes, rowStart + filled + k);
      pos += need;
      filled += count;
    }
  }
  return S_OK;
}

// Nulling the pointers makes repeated calls harmless, which the loaders and the destructor rely
// on.
void FreeImage(RgbaImage& image) {
  delete[] image.red;
  delete[] image.green;
  delete[] image.blue;
  delete[] image.alpha;
  image.red = image.green = image.blue = image.alpha = nullptr;
  image.height = image.width = 0;
}

void DestroyImage(RgbaImage& image) { FreeImage(image); }

// One plane can speak for all four, as AllocatePlanes keeps them together or not at all.
bool IsImageLoaded(const RgbaImage& image) { return image.alpha != nullptr; }

// A width or height of -1 stands for the image's own. Returns 0 only for an image that is not
// loaded; an empty area counts as done.
int DrawImage(const RgbaImage& image, HDC dc, int x, int y, int w, int h) {
  if (!IsImageLoaded(image)) return 0;
  if (w == -1) w = image.width;
  if (h == -1) h = image.height;
  if (w == image.width && h == image.height) {
    if (w <= 0 || h <= 0) return 1;
    return DrawBlended(image, dc, x, y, w, h);
  }
  return DrawImageTiled(image, dc, x, y, w, h);
}

// The pattern starts at (x, y) and is cut off at the right and bottom edges. The whole area is
// captured and copied back once, not tile by tile.
int DrawImageTiled(const RgbaImage& image, HDC dc, int x, int y, int w, int h) {
  if (!IsImageLoaded(image)) return 0;
  if (w <= 0 || h <= 0 || image.width <= 0 || image.height <= 0) return 1;
  return DrawBlended(image, dc, x, y, w, h);
}
