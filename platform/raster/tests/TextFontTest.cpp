/*
 * Checks font selection, measuring, shaping and drawing, then the line layout built on top of
 * them. The fixture sets the face through an environment variable before each test, so the tests
 * do not depend on their order. The layout tests derive from it and state their expectations in
 * multiples of one character's width and one line's height rather than in pixels. That works
 * because the chosen face gives every character tested the same advance.
 */
#include "TextFont.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "TestSurface.h"
#include "TextLayout.h"
#include "Utf.h"

using namespace raster;

namespace {

class TextFontTest : public ::testing::Test {
 protected:
  // Runs before every test, as the framework builds a new fixture for each, and the final 1
  // overwrites a value left by an earlier test.
  TextFontTest() { setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1); }
  static std::shared_ptr<TextFont> Font(int height = -12, bool underline = false, bool strike = false,
                                        bool italic = false, int weight = 400) {
    FontRequest request;
    // The requested face differs from the configured one on purpose: the tests expect the
    // environment variable to decide.
    request.face = u"Tahoma";
    request.height = height;
    request.underline = underline;
    request.strikeOut = strike;
    request.italic = italic;
    request.weight = weight;
    return TextFont::Get(request);
  }
  // Counts the pixels in the single row y, from x0 up to but not including x1, that differ from
  // white. The surface must have been filled with white first.
  static int InkRows(const TestSurface& t, int x0, int x1, int y) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += t.At(x, y) != 0xFFFFFF;
    return n;
  }
};

TEST_F(TextFontTest, EveryFaceIsTheConfiguredDejaVuFace) {
  auto font = Font();
  ASSERT_TRUE(font);
  EXPECT_EQ(font->Family(), "DejaVu Sans Mono");
  EXPECT_EQ(Font(-12, false, false, true)->Style(), "Oblique");
  EXPECT_EQ(Font(-12, false, false, false, 700)->Style(), "Bold");
  // Weight 599 still gives the regular style while 700 gives bold, so the switch must lie between
  // them.
  EXPECT_EQ(Font(-12, false, false, false, 599)->Style(), "Book");
}

// The request is the same each time and only the variable changes, so a font kept from an earlier
// call must not be returned for a different configured face. A refused face gives null instead of
// a substitute.
TEST_F(TextFontTest, FacesOutsideDejaVuAreRefused) {
  setenv("TARVEL_FONT_FACE", "Liberation Sans", 1);
  EXPECT_EQ(Font(), nullptr);
  setenv("TARVEL_FONT_FACE", "DejaVu Serif", 1);
  auto serif = Font();
  ASSERT_TRUE(serif);
  EXPECT_EQ(serif->Family(), "DejaVu Serif");
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
  EXPECT_EQ(Font()->Family(), "DejaVu Sans Mono");
}

// A positive height is that of the whole character cell. A negative one is the em size, which is
// the cell height without the internal leading, so the cell comes out taller than 20.
TEST_F(TextFontTest, HeightsAreCellOrEm) {
  auto cell = Font(20);
  EXPECT_EQ(cell->Metrics().height, 20);
  auto em = Font(-20);
  EXPECT_GT(em->Metrics().height, 20);
  EXPECT_EQ(em->Metrics().height - em->Metrics().internalLeading, 20);
}

TEST_F(TextFontTest, FixedAdvancesAddUp) {
  auto font = Font();
  int one = font->Measure(u"W", 1);
  EXPECT_GT(one, 0);
  // The text holds letter pairs such as "fi" and "ffl" that a font may join; the width must still
  // be eight single advances.
  EXPECT_EQ(font->Measure(u"iWfi ffl", 8), 8 * one);  // no ligatures, no kerning
  std::vector<int> widths = font->PartialWidths(u"abc", 3);
  // Partial widths are running totals: entry i is the width of the first i + 1 characters.
  EXPECT_EQ(widths, (std::vector<int>{one, 2 * one, 3 * one}));
}

