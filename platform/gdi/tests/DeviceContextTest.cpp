/*
 * Checks DCs on a small screen: how origin and clip place the drawing, how handles live and die,
 * and how states are saved and restored. Screen pixels are read straight from the surface in
 * device coordinates, while the GDI calls take logical ones, so the two views check each other.
 * The last test draws on memory bitmaps instead and compares whole snapshots of the DC's state.
 */
#include <gtest/gtest.h>

#include "GdiObjects.h"

namespace {

class DeviceContextTest : public ::testing::Test {
protected:
  // Sets 40 x 30 pixels at 96 dpi before each test; the capability checks rely on these numbers.
  void SetUp() override { Screen::Get().Configure(40, 30, 96); }
};

TEST_F(DeviceContextTest, FillRectAndPixelsFollowOriginAndClip) {
  Region clip(RECT{10, 10, 20, 20});
  // The origin shifts logical coordinates by 5, while the clip is in device pixels.
  HDC dc = gdi::CreateScreenDc(nullptr, POINT{5, 5}, &clip);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 40, 40};
  // Logical 0 to 40 is device 5 to 45, and the clip leaves 10 to 20 of it.
  EXPECT_EQ(FillRect(dc, &all, red), 1);
  Surface s = Screen::Get().Pixels();
  EXPECT_EQ(s.Row(10)[10], 0x00FF0000u);  // B, G, R, X in memory
  EXPECT_EQ(s.Row(9)[10], 0u);            // outside the clip
  EXPECT_EQ(s.Row(19)[19], 0x00FF0000u);
  EXPECT_EQ(s.Row(20)[19], 0u);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));  // logical 5, 5 is device 10, 10
  // Device 9, 10, one pixel left of the clip.
  EXPECT_EQ(GetPixel(dc, 4, 5), CLR_INVALID);
  // Lands on device 11, 12, which the surface check below reads as row 12, column 11.
  EXPECT_EQ(SetPixel(dc, 6, 7, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(s.Row(12)[11], 0x00010203u);
  EXPECT_EQ(SetPixel(dc, 30, 30, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_TRUE(DeleteObject(red));
  // The handle went with the first call, so a second delete must fail.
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
  // Returning white proves that a fresh DC starts with the white stock brush.
  EXPECT_EQ(SelectObject(dc, black), white);
  EXPECT_EQ(SelectObject(dc, white), black);
  EXPECT_TRUE(DeleteObject(black));  // stock objects stay
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
  HBRUSH mine = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, mine);
  EXPECT_TRUE(DeleteObject(mine));  // the DC keeps it until replaced
  RECT r{0, 0, 2, 2};
  // A fill with the null brush paints nothing but still counts as a success.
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
  // An equal brush, so nothing but the handle can tell the two apart.
  HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
  EXPECT_NE(a, b);
  EXPECT_EQ(GetObjectType(a), 0u);
  DeleteObject(b);
}

// SaveDC keeps selections, colours and clip; RestoreDC takes back a state by level or counted from the last.
TEST_F(DeviceContextTest, SaveAndRestoreTheState) {
  HDC screen = gdi::CreateScreenDc(nullptr, POINT{0, 0}, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP first = CreateCompatibleBitmap(screen, 20, 20), second = CreateCompatibleBitmap(screen, 20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldBitmap = SelectObject(dc, first);
  HGDIOBJ oldBrush = SelectObject(dc, red);
  SetTextColor(dc, RGB(1, 2, 3));
  // A snapshot of the state that SaveDC has to keep, as far as the test can ask for it.
  struct Look {
    HGDIOBJ bitmap, brush;
    COLORREF text;
    int bkMode;
    RECT clip;
    POINT position;
  };
  auto look = [&] {
    Look l{GetCurrentObject(dc, OBJ_BITMAP), GetCurrentObject(dc, OBJ_BRUSH), GetTextColor(dc), GetBkMode(dc), {}, {}};
    GetClipBox(dc, &l.clip);
    // The position is read by moving away, as MoveToEx hands back the old one; the next call moves
    // it back, so a look changes nothing.
    MoveToEx(dc, 0, 0, &l.position);
    MoveToEx(dc, l.position.x, l.position.y, nullptr);
    return l;
  };
  auto same = [](const Look& a, const Look& b) {
    return a.bitmap == b.bitmap && a.brush == b.brush && a.text == b.text && a.bkMode == b.bkMode &&
           a.clip.left == b.clip.left && a.clip.top == b.clip.top &&
           a.clip.right == b.clip.right && a.clip.bottom == b.clip.bottom && a.position.x == b.position.x &&
           a.position.y == b.position.y;
  };
  Look one = look();
  // The result is the level of the saved state, counted from 1.
  EXPECT_EQ(SaveDC(dc), 1);
  SelectObject(dc, second);
  SelectObject(dc, blue);
  SetTextColor(dc, RGB(9, 9, 9));
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, 2, 3, 10, 12);
  MoveToEx(dc, 7, 8, nullptr);
  Look two = look();
  EXPECT_EQ(SaveDC(dc), 2);
  // Changes the state again, so that restoring level 2 has something to undo.
  SelectObject(dc, first);
  SelectClipRgn(dc, nullptr);
  MoveToEx(dc, 1, 1, nullptr);
  EXPECT_EQ(SaveDC(dc), 3);
  // With three states kept, -1 means level 3 and -2 level 2.
  EXPECT_TRUE(RestoreDC(dc, -2));  // the second state; the third goes with it
  EXPECT_TRUE(same(look(), two));
  // Drawing goes to the bitmap and within the clip restored.
  RECT all{0, 0, 20, 20};
  // Goes to the second bitmap, clipped to 2, 3 to 10, 12; the first one must stay black.
  FillRect(dc, &all, blue);
  EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 3), CLR_INVALID);  // outside the clip
  // Restoring level 2 dropped levels 2 and 3, so only level 1 is left.
  EXPECT_FALSE(RestoreDC(dc, 2));  // already taken
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_TRUE(same(look(), one));
  EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 0, 0));  // the first bitmap, untouched
  // Level 1 was taken just above, so even the last state can't be asked for.
  EXPECT_FALSE(RestoreDC(dc, -1));  // nothing kept
  EXPECT_EQ(SaveDC(nullptr), 0);
  EXPECT_FALSE(RestoreDC(nullptr, -1));
  // The old objects go back in first, so the DC no longer uses the ones deleted below.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  gdi::ReleaseScreenDc(screen);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(first), static_cast<HGDIOBJ>(second), static_cast<HGDIOBJ>(red),
                    static_cast<HGDIOBJ>(blue)})
    DeleteObject(o);
}

}  // namespace
