// Drawing speed on a 480 x 640 surface: prints the time of each operation (a benchmark, not a test).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "GdiObjects.h"

namespace {

// Returns the mean of the timed runs; the first call is left out of it. runs must be above 0, as
// it is the divisor. The steady clock keeps changes of the system time out of the result.
double MillisecondsPerRun(int runs, const std::function<void()>& work) {
  work();  // warm the caches
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

// A memory DC with a 32-bit bitmap selected in it. The DC comes from the member initialiser, so it
// exists before the constructor's body selects into it. The destructor puts the old bitmap back
// first, so that the bitmap is no longer selected when it is deleted.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) {
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

}  // namespace

int main() {
  // The final 0 keeps a value already in the environment, so the face can be chosen from outside.
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 0);
  Screen::Get().Configure(480, 640, 192);
  const int W = 480, H = 640;
  Canvas a(W, H), b(W, H), big(1920, 2560);
  // Both buffers hold 480 * 640 * 4 = 1228800 bytes, as many as the blit's pixels, which makes the
  // memcpy time a fair base for the ratio.
  std::vector<uint8_t> from(static_cast<size_t>(W) * H * 4, 7), to(from.size());
  double copy = MillisecondsPerRun(200, [&] { std::memcpy(to.data(), from.data(), from.size()); });
  double blit = MillisecondsPerRun(200, [&] { BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY); });
  std::printf("memcpy 480x640x4            %8.3f ms\n", copy);
  std::printf("BitBlt SRCCOPY 480x640      %8.3f ms  (%.2f x memcpy, target 1.5)\n", blit, blit / copy);
  // A constant alpha of 128 out of 255 mixes about half of each side; the last 0 means that no
  // alpha is read from the source pixels.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  std::printf("AlphaBlend 480x640          %8.3f ms\n",
              MillisecondsPerRun(20, [&] { AlphaBlend(b.dc, 0, 0, W, H, a.dc, 0, 0, W, H, half); }));
  // Colour channels have 16 bits here, so 0xF000 stands for 0xF0 in an 8-bit channel. The
  // rectangle r names its corners by their index in v.
  TRIVERTEX v[2] = {{0, 0, 0xF000, 0xF000, 0xFF00, 0}, {W, H, 0x4000, 0x6000, 0x9000, 0}};
  GRADIENT_RECT r{0, 1};
  std::printf("GradientFill V 480x640      %8.3f ms\n",
              MillisecondsPerRun(50, [&] { GradientFill(b.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V); }));
  // Shrinks by 4 in both directions, so 16 source pixels fall to each target pixel.
  std::printf("StretchBlt 1920x2560 shrink %8.3f ms  (averaged to 480x640)\n",
              MillisecondsPerRun(5, [&] { StretchBlt(b.dc, 0, 0, W, H, big.dc, 0, 0, 1920, 2560, SRCCOPY); }));
  // A list frame: 12 rows of two lines with an icon each.
  LOGFONT bold{}, small{};
  // A negative height asks for the character height rather than that of the whole cell.
  bold.lfHeight = -26;
  bold.lfWeight = FW_BOLD;
  small.lfHeight = -22;
  HFONT titleFont = CreateFontIndirect(&bold), lineFont = CreateFontIndirect(&small);
  Canvas icon(32, 32);
  HBRUSH orange = CreateSolidBrush(RGB(240, 140, 20));
  RECT all{0, 0, 32, 32};
  FillRect(icon.dc, &all, orange);
  double frame = MillisecondsPerRun(50, [&] {
    GradientFill(b.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    SetBkMode(b.dc, TRANSPARENT);
    for (int row = 0; row < 12; ++row) {
      // Twelve rows of 52 take 624 of the 640 lines, so the last row still fits.
      int top = row * 52;
      TransparentImage(b.dc, 8, top + 10, 32, 32, icon.dc, 0, 0, 32, 32, RGB(255, 0, 255));
      SelectObject(b.dc, titleFont);
      RECT title{48, top + 2, W - 8, top + 28};
      DrawText(b.dc, u"A title of the channel list that is long", -1, &title,
               DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
      SelectObject(b.dc, lineFont);
      RECT second{48, top + 28, W - 8, top + 50};
      DrawText(b.dc, u"12 new of 40, updated 08:15", -1, &second, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
  });
  std::printf("frame of 12 two-line rows   %8.3f ms  (target 5)\n", frame);
  DeleteObject(orange);
  DeleteObject(titleFont);
  DeleteObject(lineFont);
  return 0;
}
