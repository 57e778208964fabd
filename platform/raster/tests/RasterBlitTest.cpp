/*
 * Exercises the raster operations on small in-memory surfaces and checks single pixels afterwards.
 * Each test sets up TestSurface objects, calls an operation on their Surface members and reads the
 * outcome as a colour through At or as the stored value through Native. New surfaces start with
 * all bytes 0, and several expectations rely on that. Where an operation is repeated on one
 * destination, later checks build on what the earlier call left there.
 */
#include "RasterBlit.h"

#include <gtest/gtest.h>

#include "TestSurface.h"

using namespace raster;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

struct RopCase {
  DWORD rop;
  uint32_t src, dst, expected;
};

// Colours are written as 0xRRGGBB. The operations work bit by bit, so for kSrcAnd 0x00FFF0 and
// 0x0F0F0F leave 0x000F00, the only bits set in both.
TEST(RasterBlit, RopsOnColourPixels) {
  const RopCase cases[] = {
      {kSrcCopy, 0x123456, 0xABCDEF, 0x123456},
      {kSrcAnd, 0x00FFF0, 0x0F0F0F, 0x000F00},
      {kSrcPaint, 0x100000, 0x000001, 0x100001},
      {kSrcInvert, 0xFFFFFF, 0x0F0F0F, 0xF0F0F0},
      {kBlackness, 0x123456, 0xABCDEF, 0x000000},
      {kWhiteness, 0x123456, 0xABCDEF, 0xFFFFFF},
      {kDstInvert, 0x123456, 0x0000FF, 0xFFFF00},
  };
  for (int bpp : {32, 24}) {
    for (const auto& c : cases) {
      // Fresh surfaces for each case, since the copy overwrites the destination that the next case
      // would combine with.
      TestSurface src(2, 2, bpp), dst(2, 2, bpp);
      src.Fill(c.src);
      dst.Fill(c.dst);
      BitBlt(dst.s, 0, 0, 2, 2, &src.s, 0, 0, c.rop, {}, {}, NoClip());
      // The last pixel of the 2 by 2 copy, so a copy that stops short in either direction fails.
      EXPECT_EQ(dst.At(1, 1), c.expected) << std::hex << "rop " << c.rop << " bpp " << std::dec << bpp;
    }
  }
}

// On these surfaces the operation combines the stored values, not the colours they stand for:
// palette index 6 and index 3 under kSrcAnd give index 2, whatever colours those entries hold.
TEST(RasterBlit, RopsOnMonochromeBitsAndPaletteIndexes) {
  struct Case {
    DWORD rop;
    uint32_t src, dst, expected;
  } mono[] = {{kSrcCopy, 1, 0, 1}, {kSrcAnd, 1, 0, 0}, {kSrcAnd, 1, 1, 1}, {kSrcPaint, 0, 1, 1},
              {kSrcInvert, 1, 1, 0}, {kBlackness, 1, 1, 0}, {kWhiteness, 0, 0, 1}},
    indexed[] = {{kSrcCopy, 5, 2, 5}, {kSrcAnd, 6, 3, 2}, {kSrcPaint, 4, 1, 5}, {kSrcInvert, 7, 2, 5},
                 {kBlackness, 7, 7, 0}};
  for (const auto& c : mono) {
    // Nine pixels at one bit each need a second byte; pixel 8 is the first one in it, so the copy
    // has to carry on past a byte boundary.
    TestSurface src(9, 1, 1), dst(9, 1, 1);
    WriteNative(src.s, 8, 0, c.src);
    WriteNative(dst.s, 8, 0, c.dst);
    BitBlt(dst.s, 0, 0, 9, 1, &src.s, 0, 0, c.rop, {}, {}, NoClip());
    EXPECT_EQ(dst.Native(8, 0), c.expected) << std::hex << c.rop;
  }
  // Eight entries cover the indexes 0 to 7 used above. Both surfaces get the same table, so an
  // index means the same colour on either side.
  std::vector<uint32_t> palette = {0, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0};
  for (const auto& c : indexed) {
    TestSurface src(2, 1, 8, palette), dst(2, 1, 8, palette);
    WriteNative(src.s, 1, 0, c.src);
    WriteNative(dst.s, 1, 0, c.dst);
    BitBlt(dst.s, 0, 0, 2, 1, &src.s, 0, 0, c.rop, {}, {}, NoClip());
    EXPECT_EQ(dst.Native(1, 0), c.expected) << std::hex << c.rop;
  }
}

