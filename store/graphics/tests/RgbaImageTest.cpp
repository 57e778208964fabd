#include "RgbaImage.h"

#include <vector>

#include "ColourEffects.h"
#include "GraphicsTestSupport.h"
#include "ScreenScale.h"

namespace {

std::vector<BYTE> Targa(int type, int width, int height, int depth, int descriptor, std::vector<BYTE> pixels,
                        int mapType = 0) {
  std::vector<BYTE> t = {0, static_cast<BYTE>(mapType), static_cast<BYTE>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         static_cast<BYTE>(width), static_cast<BYTE>(width >> 8), static_cast<BYTE>(height),
                         static_cast<BYTE>(height >> 8), static_cast<BYTE>(depth), static_cast<BYTE>(descriptor)};
  t.insert(t.end(), pixels.begin(), pixels.end());
  return t;
}

HRESULT Load(RgbaImage& image, const std::vector<BYTE>& t) {
  return LoadTargaResource(image, t.data(), static_cast<DWORD>(t.size()));
}

TEST(RgbaImage, MixColor) {
  EXPECT_EQ(MixColor(0x00FFFFFF, 0, 128), 0x00808080u);
  const COLORREF colours[] = {0, 0x00FFFFFF, RGB(12, 200, 99), RGB(255, 1, 128)};
  for (COLORREF x : colours)
    for (COLORREF y : colours) {
      EXPECT_EQ(MixColor(x, y, 255), x);
      EXPECT_EQ(MixColor(x, y, 0), y);
    }
  TRIVERTEX v{};
  SetVertex(v, 3, 4, RGB(1, 2, 255));
  EXPECT_EQ(v.Red, 0x100);
  EXPECT_EQ(v.Blue, 0xFF00);
  EXPECT_EQ(v.Alpha, 0);
}

TEST(RgbaImage, TargaHeadersAndRowOrder) {
  RgbaImage image;
  // Refused: a colour map, or image types other than 2 and 10.
  EXPECT_EQ(Load(image, Targa(2, 1, 1, 24, 0, {1, 2, 3}, 1)), E_FAIL);
  for (int type : {1, 3, 9, 11}) EXPECT_EQ(Load(image, Targa(type, 1, 1, 24, 0, {1, 2, 3})), E_FAIL) << type;
  EXPECT_FALSE(IsImageLoaded(image));
  // 24-bit: alpha 255; descriptor 0x28 keeps the stored order, 0x08 reverses it.
  std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6};  // stored row 0, then row 1
  ASSERT_EQ(Load(image, Targa(2, 1, 2, 24, 0x28, rows)), S_OK);
  EXPECT_EQ(image.blue[0], 1);
  EXPECT_EQ(image.red[1], 6);
  EXPECT_EQ(image.alpha[0], 255);
  ASSERT_EQ(Load(image, Targa(2, 1, 2, 24, 0x08, rows)), S_OK);
  EXPECT_EQ(image.blue[0], 4);
  // 32-bit run-length: a run and a raw packet.
  ASSERT_EQ(Load(image, Targa(10, 3, 1, 32, 0x28, {0x81, 9, 8, 7, 100, 0x00, 1, 2, 3, 4})), S_OK);
  EXPECT_EQ(image.blue[1], 9);
  EXPECT_EQ(image.alpha[1], 100);
  EXPECT_EQ(image.alpha[2], 4);
}

TEST(RgbaImage, TargaStopsAtTheRowAndTheDataEnd) {
  RgbaImage image;
  // A run of 4 in a row of 3.
  EXPECT_EQ(Load(image, Targa(10, 3, 1, 24, 0x28, {0x83, 1, 2, 3})), E_FAIL);
  EXPECT_FALSE(IsImageLoaded(image));
  // Data shorter than the picture.
  EXPECT_EQ(Load(image, Targa(2, 2, 2, 24, 0x28, {1, 2, 3, 4, 5, 6, 7})), E_FAIL);
  EXPECT_EQ(Load(image, Targa(10, 2, 1, 24, 0x28, {0x01, 1, 2, 3})), E_FAIL);
  // A huge header over a few bytes fails without allocating its planes.
  EXPECT_EQ(Load(image, Targa(10, 0xFFFC, 0xFFFE, 32, 0, {0xFF, 1, 2, 3, 4})), E_FAIL);
  EXPECT_EQ(Load(image, Targa(2, 0xFFFF, 0xFFFF, 24, 0, {1, 2, 3})), E_FAIL);
  std::vector<BYTE> header = Targa(2, 1, 1, 24, 0, {});
  EXPECT_EQ(LoadTargaResource(image, header.data(), 10), E_FAIL);
  EXPECT_EQ(LoadTargaResource(image, nullptr, 0), E_FAIL);
}

