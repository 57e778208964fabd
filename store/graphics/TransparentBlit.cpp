#include "TransparentBlit.h"

namespace {

// A memory DC with a bitmap of its own, released in reverse order.
struct Layer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;

  bool Make(int width, int height, int bpp) {
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    if (bpp == 0) bpp = GetDeviceCaps(dc, BITSPIXEL);
    bitmap = CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
    if (!bitmap) return false;
    old = SelectObject(dc, bitmap);
    return true;
  }
  ~Layer() {
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

}  // namespace

int DrawTransparent(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, COLORREF transparentColour) {
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  // The picture, at the screen's depth.
  Layer image;
  if (!image.Make(sourceWidth, sourceHeight, 0)) return 0;
  if (!BitBlt(image.dc, 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCCOPY)) return 0;
  // The mask: white where the picture has the key colour.
  Layer mask;
  if (!mask.Make(sourceWidth, sourceHeight, 1)) return 0;
  SetBkColor(mask.dc, RGB(0, 0, 0));
  SetTextColor(mask.dc, RGB(255, 255, 255));
  if (!BitBlt(mask.dc, 0, 0, sourceWidth, sourceHeight, nullptr, 0, 0, BLACKNESS)) return 0;
  SetBkColor(image.dc, transparentColour);
  BitBlt(mask.dc, 0, 0, sourceWidth, sourceHeight, image.dc, 0, 0, SRCINVERT);
  // Key-coloured pixels of the picture turn black.
  SetBkColor(image.dc, RGB(0, 0, 0));
  SetTextColor(image.dc, RGB(255, 255, 255));
  BitBlt(image.dc, 0, 0, sourceWidth, sourceHeight, mask.dc, 0, 0, SRCAND);
  // Both stretched with the nearest pixel, so that a shrunk picture keeps no dark fringe of punched pixels.
  Layer stretchedMask, stretchedImage;
  if (!stretchedMask.Make(width, height, 0) || !stretchedImage.Make(width, height, 0)) return 0;
  SetStretchBltMode(stretchedMask.dc, COLORONCOLOR);
  StretchBlt(stretchedMask.dc, 0, 0, width, height, mask.dc, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  SetStretchBltMode(stretchedImage.dc, COLORONCOLOR);
  StretchBlt(stretchedImage.dc, 0, 0, width, height, image.dc, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  BitBlt(destination, x, y, width, height, stretchedMask.dc, 0, 0, SRCAND);
  BitBlt(destination, x, y, width, height, stretchedImage.dc, 0, 0, SRCPAINT);
  return 1;
}