// Source pixels equal to srcBack become 1 and the other colour becomes 0, so red, green, red gives
// the bits 1, 0, 1.
TEST(RasterBlit, ColourToMonochromeTakesTheSourceBackground) {
  TestSurface src(3, 1, 32), mono(3, 1, 1);
  SetColour(src.s, 0, 0, kRed);
  SetColour(src.s, 1, 0, kGreen);
  SetColour(src.s, 2, 0, kRed);
  MonoColours colours;
  colours.srcBack = kRed;
  BitBlt(mono.s, 0, 0, 3, 1, &src.s, 0, 0, kSrcCopy, colours, {}, NoClip());
  EXPECT_EQ(mono.Native(0, 0), 1u);
  EXPECT_EQ(mono.Native(1, 0), 0u);
  EXPECT_EQ(mono.Native(2, 0), 1u);
}

// The reverse direction: a 0 bit is drawn in dstText and a 1 bit in dstBack.
TEST(RasterBlit, MonochromeToColourTakesTheDestinationColours) {
  TestSurface mono(2, 1, 1), dst(2, 1, 32);
  WriteNative(mono.s, 0, 0, 0);
  WriteNative(mono.s, 1, 0, 1);
  MonoColours colours;
  colours.dstText = kBlue;
  colours.dstBack = kGreen;
  BitBlt(dst.s, 0, 0, 2, 1, &mono.s, 0, 0, kSrcCopy, colours, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 0), kGreen);
  // A monochrome section takes its colour table instead.
  TestSurface section(2, 1, 1, {kRed, kWhite});
  // Pixel 0 is left at its initial 0 and so takes entry 0, red. The same colours are passed again
  // to show that the table overrides them.
  WriteNative(section.s, 1, 0, 1);
  BitBlt(dst.s, 0, 0, 2, 1, &section.s, 0, 0, kSrcCopy, colours, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 0), kWhite);
}

TEST(RasterBlit, PalettedSurfacesMapThroughTheirTables) {
  TestSurface eight(2, 1, 8, {kBlack, kRed, kGreen, kBlue}), dst(2, 1, 32);
  WriteNative(eight.s, 0, 0, 2);
  WriteNative(eight.s, 1, 0, 3);
  BitBlt(dst.s, 0, 0, 2, 1, &eight.s, 0, 0, kSrcCopy, {}, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kGreen);
  EXPECT_EQ(dst.At(1, 0), kBlue);
  // Colour into a palette: the nearest entry.
  SetColour(dst.s, 0, 0, 0xF01010);
  BitBlt(eight.s, 0, 0, 2, 1, &dst.s, 0, 0, kSrcCopy, {}, {}, NoClip());
  EXPECT_EQ(eight.Native(0, 0), 1u);
  EXPECT_EQ(eight.Native(1, 0), 3u);
}

