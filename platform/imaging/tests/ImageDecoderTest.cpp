/*
 * Checks the decoders against pictures that the fixtures encode in memory, so no sample files are
 * needed. PNG and BMP must come back exactly, JPEG within a tolerance. Other cases cover the pixel
 * limit, reduced JPEG scales and damaged input, which must leave an empty result.
 */
#include "ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageFixtures.h"

using namespace imaging;
using fixtures::Picture;

namespace {

// Largest channel difference between the decoded picture and the original.
int MaxDifference(const DecodedImage& d, const Picture& p, bool withAlpha) {
  int worst = 0;
  // The loop runs over the bytes of p, so d must hold at least as many: check that decoding
  // succeeded and the size fits first. Byte 3 of each pixel is alpha.
  for (size_t i = 0; i < p.bgra.size(); ++i) {
    if (!withAlpha && i % 4 == 3) continue;
    worst = std::max(worst, std::abs(int(d.pixels[i]) - int(p.bgra[i])));
  }
  return worst;
}

TEST(ImageDecoder, TellsFormatsApartByContent) {
  Picture p = fixtures::Ramp(4, 4, false);
  // The PNG check reads just the first eight bytes, and the temporary vector lives until the call
  // is over.
  EXPECT_EQ(DetectImageFormat(fixtures::EncodePng(p).data(), 100), ImageFormat::kPng);
  auto jpeg = fixtures::EncodeJpeg(p);
  EXPECT_EQ(DetectImageFormat(jpeg.data(), jpeg.size()), ImageFormat::kJpeg);
  auto gif = fixtures::EncodeGif(2, 2, {0, 0xFFFFFF}, {{0, 1, 1, 0}}, -1, false);
  EXPECT_EQ(DetectImageFormat(gif.data(), gif.size()), ImageFormat::kGif);
  auto bmp = fixtures::EncodeBmp24(p);
  EXPECT_EQ(DetectImageFormat(bmp.data(), bmp.size()), ImageFormat::kBmp);
  const uint8_t text[] = "<html>";
  EXPECT_EQ(DetectImageFormat(text, sizeof(text)), ImageFormat::kUnknown);
  DecodedImage out;
  EXPECT_FALSE(DecodeImage(text, sizeof(text), out));
}

TEST(ImageDecoder, PngVariants) {
  struct Case {
    const char* name;
    fixtures::PngOptions options;
    bool alpha;
  } cases[] = {
      {"rgba", {true, false, false, false}, true},
      {"rgb", {false, false, false, false}, false},
      {"interlaced", {true, false, true, false}, true},
  };
  // Neither 17 nor 9 is a multiple of eight, so the interlaced file has incomplete blocks at its
  // edges.
  Picture p = fixtures::Ramp(17, 9, true);
  for (const auto& c : cases) {
    Picture expected = p;
    // A file without alpha decodes as opaque, so the expected alpha becomes 255.
    if (!c.alpha)
      for (size_t i = 3; i < expected.bgra.size(); i += 4) expected.bgra[i] = 255;
    auto bytes = fixtures::EncodePng(expected, c.options);
    DecodedImage out;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out)) << c.name;
    EXPECT_EQ(out.width, 17);
    EXPECT_EQ(out.height, 9);
    EXPECT_EQ(MaxDifference(out, expected, true), 0) << c.name;
  }
}

TEST(ImageDecoder, PngWithPaletteAndTransparency) {
  // Red runs 0, 85, 170, 255 over the four pixels, so each needs its own palette entry, and two of
  // these get an alpha below 255.
  Picture p = fixtures::Ramp(4, 1, false);
  p.At(1, 0)[3] = 0;
  p.At(2, 0)[3] = 100;
  auto bytes = fixtures::EncodePng(p, {true, true, false, false});
  DecodedImage out;
  ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.pixels[4 * 1 + 3], 0);
  EXPECT_EQ(out.pixels[4 * 2 + 3], 100);
  EXPECT_EQ(out.pixels[4 * 3 + 2], p.At(3, 0)[2]);
}

TEST(ImageDecoder, JpegVariants) {
  Picture p = fixtures::Ramp(32, 16, false);
  for (auto [progressive, cmyk] : {std::pair{false, false}, {true, false}, {false, true}}) {
    fixtures::JpegOptions o;
    o.progressive = progressive;
    o.cmyk = cmyk;
    auto bytes = fixtures::EncodeJpeg(p, o);
    DecodedImage out;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out)) << progressive << cmyk;
    EXPECT_EQ(out.width, 32);
    // JPEG is lossy, hence the tolerance. Alpha is compared too, as the decoder writes 255 there.
    // The CMYK file carries an Adobe marker, so it takes the branch that uses the stored values as
    // they are.
    EXPECT_LE(MaxDifference(out, p, true), 24) << progressive << cmyk;
  }
}

