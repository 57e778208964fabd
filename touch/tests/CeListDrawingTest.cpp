#include <gtest/gtest.h>

#include <cstdlib>

#include "CeListDrawing.h"

namespace {

// A memory DC with the fixed-advance font; c is one character's advance.
class FittedText : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    dc = CreateCompatibleDC(nullptr);
    LOGFONT face{};
    face.lfHeight = -12;
    font = CreateFontIndirect(&face);
    old = SelectObject(dc, font);
    SIZE one{0, 0};
    GetTextExtentExPoint(dc, u"x", 1, 0, nullptr, nullptr, &one);
    c = one.cx;
    ASSERT_GT(c, 0);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  std::u16string Fit(const char16_t* text, int chars, UINT format, int reserveChars) {
    RECT r{10, 0, 10 + chars * c, 40};
    return FitListText(dc, text, r, format, reserveChars * c);
  }
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  int c = 0;
};

TEST_F(FittedText, OneLineTitles) {
  const UINT one = DT_SINGLELINE | DT_VCENTER;
  struct Case {
    const char16_t* text;
    int room, reserve;
    const char16_t* drawn;
  } cases[] = {
      {u"abcd", 4, 0, u"abcd"},         // exactly as wide as the room: unchanged
      {u"abcdef", 4, 0, u"..."},        // "a..." is as wide as the room: rejected
      {u"abcdef", 5, 0, u"a..."},
      {u"abcdef", 2, 0, u""},           // not even "..." fits
      {u"abcdef", 4, -10, u"abcdef"},   // a sub-item wider than the label: negative room, unshortened
      {u"abcdefgh", 8, -2, u"ab..."},   // the sub-item's width comes off the room
      {u"", 0, 0, u""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Fit(k.text, k.room, one, k.reserve), k.drawn) << k.room << " " << k.reserve;
}

TEST_F(FittedText, TwoLineTitles) {
  struct Case {
    const char16_t* text;
    int room, reserve;
    const char16_t* drawn;
  } cases[] = {
      {u"one two", 8, 0, u"one two"},
      {u"one two three", 8, 0, u"one\n"},                 // no sub-item 1: one line, cut at a space
      {u"one two three four five", 8, 7, u"one\n tw..."},  // " two..." is as wide as the reserve: rejected
      {u"abcdefghijklmnop", 5, 8, u"abcd\nefgh..."},       // no space: cut inside the word, continued at once
      {u"abcdefghijkl", 5, 30, u"abcdefghijkl"},           // fits the width and the reserve: unchanged
  };
  for (const Case& k : cases)
    EXPECT_EQ(Fit(k.text, k.room, DT_WORD_ELLIPSIS, k.reserve), k.drawn) << k.room << " " << k.reserve;
}

TEST_F(FittedText, DrawsTheFittedText) {
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 100, 40);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT r{0, 0, 4 * c, 20};
  EXPECT_GT(DrawTextFitted(dc, u"abcdef", &r, DT_SINGLELINE, 0), 0);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
}

TEST(ListRows, HeightFromTheFontHeight) {
  struct Case {
    int fontHeight, twoLine, height;
  } cases[] = {{-12, 0, 21}, {-12, 1, 33}, {12, 0, 21}, {-24, 0, 39}, {-24, 1, 63}, {-13, 0, 22}};
  for (const Case& k : cases) EXPECT_EQ(ListRowHeight(k.fontHeight, k.twoLine), k.height) << k.fontHeight;
}

TEST(ListRows, HoldHitsTheRowWhoseTopPixelItIsOn) {
  std::vector<int> tops{0, 21, 42};
  struct Case {
    int y, row;
  } cases[] = {{0, 0}, {20, 0}, {21, 1}, {62, 2}, {63, -1}, {-1, -1}};
  for (const Case& k : cases) EXPECT_EQ(ListRowAt(tops, k.y, 21), k.row) << k.y;
  EXPECT_EQ(ListRowAt({}, 5, 21), -1);
}

}  // namespace