// Each case copies 3 by 3 pixels from a 3 by 3 source into a 4 by 4 destination. Clipping one side
// must shift the other by the same amount: with the source starting at -1,-1, destination pixel
// 1,1 is the first with a source pixel, which gives the rectangle 1,1 to 3,3.
TEST(RasterBlit, ClipsAtEveryEdgeOfBothSides) {
  struct Case {
    int dx, dy, sx, sy;
    RECT clip;
    RECT expectCopied;  // destination pixels that receive the source
  };
  const Case cases[] = {
      {-1, 0, 0, 0, NoClip(), {0, 0, 2, 3}},   // off the destination's left
      {0, -2, 0, 0, NoClip(), {0, 0, 3, 1}},   // off its top
      {1, 0, 0, 0, NoClip(), {1, 0, 4, 3}},    // off its right (4 wide)
      {0, 2, 0, 0, NoClip(), {0, 2, 3, 4}},    // off its bottom
      {0, 0, 1, 0, NoClip(), {0, 0, 2, 3}},    // source runs out on the right
      {0, 0, -1, -1, NoClip(), {1, 1, 3, 3}},  // source starts before its top-left
      {0, 0, 0, 0, RECT{1, 1, 2, 2}, {1, 1, 2, 2}},  // clip rectangle
  };
  for (const auto& c : cases) {
    TestSurface src(3, 3, 32), dst(4, 4, 32);
    src.Fill(kRed);
    dst.Fill(kWhite);
    BitBlt(dst.s, c.dx, c.dy, 3, 3, &src.s, c.sx, c.sy, kSrcCopy, {}, {}, c.clip);
    // Checks all sixteen pixels, so a write outside the expected rectangle fails just as a missing
    // one does. The right and bottom edges are exclusive.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        bool in = x >= c.expectCopied.left && x < c.expectCopied.right && y >= c.expectCopied.top &&
                  y < c.expectCopied.bottom;
        EXPECT_EQ(dst.At(x, y), in ? kRed : kWhite) << "case dx " << c.dx << " dy " << c.dy << " sx " << c.sx
                                                    << " at " << x << "," << y;
      }
  }
}

// Copies between 24 and 32-bit pixels, in every pairing, whole surfaces and parts of rows, top-down and bottom-up:
// each copied pixel keeps its colour, the rest stay; a 32-bit pixel written from 24 bits has a fourth byte of 0,
// one copied from 32 bits keeps its own.
TEST(RasterBlit, TrueColourCopiesKeepEveryPixel) {
  struct Geometry {
    const char* name;
    int w, h;           // both surfaces
    int dx, dy, cw, ch; // the copy
    int sx, sy;
    RECT clip;
    bool bottomUp;      // destination stored bottom row first
  };
  const Geometry geometries[] = {
      {"whole", 9, 3, 0, 0, 9, 3, 0, 0, NoClip(), false},
      {"part of rows", 11, 4, 2, 1, 7, 2, 1, 0, NoClip(), false},
      {"clipped", 11, 4, -1, 0, 11, 4, 0, 0, RECT{1, 1, 6, 3}, false},
      {"bottom-up", 9, 3, 0, 0, 9, 3, 0, 0, NoClip(), true},
      {"bottom-up part", 11, 4, 3, 0, 6, 3, 0, 1, NoClip(), true},
  };
  const int pairs[][2] = {{32, 24}, {24, 32}, {32, 32}, {24, 24}};
  // Within a surface each pixel has its own colour: x sets the low byte to 3 * (x + 1), and y
  // shifts the red byte. The middle byte is never 0 here, so no source pixel can pass for the
  // destination's 0x0000FF fill.
  auto colourAt = [](int x, int y) { return static_cast<uint32_t>(0x10203 * (x + 1) + 0x370000 * y) & 0xFFFFFF; };
  for (const auto& g : geometries)
    for (const auto& pair : pairs) {
      TestSurface src(g.w, g.h, pair[0]), dst(g.w, g.h, pair[1]);
      if (g.bottomUp) {
        // Row 0 moves to the end of the buffer and the negative stride walks back towards its
        // start. The stride must be used before its sign is changed.
        dst.s.bits = dst.bytes.data() + dst.s.stride * (g.h - 1);
        dst.s.stride = -dst.s.stride;
      }
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
          SetColour(src.s, x, y, colourAt(x, y));
          // The fourth byte differs by column and stays between 0x40 and 0x4A, so it cannot be
          // confused with 0 or with the 0x99 put into the destination.
          if (pair[0] == 32) src.s.Row(y)[4 * x + 3] = static_cast<uint8_t>(x + 0x40);
        }
      dst.Fill(0x0000FF);
      // Must follow Fill, which writes the same pixels; this way the fourth bytes are known to be
      // 0x99 whatever Fill does to them.
      for (int y = 0; y < g.h && pair[1] == 32; ++y)
        for (int x = 0; x < g.w; ++x) dst.s.Row(y)[4 * x + 3] = 0x99;
      BitBlt(dst.s, g.dx, g.dy, g.cw, g.ch, &src.s, g.sx, g.sy, kSrcCopy, {}, {}, g.clip);
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
          // Works backwards from a destination pixel to its source pixel. In the "clipped"
          // geometry dx is -1, so destination column 1 reads source column 2.
          int fx = x - g.dx + g.sx, fy = y - g.dy + g.sy;
          bool in = x >= g.dx && x < g.dx + g.cw && y >= g.dy && y < g.dy + g.ch && x >= g.clip.left &&
                    x < g.clip.right && y >= g.clip.top && y < g.clip.bottom && fx >= 0 && fx < g.w && fy >= 0 &&
                    fy < g.h;
          SCOPED_TRACE(testing::Message() << g.name << " " << pair[0] << "->" << pair[1] << " at " << x << "," << y);
          EXPECT_EQ(dst.At(x, y), in ? colourAt(fx, fy) : 0x0000FFu);
          if (pair[1] != 32) continue;
          uint8_t fourth = dst.s.Row(y)[4 * x + 3];
          // Untouched pixels keep 0x99, copies from 32 bits bring their source column plus 0x40,
          // and copies from 24 bits, which have no fourth byte, leave 0.
          EXPECT_EQ(fourth, !in ? 0x99 : pair[0] == 32 ? x - g.dx + g.sx + 0x40 : 0);
        }
    }
}

