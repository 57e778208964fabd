/*
 * Checks bitmaps, memory DCs and the calls that copy, blend, stretch and tile pixels between them.
 * The tests work on small canvases whose expected colours can be worked out by hand, then read
 * single pixels back. They also fix the lifetime rules of handles: what a DC or brush still holds
 * after its bitmap is deleted, and which object must be selected back before cleanup. Brushes,
 * pens, clipping, image lists and program resources are covered in the same way.
 */
#include "GdiTestSupport.h"

namespace {

// Follows the bitmap selected in a memory DC, since that bitmap, not the DC, decides what a
// compatible bitmap looks like.
TEST_F(GdiTest, FreshMemoryDcAndItsObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  BITMAP bm{};
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidth, 1);
  // Compatible with a fresh memory DC: monochrome; with the screen: 32-bit.
  HBITMAP mono = CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_EQ(GetObject(mono, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = gdi::CreateScreenDc(nullptr, POINT{0, 0}, nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  GetObject(colour, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // Keeps the DC's original bitmap, which has to go back in before the test deletes its own.
  HGDIOBJ first = SelectObject(dc, colour);
  // SelectObject returns the object it replaces, which is how the test proves what was selected.
  EXPECT_EQ(SelectObject(dc, mono), colour);
  HBITMAP compatible = CreateCompatibleBitmap(dc, 2, 2);  // as the bitmap selected now
  GetObject(compatible, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(dc, first), mono);
  for (HBITMAP b : {mono, colour, compatible}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(gdi::ReleaseScreenDc(screen));
  EXPECT_TRUE(DeleteDC(dc));
}

// Deleting takes the handle away at once, but the pixels stay for as long as the DC has the bitmap
// selected.
TEST_F(GdiTest, DeletingASelectedBitmapWaitsUntilItIsReplaced) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(9, 8, 7)), RGB(9, 8, 7));  // still drawn on
  BITMAP bm;
  EXPECT_EQ(GetObject(b, sizeof(bm), &bm), 0);  // but its handle is gone, never reused
  // Same size and depth as the deleted bitmap, to give a recycled handle every chance to show up.
  HBITMAP next = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_NE(next, b);
  SelectObject(dc, old);
  DeleteObject(next);
  DeleteDC(dc);
}

// Checks the two row paddings: bitmaps from CreateBitmap round rows up to 16 bits, DIB sections to
// 32 bits.
TEST_F(GdiTest, BitmapRowsAndSections) {
  struct Case {
    int width, bpp, widthBytes;
  } ddb[] = {{3, 1, 2}, {17, 1, 4}, {5, 8, 6}, {3, 24, 10}, {3, 32, 12}, {3, 2, 2}};
  for (const auto& c : ddb) {
    HBITMAP b = CreateBitmap(c.width, 2, 1, static_cast<UINT>(c.bpp), nullptr);
    BITMAP bm{};
    GetObject(b, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.width << "x" << c.bpp;
    DeleteObject(b);
  }
  // A bottom-up section keeps its top row last in memory; a top-down one first.
  for (int sign : {1, -1}) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2 * sign, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(section, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    // 3 pixels of 3 bytes make 9, rounded up to a multiple of 4.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 2 * sign);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    // With a positive height the top row is the second of two 12-byte rows, so it starts at byte
    // 12.
    const BYTE* topRow = static_cast<BYTE*>(bits) + (sign > 0 ? 12 : 0);
    // Pixels are stored blue first, so RGB(1, 2, 3) lies in memory as 3, 2, 1.
    EXPECT_EQ(topRow[0], 3);
    EXPECT_EQ(topRow[2], 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(section);
  }
  BITMAPINFO bad{};
  // 7 bits per pixel is not a DIB depth, so no section may come back.
  bad.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 7, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// A section's colour table through its DC: written and read back from start, cut at the table's end.
TEST_F(GdiTest, SectionColourTableWritesAndReadsBackFromStart) {
  // BITMAPINFO has room for one colour only, so this struct lays the two entries of a 1-bit table
  // right behind the header.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  // One entry more than the table holds, so that a write past its end can be asked for.
  const RGBQUAD written[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  struct Case {
    // The expected count is the smaller of count and 2 - start: start 0 with 3 gives 2, start 1
    // with 5 gives 1, and start 2 gives 0.
    UINT start, count, done;
  } cases[] = {{0, 3, 2}, {1, 5, 1}, {0, 0, 0}, {2, 1, 0}};
  RGBQUAD table[2] = {};  // what the section's table should hold
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
    EXPECT_EQ(SetDIBColorTable(dc, c.start, c.count, written), c.done);
    // The model carries over from case to case, as the section does: the second case puts
    // written[0] into entry 1, and the last two change nothing.
    for (UINT i = 0; i < c.done; ++i) table[c.start + i] = written[i];
    RGBQUAD tail[2] = {};
    // Asks for two entries from start on, so start 1 yields one and start 2 none.
    EXPECT_EQ(GetDIBColorTable(dc, c.start, 2, tail), c.start < 2 ? 2 - c.start : 0);
    // Filled with nines so that entries left unwritten by the call would fail the checks below.
    RGBQUAD read[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
    ASSERT_EQ(GetDIBColorTable(dc, 0, 2, read), 2u);
    for (UINT i = 0; i < 2; ++i) {
      EXPECT_EQ(read[i].rgbBlue, table[i].rgbBlue) << i;
      EXPECT_EQ(read[i].rgbGreen, table[i].rgbGreen) << i;
      EXPECT_EQ(read[i].rgbRed, table[i].rgbRed) << i;
      EXPECT_EQ(read[i].rgbReserved, 0) << i;
      // tail begins at start, so entry i of the table is tail[i - start].
      if (i >= c.start && i - c.start < 2) EXPECT_EQ(tail[i - c.start].rgbRed, table[i].rgbRed) << i;
    }
  }
  EXPECT_EQ(SetDIBColorTable(dc, 0, 1, nullptr), 0u);
  EXPECT_EQ(GetDIBColorTable(dc, 0, 1, nullptr), 0u);
  // Takes the section out of the DC, so the next read meets a bitmap without a colour table of its
  // own.
  SelectObject(dc, old);
  RGBQUAD none[1] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 1, none), 0u);  // no section selected
  DeleteDC(dc);
  DeleteObject(section);
}

// Decision of this platform: a 1-bit DDB takes the DC's colours, a section its colour table, a 1-8 bit DDB the
// palette of its DC, never the screen.
TEST_F(GdiTest, ColourRulesAcrossDepths) {
  MemoryCanvas target(2, 1);
  // Monochrome DDB: 0 bits become the target's text colour, 1 bits its background.
  {
    MemoryCanvas mono(2, 1, 1);
    SetPixel(mono.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(mono.dc, 1, 0, RGB(255, 255, 255));
    SetTextColor(target.dc, RGB(255, 0, 0));
    SetBkColor(target.dc, RGB(0, 0, 255));
    BitBlt(target.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(target.At(1, 0), RGB(0, 0, 255));
    // Colour to monochrome: the source's background colour becomes 1.
    SetBkColor(target.dc, RGB(0, 0, 255));
    // The target now holds red and blue with blue as its background, so the copy gives the bits 0
    // and 1.
    BitBlt(mono.dc, 0, 0, 2, 1, target.dc, 0, 0, SRCCOPY);
    SetTextColor(mono.dc, RGB(255, 0, 0));  // its own pixels read as black and white whatever its colours
    EXPECT_EQ(mono.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.At(1, 0), RGB(255, 255, 255));
    // Puts black on white back, so the blocks below don't run with the test colours.
    SetTextColor(target.dc, RGB(0, 0, 0));
    SetBkColor(target.dc, RGB(255, 255, 255));
  }
  // Monochrome section: its colour table.
  {
    // RGBQUAD starts with blue, so these entries are green and red, not the order RGB() would
    // suggest.
    const RGBQUAD table[2] = {{0, 200, 0, 0}, {0, 0, 200, 0}};
    MemoryCanvas section(2, 1, 1, true, table, 2);
    SetPixel(section.dc, 1, 0, RGB(200, 0, 0));
    BitBlt(target.dc, 0, 0, 2, 1, section.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), RGB(0, 200, 0));
    EXPECT_EQ(target.At(1, 0), RGB(200, 0, 0));
  }
  // An 8-bit DDB: the palette selected in its DC.
  {
    MemoryCanvas eight(2, 1, 8);
    // LOGPALETTE already contains one entry, so this buffer has room for four; three are used.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    // The version number that LOGPALETTE requires.
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {40, 50, 60, 0};
    lp->palPalEntry[2] = {70, 80, 90, 0};
    HPALETTE palette = CreatePalette(lp);
    HPALETTE old = SelectPalette(eight.dc, palette, FALSE);
    // Not in the palette: the nearest entry is 40, 50, 60, one step away in each channel, and that
    // is what the copy shows.
    SetPixel(eight.dc, 0, 0, RGB(41, 49, 61));
    SetPixel(eight.dc, 1, 0, RGB(70, 80, 90));
    BitBlt(target.dc, 0, 0, 2, 1, eight.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), RGB(40, 50, 60));
    EXPECT_EQ(target.At(1, 0), RGB(70, 80, 90));
    // The palette is taken out of the DC before it is deleted.
    SelectPalette(eight.dc, old, FALSE);
    DeleteObject(palette);
  }
}

// The raster operations work bit by bit on each channel: yellow AND cyan leaves green, and white
// XOR green gives magenta. BLACKNESS ignores both colours.
TEST_F(GdiTest, RopsAcrossDepthsThroughTheDcs) {
  struct Case {
    DWORD rop;
    COLORREF src, dst, expected;
  } cases[] = {
      {SRCCOPY, RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
      {SRCAND, RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0)},
      {SRCPAINT, RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 255)},
      {SRCINVERT, RGB(255, 255, 255), RGB(0, 255, 0), RGB(255, 0, 255)},
      {BLACKNESS, RGB(255, 255, 255), RGB(0, 255, 0), RGB(0, 0, 0)},
  };
  // Five operations at two depths, with and without a section, make 20 runs.
  for (int bpp : {32, 24}) {
    for (bool section : {false, true}) {
      for (const auto& c : cases) {
        // New canvases for each run, so no result of the previous operation is left in them.
        MemoryCanvas src(3, 3, bpp, section), dst(3, 3, bpp, section);
        src.Fill(c.src);
        dst.Fill(c.dst);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, src.dc, 0, 0, c.rop));
        // The far corner, which a copy one row or column short would miss.
        EXPECT_EQ(dst.At(2, 2), c.expected) << std::hex << c.rop << " bpp " << bpp << " section " << section;
      }
    }
  }
}

// Shrinks four pixels to two, so each target pixel stands for two source pixels, and only the mode
// decides how they combine.
TEST_F(GdiTest, StretchModes) {
  MemoryCanvas src(4, 1), dst(2, 1);
  SetPixel(src.dc, 0, 0, RGB(0, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(200, 0, 0));
  SetPixel(src.dc, 2, 0, RGB(0, 0, 100));
  SetPixel(src.dc, 3, 0, RGB(0, 0, 100));
  EXPECT_EQ(GetStretchBltMode(dst.dc), BLACKONWHITE);
  StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  // Black and red 200 average to 100.
  EXPECT_EQ(dst.At(0, 0), RGB(100, 0, 0));  // averaged
  EXPECT_EQ(SetStretchBltMode(dst.dc, COLORONCOLOR), BLACKONWHITE);
  StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  // The middle of target pixel 0 maps to (0 + 0.5) * 4 / 2 = 1, which is the source pixel with red
  // 200.
  EXPECT_EQ(dst.At(0, 0), RGB(200, 0, 0));  // the nearest pixel
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  // Both source pixels behind this one are the same blue, so averaging them must not change it.
  EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 100));
}

