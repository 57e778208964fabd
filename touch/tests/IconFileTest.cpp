/*
 * Builds small .ico files in memory and checks what the icon reader and the icon drawing make of
 * them. Image produces a picture with a known pattern, File wraps such pictures in a directory
 * whose count and offsets can be bent, and Read hands the bytes to the decoder with a white fill
 * for masked pixels. The last test goes through a file on disk and a bitmap, because drawing takes
 * a path.
 */
#include "IconFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ScreenDriver.h"

namespace {

// These are 0xRRGGBB, as the decoded pixels are. RGB() puts red in the low byte, so the two forms
// cannot be mixed: kRed equals RGB(0, 0, 255).
const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// An entry's image: the top row red, the rest blue; the right half of the bottom row masked.
std::string Image(int w, int h, int bits) {
  std::string s;
  Put32(s, 40);
  Put32(s, w);
  // The header's height counts the colour rows and the mask rows together, so 16 px is recorded as
  // 32.
  Put32(s, 2 * h);
  Put16(s, 1);
  Put16(s, bits);
  s.append(24, '\0');
  if (bits <= 8) {
    int entries = 1 << bits;
    for (int i = 0; i < entries; ++i) {
      uint32_t c = i == 1 ? kRed : kBlue;
      s += char(c & 0xFF);
      s += char((c >> 8) & 0xFF);
      s += char(c >> 16);
      s += '\0';
    }
  }
  // Rows are padded to 4 bytes. At 16 px wide, 1 bit takes 2 bytes and becomes 4, 24 bits take 48
  // and stay so, and the mask row is 4.
  int colourRow = ((bits * w + 7) / 8 + 3) & ~3, maskRow = ((w + 7) / 8 + 3) & ~3;
  for (int r = 0; r < h; ++r) {
    // Rows are stored bottom first, so the last one written is the top of the picture.
    bool top = r == h - 1;
    std::string row(colourRow, '\0');
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        case 1:
          if (top) row[x / 8] |= char(0x80 >> (x % 8));
          break;
        case 4:
          row[x / 2] |= char((top ? 1 : 0) << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[x] = top ? 1 : 0;
          break;
        case 16: {
          unsigned v = top ? (31 << 10) : 31;
          row[2 * x] = char(v & 0xFF);
          row[2 * x + 1] = char(v >> 8);
          break;
        }
        // Bit count 2 also lands here, with n = 0: at 16 px the writes hit bytes 0 to 2 of a
        // 4-byte row. The pattern does not matter there, since the depth is to be refused.
        default: {
          uint32_t c = top ? kRed : kBlue;
          int n = bits / 8;
          row[n * x] = char(c & 0xFF);
          row[n * x + 1] = char((c >> 8) & 0xFF);
          row[n * x + 2] = char(c >> 16);
        }
      }
    }
    s += row;
  }
  for (int r = 0; r < h; ++r) {
    std::string row(maskRow, '\0');
    if (r == 0)
      for (int x = w / 2; x < w; ++x) row[x / 8] |= char(0x80 >> (x % 8));
    s += row;
  }
  return s;
}

struct Entry {
  int width, height, bits;
  std::string data;
  long sizeDelta = 0;    // added to the recorded size
  long offsetDelta = 0;  // added to the recorded offset
};

std::string File(const std::vector<Entry>& entries, unsigned type = 1, int count = -1) {
  std::string s;
  Put16(s, 0);
  Put16(s, type);
  Put16(s, count < 0 ? entries.size() : count);
  // Image data starts after the 6-byte header and the 16-byte entries: at 22 for one entry, at 38
  // for two. A false count does not shift it.
  size_t offset = 6 + 16 * entries.size();
  for (const Entry& e : entries) {
    s += char(e.width);
    s += char(e.height);
    s += '\0';
    s += '\0';
    Put16(s, 1);
    Put16(s, e.bits);
    Put32(s, e.data.size() + e.sizeDelta);
    Put32(s, offset + e.offsetDelta);
    offset += e.data.size();
  }
  for (const Entry& e : entries) s += e.data;
  return s;
}