// A stretch of one to one between 24 and 32 bits copies the same way.
TEST(RasterStretch, OneToOneBetweenTrueColourDepths) {
  for (int from : {24, 32}) {
    int to = from == 24 ? 32 : 24;
    TestSurface src(7, 2, from), dst(7, 2, to);
    for (int x = 0; x < 7; ++x) SetColour(src.s, x, 1, 0x123456u * (x + 1) & 0xFFFFFF);
    StretchBlt(dst.s, 0, 0, 7, 2, src.s, 0, 0, 7, 2, kSrcCopy, StretchMode::kNearest, {}, {}, NoClip());
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.At(x, 1), 0x123456u * (x + 1) & 0xFFFFFF) << from << " at " << x;
  }
}

// The source and destination share pixels 1 and 2. Copying from left to right in place would read
// pixels already overwritten and spread the 1 along the row; the expected 1, 2, 3 needs the source
// values as they were before the copy.
TEST(RasterBlit, OverlappingCopyWithinOneSurface) {
  TestSurface s(4, 1, 32);
  for (int x = 0; x < 4; ++x) SetColour(s.s, x, 0, static_cast<uint32_t>(x + 1));
  BitBlt(s.s, 1, 0, 3, 1, &s.s, 0, 0, kSrcCopy, {}, {}, NoClip());
  EXPECT_EQ(s.At(1, 0), 1u);
  EXPECT_EQ(s.At(2, 0), 2u);
  EXPECT_EQ(s.At(3, 0), 3u);
}

TEST(RasterBlit, PatternBrushTilesFromTheOrigin) {
  TestSurface pattern(2, 1, 32), dst(4, 1, 32);
  SetColour(pattern.s, 0, 0, kRed);
  SetColour(pattern.s, 1, 0, kBlue);
  Pattern p;
  p.bitmap = &pattern.s;
  // Destination column x takes pattern column x - 1, wrapped to the pattern's width of 2. Column 0
  // gives -1, which must wrap to 1, the blue pixel, rather than stay negative.
  p.originX = 1;
  FillRect(dst.s, RECT{0, 0, 4, 1}, p, NoClip());
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
}

