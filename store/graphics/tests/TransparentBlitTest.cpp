#include "TransparentBlit.h"

#include "GraphicsTestSupport.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

TEST(DrawTransparent, KeyColourIsLeftOut) {
  Canvas src(2, 2, RGB(10, 200, 30)), dst(4, 4, RGB(50, 50, 50));
  src.Set(0, 0, kKey);
  EXPECT_EQ(DrawTransparent(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, kKey), 1);
  EXPECT_EQ(dst.At(0, 0), RGB(50, 50, 50));
  EXPECT_EQ(dst.At(1, 0), RGB(10, 200, 30));
  EXPECT_EQ(dst.At(1, 1), RGB(10, 200, 30));
  EXPECT_EQ(dst.At(2, 2), RGB(50, 50, 50));
  // Stretched, without a key pixel: an ordinary stretched copy.
  Canvas plain(2, 2, RGB(1, 2, 3));
  EXPECT_EQ(DrawTransparent(dst.dc, 0, 0, 4, 4, plain.dc, 0, 0, 2, 2, kKey), 1);
  EXPECT_EQ(dst.At(3, 3), RGB(1, 2, 3));
  // Only the key colour: nothing changes.
  Canvas key(2, 2, kKey);
  EXPECT_EQ(DrawTransparent(dst.dc, 0, 0, 4, 4, key.dc, 0, 0, 2, 2, kKey), 1);
  EXPECT_EQ(dst.At(0, 0), RGB(1, 2, 3));
}

TEST(DrawTransparent, EmptySizesDrawNothing) {
  Canvas src(2, 2, RGB(9, 9, 9)), dst(2, 2, RGB(0, 0, 0));
  const int sizes[][4] = {{0, 2, 2, 2}, {2, -1, 2, 2}, {2, 2, 0, 2}, {2, 2, 2, -3}};
  for (const auto& s : sizes) {
    EXPECT_EQ(DrawTransparent(dst.dc, 0, 0, s[0], s[1], src.dc, 0, 0, s[2], s[3], kKey), 0);
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  }
}

// Shrinking: the picture is taken by the nearest pixel like its mask, so a punched-out pixel never darkens an
// opaque one.
TEST(DrawTransparent, ShrunkPictureHasNoDarkFringe) {
  Canvas src(4, 1, RGB(255, 255, 255)), dst(2, 1, RGB(0, 0, 255));
  src.Set(0, 0, kKey);
  EXPECT_EQ(DrawTransparent(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, kKey), 1);
  EXPECT_EQ(dst.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dst.At(1, 0), RGB(255, 255, 255));
}

}  // namespace