TEST_F(GdiTest, AlphaBlendTransparentImageAndGradient) {
  MemoryCanvas src(2, 2), dst(4, 4);
  src.Fill(RGB(255, 255, 255));
  dst.Fill(RGB(0, 0, 0));
  // Constant alpha only: 128 of 255 over black turns white into 128.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, half));
  EXPECT_EQ(dst.At(1, 1), RGB(128, 128, 128));
  // Just outside the 2 x 2 area blended, so still black.
  EXPECT_EQ(dst.At(2, 2), RGB(0, 0, 0));
  // Transparent image from a DC and from a bitmap.
  SetPixel(src.dc, 0, 0, RGB(255, 0, 255));
  dst.Fill(RGB(0, 0, 0));
  // Stretched to twice the size, so the one key pixel leaves a 2 x 2 block of the target
  // untouched.
  EXPECT_TRUE(TransparentImage(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, RGB(255, 0, 255)));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(3, 3), RGB(255, 255, 255));
  dst.Fill(RGB(0, 0, 0));
  EXPECT_TRUE(TransparentImage(dst.dc, 0, 0, 2, 2, src.bitmap, 0, 0, 2, 2, RGB(255, 0, 255)));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(1, 0), RGB(255, 255, 255));
  // A horizontal ramp whose left vertex lies outside the DC: the visible part is its right half.
  TRIVERTEX v[2] = {{-4, 0, 0, 0, 0, 0}, {4, 4, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  EXPECT_TRUE(GradientFill(dst.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(dst.At(0, 0), RGB(127, 127, 127));
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(223, 223, 223));
  TRIVERTEX vv[2] = {{0, 0, 0xFF00, 0, 0, 0}, {4, 4, 0, 0, 0xFF00, 0}};
  EXPECT_TRUE(GradientFill(dst.dc, vv, 2, &r, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(dst.At(2, 0), RGB(255, 0, 0));
  // Row 2 of 4 is half way from red to blue.
  EXPECT_EQ(dst.At(2, 2), RGB(127, 0, 127));
}

// The tile is deleted before the first fill, so the colours can only come from what the brush
// keeps itself.
TEST_F(GdiTest, PatternBrushKeepsItsOwnBitmap) {
  HBITMAP tile = CreateBitmap(2, 1, 1, 32, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, tile);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 1, 0, RGB(0, 255, 0));
    // The tile leaves the DC before the brush is made from it.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HBRUSH brush = CreatePatternBrush(tile);
  DeleteObject(tile);
  MemoryCanvas canvas(4, 1);
  RECT all{0, 0, 4, 1};
  FillRect(canvas.dc, &all, brush);
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(3, 0), RGB(0, 255, 0));
  // Shifts the tile one pixel to the right, so pixel 0 now shows tile column 1, the green one.
  SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
  FillRect(canvas.dc, &all, brush);
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
  DeleteObject(brush);
  // A monochrome pattern takes the DC's text colour for 0 bits and its background for 1 bits.
  const BYTE bits[2] = {0x40, 0};  // 0 1 (rows of 16 bits)
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
  HBRUSH monoBrush = CreatePatternBrush(mono);
  DeleteObject(mono);
  // The origin is moved back, so that pixel 0 meets tile column 0 again.
  SetBrushOrgEx(canvas.dc, 0, 0, nullptr);
  SetTextColor(canvas.dc, RGB(10, 20, 30));
  SetBkColor(canvas.dc, RGB(200, 210, 220));
  FillRect(canvas.dc, &all, monoBrush);
  EXPECT_EQ(canvas.At(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(1, 0), RGB(200, 210, 220));
  DeleteObject(monoBrush);
}

// Drawing is checked through the clip and reading after the clip is lifted, since GetPixel fails
// outside it.
TEST_F(GdiTest, PensLinesFocusAndClipping) {
  MemoryCanvas canvas(6, 6);
  canvas.Fill(RGB(255, 255, 255));
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc, red);
  MoveToEx(canvas.dc, 0, 1, nullptr);
  LineTo(canvas.dc, 5, 1);
  EXPECT_EQ(canvas.At(4, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(5, 1), RGB(255, 255, 255));  // the last point is left out
  // Clip rectangle, then a region that replaces it.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 2, 4, 4), SIMPLEREGION);
  canvas.Fill(RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 2), CLR_INVALID);  // outside the clip
  // Removes the clip so that the pixels around it can be read; the fill reached only 2 to 3 in
  // both directions.
  SelectClipRgn(canvas.dc, nullptr);
  EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(1, 2), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(4, 3), RGB(255, 255, 255));
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  SelectClipRgn(canvas.dc, region);
  // The DC still clips to the region after its handle is gone, as the fill below shows.
  DeleteObject(region);
  canvas.Fill(RGB(0, 0, 255));
  SelectClipRgn(canvas.dc, nullptr);
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
  // Outside the one-pixel region, so the blue fill left it black.
  EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
  RECT focus{2, 2, 5, 5};
  DrawFocusRect(canvas.dc, &focus);
  EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));  // black inverted
  EXPECT_EQ(canvas.At(3, 2), RGB(0, 0, 0));        // every other pixel
  // Drawing the same focus rectangle again inverts the same pixels and so removes it.
  DrawFocusRect(canvas.dc, &focus);
  EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
  SelectObject(canvas.dc, old);
  DeleteObject(red);
}