// Each destination pixel covers two source pixels. The nearest mode is expected to take the second
// of the first pair, 0x0000FF. Averaging that pair gives a blue of 255 / 2 = 127.5, rounded up to
// 0x80; the second pair is red twice and stays red.
TEST(RasterStretch, NearestAndAveragedShrink) {
  TestSurface src(4, 1, 32), dst(2, 1, 32);
  SetColour(src.s, 0, 0, 0x000000);
  SetColour(src.s, 1, 0, 0x0000FF);
  SetColour(src.s, 2, 0, 0xFF0000);
  SetColour(src.s, 3, 0, 0xFF0000);
  StretchBlt(dst.s, 0, 0, 2, 1, src.s, 0, 0, 4, 1, kSrcCopy, StretchMode::kNearest, {}, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 0), 0xFF0000u);
  StretchBlt(dst.s, 0, 0, 2, 1, src.s, 0, 0, 4, 1, kSrcCopy, StretchMode::kAverage, {}, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), 0x000080u);
  EXPECT_EQ(dst.At(1, 0), 0xFF0000u);
}

// Enlarging by two repeats each source pixel twice. Even in the averaging mode the edge between
// red and blue stays hard, with no mixed pixel at columns 1 and 2.
TEST(RasterStretch, EnlargesAndMirrors) {
  TestSurface src(2, 1, 32), dst(4, 1, 32);
  SetColour(src.s, 0, 0, kRed);
  SetColour(src.s, 1, 0, kBlue);
  StretchBlt(dst.s, 0, 0, 4, 1, src.s, 0, 0, 2, 1, kSrcCopy, StretchMode::kAverage, {}, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  // Negative destination width: mirrored into the pixels 3 down to 0.
  StretchBlt(dst.s, 3, 0, -4, 1, src.s, 0, 0, 2, 1, kSrcCopy, StretchMode::kNearest, {}, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), kRed);
}

// Averaging must not produce greys from a one-bit source. The single set bit covers the top left 2
// by 2 block in dstBack, and its right neighbour starts at column 2 in dstText.
TEST(RasterStretch, MonochromeMaskStaysSharp) {
  TestSurface mask(2, 2, 1), dst(4, 4, 32);
  WriteNative(mask.s, 0, 0, 1);
  MonoColours colours;
  colours.dstText = kBlack;
  colours.dstBack = kWhite;
  StretchBlt(dst.s, 0, 0, 4, 4, mask.s, 0, 0, 2, 2, kSrcCopy, StretchMode::kAverage, colours, {}, NoClip());
  EXPECT_EQ(dst.At(1, 1), kWhite);
  EXPECT_EQ(dst.At(2, 1), kBlack);
}

// Alpha 0 keeps the destination and 255 replaces it. At 128 the red is 255 * 128 / 255 = 0x80 and
// the blue that remains is 255 * 127 / 255 = 0x7F.
TEST(RasterAlpha, ConstantAlpha) {
  TestSurface src(1, 1, 32), dst(1, 1, 32);
  src.Fill(0xFF0000);
  const struct {
    uint8_t alpha;
    uint32_t expected;
  } cases[] = {{0, 0x0000FF}, {255, 0xFF0000}, {128, 0x80007F}};
  for (const auto& c : cases) {
    dst.Fill(0x0000FF);
    AlphaBlend(dst.s, 0, 0, 1, 1, src.s, 0, 0, 1, 1, c.alpha, false, {}, NoClip());
    EXPECT_EQ(dst.At(0, 0), c.expected) << int(c.alpha);
  }
}

TEST(RasterAlpha, PremultipliedSourceAlpha) {
  TestSurface src(1, 1, 32), dst(1, 1, 32);
  // Half-transparent red, premultiplied: 0x80 of red with alpha 0x80.
  src.bytes[0] = 0;
  src.bytes[1] = 0;
  // The bytes of a 32-bit pixel run blue, green, red, alpha, so index 2 is the red.
  src.bytes[2] = 0x80;
  src.bytes[3] = 0x80;
  dst.Fill(0x0000FF);
  // A premultiplied source is added as it stands, and only the destination is scaled by 255 - 0x80
  // = 127, which leaves 0x7F of blue. Multiplying the red by its alpha again would give about
  // 0x40.
  AlphaBlend(dst.s, 0, 0, 1, 1, src.s, 0, 0, 1, 1, 255, true, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), 0x80007Fu);
  // The constant alpha scales the picture's own.
  dst.Fill(0x0000FF);
  AlphaBlend(dst.s, 0, 0, 1, 1, src.s, 0, 0, 1, 1, 0, true, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
}

