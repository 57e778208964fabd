/*
 * Exercises CDIBSectionCE by passing pictures through files in a scratch folder: a Canvas or a
 * hand-built header supplies the pixels, Save writes them, and the raw bytes or a second Load are
 * then checked. The same file is addressed in two forms, Phone for the class and Linux for the
 * standard library. A canvas bitmap is taken out of its DC before SetBitmap and selected again
 * afterwards, so that the Canvas destructor finds it as it expects.
 */
#include "DIBSectionCE.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "GraphicsTestSupport.h"

namespace {

std::vector<BYTE> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& p, const std::vector<BYTE>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  // Lowest byte first, as BMP files store their numbers. The cast keeps a top byte of 0x80 or more
  // out of the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

class DIBSectionTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

TEST_F(DIBSectionTest, ColourEntries) {
  // Pairs of bit count and expected entries: 2 to the power of the bit count up to 8 bits, and 0
  // above, where pixels hold their colours themselves.
  const int expected[][2] = {{1, 2}, {2, 4}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
  for (const auto& e : expected) EXPECT_EQ(NumColorEntries(e[0]), e[1]) << e[0];
}

TEST_F(DIBSectionTest, SavesAndLoadsA24BitPicture) {
  Canvas c(3, 2, RGB(10, 20, 30));
  c.Set(2, 1, RGB(200, 100, 50));
  CDIBSectionCE dib;
  SelectObject(c.dc, c.old);  // the bitmap is read through a DC of its own
  ASSERT_TRUE(dib.SetBitmap(c.bitmap));
  c.old = SelectObject(c.dc, c.bitmap);
  EXPECT_EQ(dib.GetBitCount(), 32);
  ASSERT_TRUE(dib.Save(folder.Phone("a.bmp").c_str()));
  std::vector<BYTE> file = ReadAll(folder.Linux("a.bmp"));
  EXPECT_EQ(U32(file, 10), 58u);  // header, no colour table, 4 zero bytes
  EXPECT_EQ(U32(file, 54), 0u);
  // The section has 32 bits but the file 24: a row of 3 pixels takes 9 bytes, padded to 12, and
  // two rows make 24.
  EXPECT_EQ(file.size(), 58u + 3 * 4 * 2);
  CDIBSectionCE back;
  ASSERT_TRUE(back.Load(folder.Phone("a.bmp").c_str()));
  EXPECT_EQ(back.GetWidth(), 3);
  EXPECT_EQ(back.GetHeight(), 2);
  Canvas target(3, 2);
  CDC* dc = CDC::FromHandle(target.dc);
  ASSERT_TRUE(back.Draw(dc, 0, 0));
  EXPECT_EQ(target.At(2, 1), RGB(200, 100, 50));
  EXPECT_EQ(target.At(0, 0), RGB(10, 20, 30));
}

TEST_F(DIBSectionTest, EightBitPictureKeepsItsColourTable) {
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  *h = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  table[1] = {255, 0, 0, 0};  // blue
  table[2] = {0, 255, 0, 0};  // green
  // One row of two pixel indices, padded to the 4 bytes that a DIB row is aligned to.
  const BYTE pixels[4] = {1, 2, 0, 0};
  CDIBSectionCE dib;
  ASSERT_TRUE(dib.CreateFromBits(reinterpret_cast<BITMAPINFO*>(info.data()), pixels, sizeof(pixels)));
  ASSERT_TRUE(dib.Save(folder.Phone("p.bmp").c_str()));
  std::vector<BYTE> file = ReadAll(folder.Linux("p.bmp"));
  // 14 + 40 bytes of headers, 256 x 4 of colour table and the 4 zero bytes: 1082.
  EXPECT_EQ(U32(file, 10), 1082u);
  CDIBSectionCE back;
  ASSERT_TRUE(back.Load(folder.Phone("p.bmp").c_str()));
  CDC* memory = back.GetMemoryDC(nullptr, FALSE);
  ASSERT_NE(memory, nullptr);
  RGBQUAD colours[4] = {};
  EXPECT_EQ(GetDibColorTable(*memory, 0, 4, colours), 4u);
  EXPECT_EQ(colours[1].rgbBlue, 255);
  EXPECT_EQ(colours[2].rgbGreen, 255);
  EXPECT_EQ(memory->GetPixel(0, 0), RGB(0, 0, 255));
  back.ReleaseMemoryDC();
}

// Only a uniform picture counts as blank; one whose blue channel is constant is not.
TEST_F(DIBSectionTest, OnlyAUniformPictureIsBlank) {
  CDIBSectionCE dib;
  Canvas white(4, 4, RGB(255, 255, 255));
  SelectObject(white.dc, white.old);
  ASSERT_TRUE(dib.SetBitmap(white.bitmap));
  white.old = SelectObject(white.dc, white.bitmap);
  EXPECT_FALSE(dib.Save(folder.Phone("white.bmp").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("white.bmp")));
  Canvas blue(4, 4, RGB(0, 0, 255));
  // One pixel differs in red alone, so blue stays 255 throughout and the picture is still not
  // uniform.
  blue.Set(3, 3, RGB(90, 0, 255));
  SelectObject(blue.dc, blue.old);
  ASSERT_TRUE(dib.SetBitmap(blue.bitmap));
  blue.old = SelectObject(blue.dc, blue.bitmap);
  EXPECT_TRUE(dib.Save(folder.Phone("blue.bmp").c_str()));
  EXPECT_TRUE(std::filesystem::exists(folder.Linux("blue.bmp")));
}

TEST_F(DIBSectionTest, BrokenFilesFailToLoad) {
  Canvas c(3, 2, RGB(10, 20, 30));
  // Without one differing pixel the picture would be uniform, and Save would refuse it.
  c.Set(0, 0, RGB(1, 1, 1));
  SelectObject(c.dc, c.old);
  CDIBSectionCE dib;
  ASSERT_TRUE(dib.SetBitmap(c.bitmap));
  c.old = SelectObject(c.dc, c.bitmap);
  ASSERT_TRUE(dib.Save(folder.Phone("good.bmp").c_str()));
  std::vector<BYTE> good = ReadAll(folder.Linux("good.bmp"));
  // A case overwrites bytes of the good file at one offset or cuts the file short. The offsets are
  // those of the BMP headers: 10 pixel offset, 14 header size, 18 width, 28 bit count, 30
  // compression.
  struct Case {
    const char* name;
    size_t at;
    std::vector<BYTE> bytes;
    size_t cut;  // 0: keep the length
  } cases[] = {
      {"not BM", 0, {'X', 'M'}, 0},
      {"version 4 header", 14, {108, 0, 0, 0}, 0},
      {"pixel offset past the end", 10, {0xFF, 0xFF, 0, 0}, 0},
      {"compressed", 30, {1, 0, 0, 0}, 0},
      {"unknown depth", 28, {7, 0}, 0},
      {"absurd size", 18, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"pixels cut short", 0, {}, good.size() - 5},
      {"header cut short", 0, {}, 30},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(c.at));
    if (c.cut) bytes.resize(c.cut);
    WriteAll(folder.Linux("bad.bmp"), bytes);
    CDIBSectionCE bad;
    EXPECT_FALSE(bad.Load(folder.Phone("bad.bmp").c_str())) << c.name;
    EXPECT_EQ(bad.GetSafeHandle(), nullptr) << c.name;
  }
  // A top-down picture counts its rows by their number.
  std::vector<BYTE> topDown = good;
  // Offset 22 holds the height; a negative one means that the top row is stored first.
  int32_t negative = -2;
  std::memcpy(&topDown[22], &negative, 4);
  WriteAll(folder.Linux("top.bmp"), topDown);
  CDIBSectionCE top;
  ASSERT_TRUE(top.Load(folder.Phone("top.bmp").c_str()));
  EXPECT_EQ(top.GetHeight(), 2);
}

}  // namespace
