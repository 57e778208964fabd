// The program's pictures: each compiled in, decodable, and its 192-dpi size twice its 96-dpi size.
#include <gtest/gtest.h>

#include "ImageDecoder.h"
#include "Module.h"
#include "Resource.h"

namespace {

// Looks the picture up by number among the running executable's "PNG" resources. A missing
// resource and undecodable data both give false, so a caller's ASSERT_TRUE covers either case.
bool Decode(int id, imaging::DecodedImage& out) {
  HMODULE program = GetModuleHandle(nullptr);
  HRSRC found = FindResource(program, MAKEINTRESOURCE(id), u"PNG");
  if (!found) return false;
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(program, found)));
  return data && imaging::DecodeImage(data, SizeofResource(program, found), out);
}

// Pixels are four bytes each, stored row by row, with alpha in the fourth byte. Nothing checks x
// and y, so they must lie inside the image.
uint8_t Alpha(const imaging::DecodedImage& image, int x, int y) { return image.pixels[(y * image.width + x) * 4 + 3]; }

TEST(ProgramImages, EachPairIsTheSamePictureAtTwiceTheSize) {
  const struct {
    int small, large, width, height;
  } pairs[] = {
      {248, 298, 16, 16}, {255, 280, 16, 16}, {250, 272, 32, 32}, {252, 271, 16, 16}, {251, 269, 16, 16},
      {326, 327, 16, 16}, {324, 325, 16, 16}, {349, 350, 40, 36}, {343, 344, 32, 32}, {261, 282, 24, 24},
      {262, 283, 24, 24},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.small);
    imaging::DecodedImage small, large;
    // ASSERT rather than EXPECT: without a decoded picture the size checks below would have
    // nothing to compare.
    ASSERT_TRUE(Decode(pair.small, small));
    ASSERT_TRUE(Decode(pair.large, large));
    EXPECT_EQ(small.width, pair.width);
    EXPECT_EQ(small.height, pair.height);
    EXPECT_EQ(large.width, 2 * pair.width);
    EXPECT_EQ(large.height, 2 * pair.height);
  }
}

// The reader's overlay lies over the page: clear corners, a see-through plate, opaque white arrows.
TEST(ProgramImages, TheReadersOverlayLetsThePageShowThrough) {
  for (int id : {343, 344}) {
    SCOPED_TRACE(id);
    imaging::DecodedImage image;
    ASSERT_TRUE(Decode(id, image));
    // The points below are given on a 32-unit grid and scaled by s. Picture 344, 64 pixels wide,
    // gives s = 2, so the plate is sampled at (32, 6) and the arrow at (16, 16).
    int s = image.width / 32;
    EXPECT_EQ(Alpha(image, 0, 0), 0);
    EXPECT_EQ(Alpha(image, image.width - 1, image.height - 1), 0);
    uint8_t plate = Alpha(image, 16 * s, 3 * s);
    EXPECT_GT(plate, 100);
    EXPECT_LT(plate, 200);
    const uint8_t* arrow = &image.pixels[(8 * s * image.width + 8 * s) * 4];
    EXPECT_EQ(arrow[3], 255);
    EXPECT_EQ(arrow[0], 255);
  }
}

}  // namespace