TEST(RasterTransparent, KeyColourIsLeftOut) {
  TestSurface src(2, 1, 32), dst(2, 1, 32);
  SetColour(src.s, 0, 0, 0xFF00FF);
  SetColour(src.s, 1, 0, kGreen);
  dst.Fill(kWhite);
  TransparentCopy(dst.s, 0, 0, 2, 1, src.s, 0, 0, 2, 1, 0xFF00FF, {}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kWhite);
  EXPECT_EQ(dst.At(1, 0), kGreen);
}

// The ramp is worked out from the vertices, not from the visible part. Pixel 0 is 4 of 8 steps
// along, and half of 0xFF00 is 0x7F80, whose high byte is 0x7F.
TEST(RasterGradient, RampSpansTheVerticesOutsideTheClip) {
  TestSurface dst(4, 4, 32);
  Colour16 black{}, white{0xFF00, 0xFF00, 0xFF00};
  // Horizontal from x = -4 to 4: pixel 0 lies half way.
  GradientRect(dst.s, -4, 0, black, 4, 4, white, false, NoClip());
  EXPECT_EQ(dst.At(0, 0), 0x7F7F7Fu);
  // Pixel 3 is 7 of 8 steps along; the multiplication by 0x010101 repeats the resulting byte in
  // all three channels.
  EXPECT_EQ(dst.At(3, 3), (0xFF00u * 7 / 8 >> 8) * 0x010101u);
  GradientRect(dst.s, 0, 0, black, 4, 4, white, true, RECT{0, 2, 4, 4});
  EXPECT_EQ(dst.At(0, 2), 0x7F7F7Fu);
  // Drawn without the clip, the vertical ramp would have made row 0 black, so the old grey proves
  // that the clip held.
  EXPECT_EQ(dst.At(0, 0), 0x7F7F7Fu);  // outside the clip: the earlier fill
}

TEST(RasterLine, LeavesOutTheLastPointAndClips) {
  TestSurface dst(5, 3, 32);
  // The end point at column 4 is not drawn, and the clip removes column 0, which leaves columns 1
  // to 3.
  DrawLine(dst.s, 0, 1, 4, 1, kRed, 1, false, Rop2::kCopyPen, RECT{1, 0, 5, 3});
  EXPECT_EQ(dst.At(0, 1), 0u);
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(3, 1), kRed);
  EXPECT_EQ(dst.At(4, 1), 0u);
  // The diagonal crosses the red line at 1,1, where the two colours are combined, and meets
  // untouched zeros at 2,2, where the exclusive or leaves plain blue.
  DrawLine(dst.s, 0, 0, 3, 3, kBlue, 1, false, Rop2::kXorPen, NoClip());
  EXPECT_EQ(dst.At(1, 1), kRed ^ kBlue);
  EXPECT_EQ(dst.At(2, 2), kBlue);
}

// Pixel 1,0 is skipped by the dotted pattern and 1,1 lies inside the frame, so both stay white.
// Because pixels are inverted, drawing the same rectangle again removes it.
TEST(RasterFocus, InvertsEveryOtherPixelTwiceRestores) {
  TestSurface dst(4, 4, 32);
  dst.Fill(kWhite);
  DrawFocusRect(dst.s, RECT{0, 0, 4, 4}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kBlack);
  EXPECT_EQ(dst.At(1, 0), kWhite);
  EXPECT_EQ(dst.At(1, 1), kWhite);
  DrawFocusRect(dst.s, RECT{0, 0, 4, 4}, NoClip());
  EXPECT_EQ(dst.At(0, 0), kWhite);
}

}  // namespace