TEST_F(TextFontTest, HebrewRunGoesRightToLeft) {
  auto font = Font();
  const char16_t text[] = u"ab \u05D0\u05D1\u05D2";
  ShapedText shaped = font->Shape(text, 6);
  ASSERT_EQ(shaped.glyphs.size(), 6u);
  int alef = -1, gimel = -1;
  for (const auto& g : shaped.glyphs) {
    // A glyph's cluster is the index of its character in the string, so 3 is the first Hebrew
    // letter and 5 the last. Looking them up this way does not depend on the order in which glyphs
    // are returned.
    if (g.cluster == 3) alef = g.x;
    if (g.cluster == 5) gimel = g.x;
  }
  EXPECT_GT(alef, gimel);  // the first Hebrew letter is drawn rightmost
  EXPECT_LT(shaped.glyphs[0].x, alef);  // after the Latin run
}

TEST_F(TextFontTest, UnderlineAndStrikeOutAreDrawnAcrossTheText) {
  auto plain = Font(-16), under = Font(-16, true), strike = Font(-16, false, true);
  int ascent = plain->Metrics().ascent;
  TestSurface a(60, 24, 32), b(60, 24, 32), c(60, 24, 32);
  for (auto* t : {&a, &b, &c}) t->Fill(0xFFFFFF);
  // Spaces only: no ink but the lines.
  plain->Draw(a.s, 0, 0, u"    ", 4, 0, NoClip());
  int width = under->Draw(b.s, 0, 0, u"    ", 4, 0, NoClip());
  strike->Draw(c.s, 0, 0, u"    ", 4, 0, NoClip());
  int underRow = -1, strikeRow = -1;
  for (int y = 0; y < 24; ++y) {
    EXPECT_EQ(InkRows(a, 0, 60, y), 0);
    // Draw returns the text's width, and a line must cover exactly that many pixels. The first
    // such row is kept; a line that is never found stays at -1 and fails the lower bounds below.
    if (InkRows(b, 0, 60, y) == width && underRow < 0) underRow = y;
    if (InkRows(c, 0, 60, y) == width && strikeRow < 0) strikeRow = y;
  }
  EXPECT_GE(underRow, ascent);      // under the baseline
  EXPECT_LT(strikeRow, ascent);     // above it
  EXPECT_GT(strikeRow, ascent / 3);
}

TEST_F(TextFontTest, ItalicLeansRight) {
  auto upright = Font(-24), italic = Font(-24, false, false, true);
  auto leftmostInk = [](const TestSurface& t, int y) {
    for (int x = 0; x < t.s.width; ++x)
      if (t.At(x, y) != 0xFFFFFF) return x;
    return -1;
  };
  TestSurface a(40, 30, 32), b(40, 30, 32);
  a.Fill(0xFFFFFF);
  b.Fill(0xFFFFFF);
  upright->Draw(a.s, 4, 0, u"l", 1, 0, NoClip());
  italic->Draw(b.s, 4, 0, u"l", 1, 0, NoClip());
  // Two rows through the letter's stem, 14 and 2 pixels above the baseline. An upright stem starts
  // at the same column in both; a slanted one starts further right in the upper row.
  int top = upright->Metrics().ascent - 14, bottom = upright->Metrics().ascent - 2;
  EXPECT_EQ(leftmostInk(a, top), leftmostInk(a, bottom));
  EXPECT_GT(leftmostInk(b, top), leftmostInk(b, bottom));
}

// Both threads draw with one shared font object, each to its own surface, and repeat 50 times to
// give overlaps a chance. The reference is drawn first on a single thread, and the bytes are
// compared only after both threads have been joined.
TEST_F(TextFontTest, TwoThreadsDrawTheOneThreadPixels) {
  auto font = Font(-13);
  const char16_t text[] = u"Headlines of today \u05D0\u05D1";
  TestSurface one(200, 20, 32);
  one.Fill(0xFFFFFF);
  font->Draw(one.s, 2, 2, text, 21, 0x202020, NoClip());
  TestSurface t1(200, 20, 32), t2(200, 20, 32);
  t1.Fill(0xFFFFFF);
  t2.Fill(0xFFFFFF);
  auto work = [&](TestSurface* t) {
    for (int i = 0; i < 50; ++i) {
      t->Fill(0xFFFFFF);
      font->Draw(t->s, 2, 2, text, 21, 0x202020, NoClip());
    }
  };
  std::thread a(work, &t1), b(work, &t2);
  a.join();
  b.join();
  EXPECT_EQ(t1.bytes, one.bytes);
  EXPECT_EQ(t2.bytes, one.bytes);
}

