#include <gtest/gtest.h>

#include "GdiObjects.h"

namespace {

class DeviceContextTest : public ::testing::Test {
protected:
  void SetUp() override { Screen::Get().Configure(40, 30, 96); }
};

TEST_F(DeviceContextTest, FillRectAndPixelsFollowOriginAndClip) {
  Region clip(RECT{10, 10, 20, 20});
  HDC dc = gdi::CreateScreenDc(nullptr, POINT{5, 5}, &clip);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 40, 40};
  EXPECT_EQ(FillRect(dc, &all, red), 1);
  Surface s = Screen::Get().Pixels();
  EXPECT_EQ(s.Row(10)[10], 0x00FF0000u);  // B, G, R, X in memory
  EXPECT_EQ(s.Row(9)[10], 0u);            // outside the clip
  EXPECT_EQ(s.Row(19)[19], 0x00FF0000u);
  EXPECT_EQ(s.Row(20)[19], 0u);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));  // logical 5, 5 is device 10, 10
  EXPECT_EQ(GetPixel(dc, 4, 5), CLR_INVALID);
  EXPECT_EQ(SetPixel(dc, 6, 7, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(s.Row(12)[11], 0x00010203u);
  EXPECT_EQ(SetPixel(dc, 30, 30, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_TRUE(gdi::ReleaseScreenDc(dc));
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
}

TEST_F(DeviceContextTest, StockBrushesSelectionAndCaps) {
  HDC dc = gdi::CreateScreenDc(nullptr, POINT{0, 0}, nullptr);
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(SelectObject(dc, black), white);
  EXPECT_EQ(SelectObject(dc, white), black);
  EXPECT_TRUE(DeleteObject(black));  // stock objects stay
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
  HBRUSH mine = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, mine);
  EXPECT_TRUE(DeleteObject(mine));  // the DC keeps it until replaced
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 40);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 30);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  gdi::ReleaseScreenDc(dc);
}

TEST_F(DeviceContextTest, HandlesAreNeverReused) {
  HBRUSH a = CreateSolidBrush(RGB(1, 1, 1));
  DeleteObject(a);
  HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
  EXPECT_NE(a, b);
  EXPECT_EQ(GetObjectType(a), 0u);
  DeleteObject(b);
}

}  // namespace
