/*
 * Recolours a rectangle of a device context: it captures the pixels into a DibBuffer, changes
 * their bytes and draws them back. The blending rests on Mix, a weighted average in whole numbers,
 * which Blend applies to pixels and MixColor to whole colours. If the capture fails, the functions
 * return before drawing anything; otherwise Draw has to come before Free.
 */
#include "ColourEffects.h"

#include <cstdlib>

#include "DibBuffer.h"
#include "ScreenScale.h"

namespace {

// Weighted average for w from 0 to 255: 255 gives a, 0 gives b. The shifts divide by 255 with
// rounding: a = 200, b = 100, w = 128 makes v = 38428, then (38428 + 150) >> 8 = 150.
BYTE Mix(int a, int b, int w) {
  int v = a * w + b * (255 - w) + 128;
  return static_cast<BYTE>((v + (v >> 8)) >> 8);
}

// Blends the colour into a B, G, R pixel at the weight.
void Blend(BYTE* p, COLORREF c, int w) {
  p[0] = Mix(GetBValue(c), p[0], w);
  p[1] = Mix(GetGValue(c), p[1], w);
  p[2] = Mix(GetRValue(c), p[2], w);
}

void Put(BYTE* p, COLORREF c) {
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
}

// Paints one pixel of the panel's working surface; pixels outside it are never touched.
class Panel {
 public:
  explicit Panel(DibBuffer& b) : b_(b) {}
  void Weight(int col, int row, COLORREF body, int w) {
    if (w > 0 && Inside(col, row)) Blend(b_.Pixel(col, row), body, w);
  }
  void Solid(int col, int row, COLORREF c) {
    if (Inside(col, row)) Put(b_.Pixel(col, row), c);
  }

 private:
  // A rectangle smaller than the frame leads to columns and rows that are negative or too large.
  // This check lets GlowRow and GlowRect go without size checks of their own.
  bool Inside(int col, int row) const { return col >= 0 && row >= 0 && col < b_.width && row < b_.height; }
  DibBuffer& b_;
};

// Row kind k of the top and bottom edges.
void GlowRow(Panel& panel, int row, int k, int W, COLORREF outline, COLORREF body) {
  int h = GlowWeight(k);
  int L = h * (k + 1);
  for (int m = 1; m <= 5; ++m) {
    // The glow fades towards the corners. For k = 2, h is 80 and L is 240, so the weight is 7 at m
    // = 1 and 21 at m = 3. Columns 0 and W - 1 are left alone.
    int t = static_cast<int>((m * L) * 0.03);
    panel.Weight(m, row, body, t);
    panel.Weight(W - 1 - m, row, body, t);
  }
  for (int col = 6; col <= W - 7; ++col) {
    // Kinds 0 to 3 are glow that lets the background through; kind 4, the innermost row, is the
    // solid outline.
    if (k < 4) panel.Weight(col, row, body, h);
    else panel.Solid(col, row, outline);
  }
}

}  // namespace

COLORREF MixColor(COLORREF a, COLORREF b, int w) {
  return RGB(Mix(GetRValue(a), GetRValue(b), w), Mix(GetGValue(a), GetGValue(b), w),
             Mix(GetBValue(a), GetBValue(b), w));
}

// TRIVERTEX channels have 16 bits, so the 8-bit value goes into the high byte: 0x80 becomes
// 0x8000.
void SetVertex(TRIVERTEX& vertex, int x, int y, COLORREF colour) {
  vertex.x = x;
  vertex.y = y;
  vertex.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
  vertex.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
  vertex.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
  vertex.Alpha = 0;
}

// A kind outside 0 to 4 gives weight 0, which Panel::Weight skips.
int GlowWeight(int k) {
  static const int kWeights[5] = {15, 40, 80, 180, 180};
  return k >= 0 && k <= 4 ? kWeights[k] : 0;
}