class TextLayoutTest : public TextFontTest {
 protected:
  // The order of these members matters: w and h are initialised from font, and the base class
  // constructor has already set the face.
  std::shared_ptr<TextFont> font = Font();
  int w = font->Measure(u"x", 1);
  int h = font->Metrics().height;
};

TEST_F(TextLayoutTest, WordBreaksAtSpaces) {
  // "one two three" takes 13 widths and breaks, while "three four" takes exactly 10 and fits,
  // since a line may be as wide as the rectangle.
  RECT r{0, 0, 10 * w, 100};
  auto out = LayoutText(*font, u"one two three four", 18, r, kDtWordBreak | kDtNoPrefix);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0].text, u"one two");
  EXPECT_EQ(out.lines[1].text, u"three four");
  EXPECT_EQ(out.lines[1].y, h);
  EXPECT_EQ(out.result, 2 * h);
  // A word longer than the line stands alone.
  out = LayoutText(*font, u"a verylongwordhere b", 20, r, kDtWordBreak);
  ASSERT_EQ(out.lines.size(), 3u);
  EXPECT_EQ(out.lines[1].text, u"verylongwordhere");
}

TEST_F(TextLayoutTest, EllipsisCuts) {
  struct Case {
    const char16_t* text;
    int chars;  // room in characters
    UINT format;
    const char16_t* expected;
  } cases[] = {
      {u"Breaking news today", 12, kDtWordEllipsis, u"Breaking..."},
      {u"Breaking news today", 16, kDtWordEllipsis, u"Breaking news..."},
      {u"Breaking news today", 19, kDtWordEllipsis, u"Breaking news today"},
      {u"Supercalifragilistic", 8, kDtWordEllipsis, u"Super..."},  // a lone word is cut inside
      {u"Breaking news today", 12, kDtEndEllipsis, u"Breaking ..."},
  };
  // With room for 12, "Breaking news..." needs 16 and is rejected, and "Breaking..." needs 11. The
  // plain end cut fills the room instead: nine characters, including the space, plus three dots.
  for (const auto& c : cases) {
    std::u16string text(c.text);
    RECT r{0, 0, c.chars * w, h};
    auto out = LayoutText(*font, text.data(), static_cast<int>(text.size()), r, c.format | kDtSingleLine);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].text, std::u16string(c.expected));
  }
}

TEST_F(TextLayoutTest, PrefixesAndCalcRect) {
  RECT r{10, 20, 400, 400};
  auto out = LayoutText(*font, u"&File && more", 13, r, kDtSingleLine);
  EXPECT_EQ(out.lines[0].text, u"File & more");
  EXPECT_EQ(out.lines[0].mnemonic, 0);
  out = LayoutText(*font, u"&File", 5, r, kDtSingleLine | kDtNoPrefix);
  EXPECT_EQ(out.lines[0].text, u"&File");
  EXPECT_EQ(out.lines[0].mnemonic, -1);
  out = LayoutText(*font, u"ab\ncdef", 7, r, kDtCalcRect);
  EXPECT_EQ(out.bounds.left, 10);
  EXPECT_EQ(out.bounds.top, 20);
  // The width is that of the longest line, "cdef", and not the rectangle's, while the top left
  // corner stays in place.
  EXPECT_EQ(out.bounds.right, 10 + 4 * w);
  EXPECT_EQ(out.bounds.bottom, 20 + 2 * h);
}

