// Pictures with an alpha channel from the program's resources ("PNG" through the imaging factory, "TARGA" by our
// own reader), drawn blended over what the DC already shows.
#pragma once

#include <windows.h>

struct RgbaImage {
  BYTE* red = nullptr;
  BYTE* green = nullptr;
  BYTE* blue = nullptr;
  BYTE* alpha = nullptr;
  int height = 0;
  int width = 0;

  RgbaImage() = default;
  RgbaImage(const RgbaImage&) = delete;
  RgbaImage& operator=(const RgbaImage&) = delete;
  ~RgbaImage();
};

// Starts COM and creates the imaging factory; a factory already held is kept.
HRESULT StartImaging();
void StopImaging();

// 0 on success, E_FAIL otherwise (the image is then empty).
HRESULT LoadImageResource(RgbaImage& image, HINSTANCE instance, UINT id);
HRESULT LoadPngResource(RgbaImage& image, const BYTE* data, DWORD size);
// Reads no further than `size` bytes; a packet past its row's end, or data that ends early, fails the load.
HRESULT LoadTargaResource(RgbaImage& image, const BYTE* data, DWORD size);

void FreeImage(RgbaImage& image);
void DestroyImage(RgbaImage& image);
bool IsImageLoaded(const RgbaImage& image);

// Draws at (x, y); w or h -1 means the image's own size; another size tiles the image. 0 when not loaded.
int DrawImage(const RgbaImage& image, HDC dc, int x, int y, int w, int h);
int DrawImageTiled(const RgbaImage& image, HDC dc, int x, int y, int w, int h);