TEST(RgbaImage, AlphaDrawingAndTiling) {
  RgbaImage image;
  // Pixels: alpha 0, 255, 128 (all the colour 200, 100, 50).
  ASSERT_EQ(Load(image, Targa(2, 3, 1, 32, 0x28, {50, 100, 200, 0, 50, 100, 200, 255, 50, 100, 200, 128})), S_OK);
  Canvas c(6, 1, RGB(0, 0, 0));
  c.Set(0, 0, RGB(7, 7, 7));
  EXPECT_EQ(DrawImage(image, c.dc, 0, 0, -1, -1), 1);
  EXPECT_EQ(c.At(0, 0), RGB(7, 7, 7));
  EXPECT_EQ(c.At(1, 0), RGB(200, 100, 50));
  auto half = [](int v) { int m = v * 128 + 128; return (m + (m >> 8)) >> 8; };
  EXPECT_EQ(c.At(2, 0), RGB(half(200), half(100), half(50)));
  // Twice the width: drawn twice side by side.
  Canvas tiled(6, 1, RGB(0, 0, 0));
  EXPECT_EQ(DrawImage(image, tiled.dc, 0, 0, 6, 1), 1);
  EXPECT_EQ(tiled.At(4, 0), RGB(200, 100, 50));
  EXPECT_EQ(tiled.At(5, 0), c.At(2, 0));
  FreeImage(image);
  EXPECT_EQ(DrawImage(image, c.dc, 0, 0, -1, -1), 0);
}

class ImagingTest : public ::testing::Test {
 protected:
  void TearDown() override { StopImaging(); }
};

TEST_F(ImagingTest, PngFirstThenTarga) {
  RgbaImage image;
  HINSTANCE program = reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr));
  // Without imaging: the TARGA resource of the same id.
  ASSERT_EQ(LoadImageResource(image, program, 300), S_OK);
  EXPECT_EQ(image.green[0], 255);
  EXPECT_EQ(image.red[0], 0);
  // A second start keeps the factory it holds.
  StartImaging();
  StartImaging();
  ASSERT_EQ(LoadImageResource(image, program, 300), S_OK);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.red[0], 255);
  EXPECT_EQ(image.alpha[1], 128);
  // A PNG that cannot be decoded does not fall back to the TARGA.
  EXPECT_EQ(LoadImageResource(image, program, 301), E_FAIL);
  EXPECT_FALSE(IsImageLoaded(image));
  EXPECT_EQ(LoadImageResource(image, program, 302), S_OK);
  EXPECT_EQ(LoadImageResource(image, program, 999), E_FAIL);
}

TEST(ColourEffects, SpotlightBeforeScalingStartsAndAtItsCentre) {
  // The scale is fixed once per process: only a process where no earlier test fixed it shows the case.
  if (ScaleY(1, 0) != 0) GTEST_SKIP() << "the screen scale was fixed by an earlier test of this process";
  Canvas c(3, 1, RGB(0, 0, 0));
  RECT r{0, 0, 3, 1};
  // The scale is still 0 here: the distance is divided by at least 1.
  SpotlightRect(c.dc, r, 1, 0, RGB(255, 255, 255));
  auto mix = [](int w) { int v = 255 * w + 128; return (v + (v >> 8)) >> 8; };
  EXPECT_EQ(GetRValue(c.At(1, 0)), mix(53));
  EXPECT_EQ(GetRValue(c.At(0, 0)), mix(52));  // |80 - 1| x 2/3
  ShadeRect(c.dc, 0, 0, 1, 1, RGB(0, 0, 255), 255);
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
}

TEST(ColourEffects, GlowCornerOf16x16) {
  const COLORREF screen = RGB(0, 0, 0), outline = RGB(0, 0, 200), body = RGB(240, 240, 240);
  Canvas c(16, 16, screen);
  RECT r{0, 0, 16, 16};
  GlowRect(c.dc, r, outline, body, FALSE);
  const char* table[7][7] = {
      {"-", "-", "-", "1", "1", "2", "15"},     {"-", "2", "4", "7", "9", "12", "40"},
      {"-", "7", "14", "21", "28", "36", "80"}, {"-", "21", "43", "64", "86", "108", "180"},
      {"-", "27", "54", "81", "108", "135", "O"}, {"7", "32", "72", "95", "180", "O", "D"},
      {"15", "40", "80", "180", "O", "D", "B"}};
  const COLORREF dark = MixColor(outline, RGB(0, 0, 0), 140);
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col) {
      std::string cell = table[row][col];
      COLORREF expected = cell == "-" ? screen : cell == "O" ? outline : cell == "D" ? dark : cell == "B" ? body
                                                                                  : MixColor(body, screen, std::stoi(cell));
      EXPECT_EQ(c.At(col, row), expected) << row << "," << col;
      EXPECT_EQ(c.At(15 - col, 15 - row), expected) << "mirrored " << row << "," << col;
    }
}

TEST(ColourEffects, SmallGlowStaysInsideItsRectangle) {
  Canvas c(12, 12, RGB(1, 2, 3));
  RECT r{2, 2, 10, 10};
  GlowRect(c.dc, r, RGB(0, 0, 200), RGB(240, 240, 240), TRUE);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 2 || x >= 10 || y < 2 || y >= 10) EXPECT_EQ(c.At(x, y), RGB(1, 2, 3)) << x << "," << y;
}

}  // namespace