TEST(ImageDecoder, LargeJpegIsDecodedAtAReducedScale) {
  // 24 million pixels: decoded at a half in each direction.
  auto bytes = fixtures::EncodeUniformJpeg(6000, 4000, 200, 100, 50);
  DecodedImage out;
  // With the default limit 24,000,000 pixels are too many, while a quarter of them, 6,000,000,
  // fits.
  ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.width, 3000);
  EXPECT_EQ(out.height, 2000);
  // Byte 2 is red and byte 0 is blue.
  EXPECT_NEAR(out.pixels[2], 200, 3);
  EXPECT_NEAR(out.pixels[0], 50, 3);
  // Other formats over the limit are refused, before anything is allocated.
  Picture p = fixtures::Ramp(64, 64, false);
  auto png = fixtures::EncodePng(p);
  // 64 * 63 = 4032 is one row short of the 4096 pixels. The limit itself is accepted, since only a
  // larger count is refused.
  EXPECT_FALSE(DecodeImage(png.data(), png.size(), out, 64 * 63));
  EXPECT_TRUE(DecodeImage(png.data(), png.size(), out, 64 * 64));
}

TEST(ImageDecoder, ProgressiveJpegPastTheMemoryLimitIsRefused) {
  // 400x400 fits 4096 pixels at an eighth; a progressive picture still buffers it whole.
  Picture p = fixtures::Ramp(400, 400, false);
  for (bool progressive : {false, true}) {
    fixtures::JpegOptions o;
    o.progressive = progressive;
    auto bytes = fixtures::EncodeJpeg(p, o);
    DecodedImage out;
    // 160,000 pixels become 40,000, 10,000 and then 2,500 at an eighth, the first count under
    // 4096, so the baseline file gives 50 x 50. The memory allowance is 4096 * 16 = 65,536 bytes,
    // too little for the coefficients of the full progressive picture.
    EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), out, 4096), !progressive) << progressive;
    EXPECT_EQ(out.width, progressive ? 0 : 50);
    // The same bytes pass under the default limit, which shows that the file itself is valid.
    EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), out)) << progressive;
  }
}

TEST(ImageDecoder, GifFirstFrameWithTransparencyAndInterlace) {
  std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  std::vector<uint8_t> first(8 * 8), second(8 * 8, 2);
  // Every third pixel gets index 3, the transparent one, and the others 0 or 1. The second frame
  // is all index 2, so drawing it over the first would break the comparison.
  for (int i = 0; i < 64; ++i) first[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 3 == 0 ? 3 : i % 2);
  // Interlacing changes just the order of rows in the file, so both runs expect the same pixels.
  for (bool interlace : {false, true}) {
    auto bytes = fixtures::EncodeGif(8, 8, palette, {first, second}, 3, interlace);
    DecodedImage out;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out));
    ASSERT_EQ(out.width, 8);
    for (int i = 0; i < 64; ++i) {
      const uint8_t* px = out.pixels.data() + 4 * i;
      if (first[static_cast<size_t>(i)] == 3) {
        EXPECT_EQ(px[3], 0) << i;
      } else {
        uint32_t rgb = palette[first[static_cast<size_t>(i)]];
        EXPECT_EQ(px[2], rgb >> 16) << i;
        EXPECT_EQ(px[1], (rgb >> 8) & 0xFF) << i;
        EXPECT_EQ(px[3], 255);
      }
    }
  }
}

TEST(ImageDecoder, BmpBothRowOrders) {
  // Five pixels take 15 bytes, padded to 16 in the file, so a reader that ignored the padding
  // would shift the later rows.
  Picture p = fixtures::Ramp(5, 3, false);
  for (bool topDown : {false, true}) {
    auto bytes = fixtures::EncodeBmp24(p, topDown);
    DecodedImage out;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), out));
    EXPECT_EQ(MaxDifference(out, p, true), 0);
  }
}

TEST(ImageDecoder, BrokenCopiesAreRefused) {
  Picture p = fixtures::Ramp(40, 30, true);
  std::vector<std::vector<uint8_t>> files = {
      fixtures::EncodePng(p), fixtures::EncodeJpeg(p),
      fixtures::EncodeGif(4, 4, {0, 0xFFFFFF}, {std::vector<uint8_t>(16, 1)}, -1, false), fixtures::EncodeBmp24(p)};
  for (size_t f = 0; f < files.size(); ++f) {
    const auto& whole = files[f];
    // Cut short at several points.
    for (size_t keep : {whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4}) {
      DecodedImage out;
      EXPECT_FALSE(DecodeImage(whole.data(), keep, out)) << "file " << f << " cut at " << keep;
      // DecodeImage must drop rows that were decoded before the data ran out.
      EXPECT_TRUE(out.pixels.empty());
    }
  }
  // A bitmap whose pixel offset lies past its end.
  auto bmp = files[3];
  // Bytes 10 to 13 hold the pixel offset, low byte first. 54 becomes 65535, while the file has 54
  // + 30 * 120 = 3654 bytes.
  bmp[10] = 0xFF;
  bmp[11] = 0xFF;
  DecodedImage out;
  EXPECT_FALSE(DecodeImage(bmp.data(), bmp.size(), out));
}

}  // namespace