void ShadeRect(HDC dc, int x, int y, int w, int h, COLORREF colour, int weight) {
  DibBuffer b;
  if (!b.Capture(dc, RECT{x, y, x + w, y + h})) return;
  // Each channel blends to a value of its old one alone: a table per channel.
  BYTE table[3][256];
  const int channel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  for (int k = 0; k < 3; ++k)
    for (int v = 0; v < 256; ++v) table[k][v] = Mix(channel[k], v, weight);
  for (int row = 0; row < b.height; ++row) {
    // The pointer is fetched anew for each row, so the code doesn't rely on rows following each
    // other without padding.
    BYTE* p = b.Pixel(0, row);
    for (int col = 0; col < b.width; ++col, p += 3) {
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  }
  b.Draw(dc, x, y);
  b.Free();
}

void SpotlightRect(HDC dc, const RECT& rect, int cx, int cy, COLORREF colour) {
  DibBuffer b;
  if (!b.Capture(dc, rect)) return;
  // Before InitDpiScale the scale is 0: at least 1.
  int s = ScaleY(1, 0);
  if (s < 1) s = 1;
  for (int row = 0; row < b.height; ++row)
    for (int col = 0; col < b.width; ++col) {
      int x = rect.left + col, y = rect.top + row;
      // Adding the two distances makes pixels of equal weight form diamonds around the centre,
      // which may lie outside the rectangle.
      int d = (std::abs(cy - y) + std::abs(cx - x)) / s;
      // The weight is 53 at d = 0, falls to 0 at d = 80 and rises again to 106 at d = 240. At d =
      // 255 the pattern starts over.
      int weight = static_cast<int>(std::abs(80 - (d % 255)) * 0.6666666666666666);
      Blend(b.Pixel(col, row), colour, weight);
    }
  b.Draw(dc, rect.left, rect.top);
  b.Free();
}

void GlowRect(HDC dc, const RECT& rect, COLORREF outline, COLORREF body, BOOL lowerBand) {
  DibBuffer b;
  if (!b.Capture(dc, rect)) return;
  const int W = b.width, H = b.height;
  Panel panel(b);
  // The weight belongs to the first colour: the dark tone keeps 140/255 of the outline, while the
  // light tones take 50/255 and 30/255 of white.
  const COLORREF dark = MixColor(outline, RGB(0, 0, 0), 140);
  const COLORREF lightOutline = MixColor(RGB(255, 255, 255), outline, 50);
  const COLORREF lightBody = MixColor(RGB(255, 255, 255), body, 30);
  // If ScaleY(8, 0) is 8 and H is 60, the lighter band covers rows 46 to 54.
  const int bandTop = H - 6 - ScaleY(8, 0);
  auto inBand = [&](int row) { return lowerBand && row >= bandTop && row <= H - 6; };
  for (int k = 0; k < 5; ++k) GlowRow(panel, k, k, W, outline, body);
  // Mirrors the top edge: row H - 5 is the outline, kind 4, and row H - 1 the faintest glow, kind
  // 0.
  for (int i = 0; i < 5; ++i) GlowRow(panel, H - 5 + i, 4 - i, W, lowerBand ? lightOutline : outline, body);
  static const int kSide[4] = {15, 40, 80, 180};
  static const int kEnd[5] = {7, 32, 72, 95, 180};
  for (int row = 5; row <= H - 6; ++row) {
    COLORREF o = inBand(row) ? lightOutline : outline;
    COLORREF solid = inBand(row) ? lightBody : body;
    int firstBody, lastBody;
    // The first and last inner rows turn the corner: their outline pixel sits at column 5 instead
    // of 4, so the body starts one column later.
    if (row == 5 || row == H - 6) {
      for (int c = 0; c < 5; ++c) {
        panel.Weight(c, row, body, kEnd[c]);
        panel.Weight(W - 1 - c, row, body, kEnd[c]);
      }
      panel.Solid(5, row, o);
      panel.Solid(W - 6, row, o);
      firstBody = 6;
      lastBody = W - 7;
    } else {
      for (int c = 0; c < 4; ++c) {
        panel.Weight(c, row, body, kSide[c]);
        panel.Weight(W - 1 - c, row, body, kSide[c]);
      }
      panel.Solid(4, row, o);
      panel.Solid(W - 5, row, o);
      firstBody = 5;
      lastBody = W - 6;
    }
    for (int c = firstBody; c <= lastBody; ++c) panel.Solid(c, row, solid);
    // Darkens the end pixels of the body in the two rows next to each horizontal edge, over the
    // body colour just painted, so this must follow the fill.
    if (row == 5 || row == 6 || row == H - 7 || row == H - 6) {
      panel.Solid(firstBody, row, dark);
      panel.Solid(lastBody, row, dark);
    }
  }
  b.Draw(dc, rect.left, rect.top);
  b.Free();
}