bool Read(const std::string& file, IconPicture* picture) {
  return ReadIconBytes(reinterpret_cast<const BYTE*>(file.data()), file.size(), RGB(255, 255, 255), picture);
}

TEST(IconFile, EveryDepthDecodesUprightWithTheMaskInTheFill) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    IconPicture picture;
    ASSERT_TRUE(Read(File({{16, 16, bits, Image(16, 16, bits)}}), &picture));
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 16);
    EXPECT_EQ(picture.pixels[0], kRed);
    EXPECT_EQ(picture.pixels[16 + 3], kBlue);
    EXPECT_EQ(picture.pixels[15 * 16 + 3], kBlue);
    EXPECT_EQ(picture.pixels[15 * 16 + 12], kWhite);
    EXPECT_EQ(picture.maskedBottomRows, 0);
  }
}

TEST(IconFile, BadFilesAndUnusableEntriesAreRefused) {
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(200, 'x');
  // These are 1128 bytes: 40 header, 1024 colour, 64 mask. Cut to 1000, they leave 1000 - 40 -
  // 1024 - 64 = -128 for a colour table. With offsetDelta 100 the data would end at 122 + 1128 =
  // 1250 in a file of 1150 bytes.
  std::string good = Image(16, 16, 32);
  const struct {
    const char* name;
    std::string file;
    bool ok;
    int width;
  } cases[] = {
      {"type other than 1", File({{16, 16, 32, good}}, 2), false, 0},
      {"no entries", File({}, 1, 0), false, 0},
      {"entry count beyond the file", File({{16, 16, 32, good}}, 1, 60000), true, 16},
      {"oversized image", File({{16, 16, 32, good + std::string(32001 - good.size(), '\0')}}), false, 0},
      {"32000 bytes is the limit", File({{16, 16, 32, good + std::string(32000 - good.size(), '\0')}}), true, 16},
      {"sizes leave a negative table", File({{16, 16, 32, good.substr(0, 1000)}}), false, 0},
      {"data past the end", File({{16, 16, 32, good, 0, 100}}), false, 0},
      {"truncated header", File({{16, 16, 32, good}}).substr(0, 4), false, 0},
      {"bit count 2", File({{16, 16, 2, Image(16, 16, 2)}}), false, 0},
      {"16 px and a 256 px PNG: the 16 draws", File({{0, 0, 32, png}, {16, 16, 32, good}}), true, 16},
      {"PNG only", File({{0, 0, 32, png}}), false, 0},
      {"PNG data in a sized entry", File({{16, 16, 32, png}}), false, 0},
      {"smallest width wins", File({{32, 32, 32, Image(32, 32, 32)}, {16, 16, 8, Image(16, 16, 8)}}), true, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IconPicture picture;
    EXPECT_EQ(Read(c.file, &picture), c.ok);
    if (c.ok) EXPECT_EQ(picture.width, c.width);
  }
}

TEST(IconFile, DrawnIntoItsRectangleLeavingTheMaskedPixels) {
  ScreenDriver driver(240, 320, 96);
  std::string file = File({{16, 16, 32, Image(16, 16, 32)}});
  std::string path = ::testing::TempDir() + "icon.ico";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  std::u16string widePath(path.begin(), path.end());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 40, 40};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  // One line (s = 1) lower than the rectangle's top.
  EXPECT_NE(DrawIconFile(dc, widePath.c_str(), 10, 10, 26, 26), 0);
  EXPECT_EQ(GetPixel(dc, 10, 11), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 12, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 12, 26), RGB(0, 0, 255));
  // The 16 rows occupy y 11 to 26, so this is the bottom row at column 14, in its masked right
  // half, and the green stays.
  EXPECT_EQ(GetPixel(dc, 24, 26), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 9, 20), RGB(0, 255, 0));
  EXPECT_EQ(DrawIconFile(dc, u"/nonexistent/icon.ico", 10, 10, 26, 26), 0);
  // A bitmap cannot be deleted while it is selected into a device context.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(green);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