// The 4 x 2 strip becomes two images of 2 x 2, with white as the mask colour.
TEST_F(GdiTest, ImageListsDrawMaskedAndSelected) {
  HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 0, 4);
  MemoryCanvas strip(4, 2);
  strip.Fill(RGB(0, 0, 255));
  SetPixel(strip.dc, 0, 0, RGB(255, 255, 255));
  SelectObject(strip.dc, strip.old);  // the bitmap must not be selected while added
  // Returns the index of the first image added, so 0 for an empty list.
  EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, RGB(255, 255, 255)), 0);
  // Selects the bitmap again and keeps the replaced object in strip.old, as it was before the add.
  strip.old = SelectObject(strip.dc, strip.bitmap);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  MemoryCanvas canvas(2, 2);
  canvas.Fill(RGB(0, 255, 0));
  EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT));
  // The white pixel of image 0 is masked out, so the green below shows through.
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 255));
  // Answers red for any system colour, which makes the selection tint predictable.
  gdi::SetSysColorSource([](int) { return RGB(255, 0, 0); });
  EXPECT_TRUE(ImageList_Draw(list, 1, canvas.dc, 0, 0, ILD_TRANSPARENT | ILD_SELECTED));
  // Blue mixed half and half with red: 128, 0, 127.
  EXPECT_EQ(canvas.At(1, 1), RGB(128, 0, 127));
  // Clears the source, so colours asked for later don't come back red.
  gdi::SetSysColorSource(nullptr);
  // An index of -1 removes all the images.
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
}

}  // namespace

namespace {

// Expects resource 306 to be a two-pixel-wide, 24-bit bitmap that starts with red and green.
TEST_F(GdiTest, LoadBitmapFromTheProgramsResources) {
  HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCE(306));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  // No bitmap is expected under this number, and the failure must show as null, not as an empty
  // bitmap.
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(307)), nullptr);
}

}  // namespace
