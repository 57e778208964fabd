/*
 * Checks the bitmap loader from file to pixel. Encoded pictures are written to a temporary folder,
 * loaded by path and read back through GDI calls. The folder is made before each test and removed
 * after it.
 */
#include "ImageFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ImageFixtures.h"
#include "WinGdi.h"

namespace {

class ImageFileTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tarvel-images-" + std::to_string(getpid()));
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::u16string phone;
    // The loader gets a UTF-16 path with backslashes: /tmp/a.img becomes \tmp\a.img.
    for (char c : (folder / name).string()) phone.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return phone;
  }
  static COLORREF Pixel(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    // The bitmap must be deselected before the caller can delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }
};

TEST_F(ImageFileTest, EveryFormatUnderAnyNameComposedOverWhite) {
  fixtures::Picture p = fixtures::Ramp(4, 2, false);
  p.At(0, 0)[3] = 0;  // transparent: white
  p.At(1, 0)[3] = 128;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a.img", fixtures::EncodePng(p)},
      {"b.img", fixtures::EncodeJpeg(fixtures::Ramp(4, 2, false))},
      {"c.img", fixtures::EncodeGif(4, 2, {0xFF0000, 0x0000FF}, {{0, 1, 1, 1, 1, 1, 1, 1}}, 0, false)},
      {"d.bmp.img", fixtures::EncodeBmp24(fixtures::Ramp(4, 2, false))},
  };
  for (const auto& c : cases) {
    // The names do not tell the format, so loading has to go by content.
    HBITMAP b = SHLoadImageFile(Write(c.name, c.bytes).c_str());
    ASSERT_NE(b, nullptr) << c.name;
    BITMAP bm{};
    GetObject(b, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    DeleteObject(b);
  }
  HBITMAP png = SHLoadImageFile(Write("alpha.png", cases[0].bytes).c_str());
  EXPECT_EQ(Pixel(png, 0, 0), RGB(255, 255, 255));
  COLORREF half = Pixel(png, 1, 0);
  // Green is 128 at alpha 128, so over white it is (16384 + 32385) / 255 = 191.
  EXPECT_NEAR(GetGValue(half), (128 * 128 + 255 * 127) / 255, 1);
  DeleteObject(png);
  HBITMAP gif = SHLoadImageFile(Write("t.gif", cases[2].bytes).c_str());
  EXPECT_EQ(Pixel(gif, 0, 0), RGB(255, 255, 255));  // its transparent index
  // Index 1 is blue. With red and blue exchanged it would read as red.
  EXPECT_EQ(Pixel(gif, 1, 0), RGB(0, 0, 255));
  DeleteObject(gif);
}

TEST_F(ImageFileTest, AnythingElseGivesNull) {
  EXPECT_EQ(SHLoadImageFile(Write("page.img", {'<', 'h', 't', 'm', 'l', '>'}).c_str()), nullptr);
  EXPECT_EQ(SHLoadImageFile(Write("empty.img", {}).c_str()), nullptr);
  auto png = fixtures::EncodePng(fixtures::Ramp(8, 8, true));
  // The signature survives the cut, so the file is still taken for a PNG and fails in the decoder.
  png.resize(png.size() / 2);
  EXPECT_EQ(SHLoadImageFile(Write("half.img", png).c_str()), nullptr);
  EXPECT_EQ(SHLoadImageFile(u"\\no\\such\\file.img"), nullptr);
  EXPECT_EQ(LoadImageFromMemory(nullptr, 0), nullptr);
}

}  // namespace