TEST_F(TextLayoutTest, AlignmentAndVerticalCentreWithoutSingleLine) {
  RECT r{0, 0, 20 * w, 4 * h};
  auto out = LayoutText(*font, u"ab\ncd", 5, r, kDtVCenter | kDtRight);
  ASSERT_EQ(out.lines.size(), 2u);
  // Two lines in a height of four leave two over, half of them above. The result counts that gap
  // as well: h + 2 * h.
  EXPECT_EQ(out.lines[0].y, h);
  EXPECT_EQ(out.lines[0].x, 18 * w);
  EXPECT_EQ(out.result, 3 * h);
  out = LayoutText(*font, u"ab", 2, r, kDtCenter | kDtBottom | kDtSingleLine);
  EXPECT_EQ(out.lines[0].x, 9 * w);
  EXPECT_EQ(out.lines[0].y, 3 * h);
}

}  // namespace

TEST_F(TextLayoutTest, ExpandedTabsMoveToEveryEighthAverageWidth) {
  // Stops are set by the average width and the expected pieces by w; the second case needs both to
  // be equal, so that eight characters end exactly on a stop.
  int tab = 8 * font->Metrics().averageWidth;
  struct Case {
    const char16_t* text;
    std::vector<TextPiece> pieces;
    int width;
  } cases[] = {
      {u"ab\tc", {{0, 2, 0}, {3, 1, tab}}, tab + w},
      {u"abcdefgh\tx", {{0, 8, 0}, {9, 1, 2 * tab}}, 2 * tab + w},  // a text ending on a stop goes to the next
      {u"\tx\t", {{1, 1, tab}}, 2 * tab},
      {u"a\t\tb", {{0, 1, 0}, {3, 1, 2 * tab}}, 2 * tab + w},
  };
  for (const auto& c : cases) {
    std::u16string text(c.text);
    RECT r{5, 0, 400, 100};
    auto out = LayoutText(*font, text.data(), static_cast<int>(text.size()), r, kDtExpandTabs | kDtSingleLine);
    ASSERT_EQ(out.lines.size(), 1u);
    const TextLine& line = out.lines[0];
    ASSERT_EQ(line.pieces.size(), c.pieces.size()) << ToUtf8(text);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(line.pieces[i].start, c.pieces[i].start) << ToUtf8(text);
      EXPECT_EQ(line.pieces[i].length, c.pieces[i].length) << ToUtf8(text);
      // Piece positions are relative to the line, so the rectangle's left edge of 5 appears in the
      // bounds but not here.
      EXPECT_EQ(line.pieces[i].x, c.pieces[i].x) << ToUtf8(text);
    }
    EXPECT_EQ(line.width, c.width) << ToUtf8(text);
    EXPECT_EQ(out.bounds.right, 5 + c.width) << ToUtf8(text);
  }
  // Without the flag a tab is a character of the line.
  auto plain = LayoutText(*font, u"ab\tc", 4, RECT{0, 0, 400, 100}, kDtSingleLine);
  EXPECT_TRUE(plain.lines[0].pieces.empty());
  EXPECT_EQ(plain.lines[0].width, font->Measure(u"ab\tc", 4));
}

TEST_F(TextLayoutTest, WordBreakMeasuresExpandedTabs) {
  // "Total\t: 12" is 12 widths with the tab expanded, 10 plus the tab's glyph without.
  RECT r{0, 0, 11 * w, 100};
  // "Total" ends at 5, the tab moves to 8 and ":" ends at 9. Adding " 12" gives 12, above the 11
  // available, so the break comes before "12". The second line holds no tab and therefore has no
  // pieces.
  auto out = LayoutText(*font, u"Total\t: 12 MB", 13, r, kDtExpandTabs | kDtWordBreak);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0].text, u"Total\t:");
  EXPECT_EQ(out.lines[1].text, u"12 MB");
  EXPECT_EQ(out.lines[0].pieces.size(), 2u);
  EXPECT_TRUE(out.lines[1].pieces.empty());
}
