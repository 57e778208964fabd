/*
 * Turns a string, a rectangle and format flags into placed lines of text, without drawing them.
 * LayoutText cuts the string into paragraphs, strips the prefix characters, wraps if asked, then
 * shortens, measures and places each line. Its order matters: the underlined character's index is
 * found in the stripped paragraph, then moved into its wrapped line, then checked against the
 * ellipsis cut. Widths come from the font, and wrapping and the final measurement share the same
 * tab arithmetic, so both agree on where a line ends.
 */
#include "TextLayout.h"

#include <algorithm>

namespace raster {

namespace {

int Width(const TextFont& font, const std::u16string& s) {
  return font.Measure(s.data(), static_cast<int>(s.size()));
}

// The parts of a line between its tabs, each tab moving on to the next multiple of tabWidth; the line's width.
int TabPieces(const TextFont& font, const std::u16string& s, int tabWidth, std::vector<TextPiece>* pieces) {
  int x = 0;
  size_t start = 0;
  // Running one step past the end closes the last piece in the same way as a tab does. Piece
  // starts count from the beginning of the string, tabs included; x counts from the start of the
  // line.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != u'\t') continue;
    int length = static_cast<int>(i - start);
    if (pieces && length > 0) pieces->push_back(TextPiece{static_cast<int>(start), length, x});
    x += font.Measure(s.data() + start, length);
    // The tab always advances, even from a stop: with stops every 56, an x of 50 goes to 56 and an
    // x of 56 goes to 112. tabWidth must be above 0 here because it divides.
    if (i < s.size()) x = (x / tabWidth + 1) * tabWidth;
    start = i + 1;
  }
  return x;
}

// The width of a line: tabs expanded when tabWidth is above 0.
int LineWidth(const TextFont& font, const std::u16string& s, int tabWidth) {
  if (tabWidth <= 0 || s.find(u'\t') == std::u16string::npos) return Width(font, s);
  return TabPieces(font, s, tabWidth, nullptr);
}

// Removes the "&" prefixes; "&&" stands for "&". Returns the underlined character's index or -1.
int StripPrefixes(std::u16string& s) {
  std::u16string out;
  int mnemonic = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "&" at the very end has nothing to mark, so it stays in the text.
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      // The first marked character wins. The index counts in the stripped text, so it is taken
      // before the character is appended: "a&bc" becomes "abc" with index 1.
      if (s[i] != u'&' && mnemonic < 0) mnemonic = static_cast<int>(out.size());
    }
    out.push_back(s[i]);
  }
  s.swap(out);
  return mnemonic;
}

// Breaks a paragraph into lines no wider than `width` at spaces; a word wider than the line stands alone.
std::vector<std::u16string> WrapWords(const TextFont& font, const std::u16string& para, int width, int tabWidth) {
  std::vector<std::u16string> lines;
  size_t pos = 0;
  std::u16string line;
  while (pos < para.size()) {
    size_t end = pos;
    while (end < para.size() && para[end] != u' ') ++end;
    std::u16string word = para.substr(pos, end - pos);
    std::u16string candidate = line.empty() ? word : line + u' ' + word;
    // The whole candidate is measured again rather than adding the word's width, because a tab's
    // advance depends on where it starts.
    if (!line.empty() && LineWidth(font, candidate, tabWidth) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    pos = end;
    while (pos < para.size() && para[pos] == u' ') ++pos;
  }
  // Runs for an empty paragraph too, so a blank line in the text still yields one empty line and
  // keeps its height.
  lines.push_back(line);
  return lines;
}

}  // namespace

std::u16string CutWithEllipsis(const TextFont& font, const std::u16string& text, int width, bool wordCut) {
  static const std::u16string kDots = u"...";
  if (Width(font, text) <= width) return text;
  if (wordCut) {
    // Ends of whole words, longest first.
    for (size_t end = text.size(); end > 0; --end) {
      // Stops only at the end of the text or just before a space, so that no word is split.
      if (end < text.size() && text[end] != u' ') continue;
      size_t cut = end;
      while (cut > 0 && text[cut - 1] == u' ') --cut;
      if (cut == 0) break;
      // The uncut text is already known to be too wide, and dots would only widen it.
      if (cut == text.size()) continue;
      std::u16string candidate = text.substr(0, cut) + kDots;
      if (Width(font, candidate) <= width) return candidate;
      // Skips the spaces just trimmed; the loop's own step then moves into the word before them.
      end = cut;
    }
  }
  // Reached when no whole word fits, or for a plain end cut. Drops one character at a time; the
  // last try is the dots alone, returned even when they are too wide.
  for (size_t n = text.size(); n > 0; --n) {
    std::u16string candidate = text.substr(0, n - 1) + kDots;
    if (Width(font, candidate) <= width || n == 1) return candidate;
  }
  return kDots;
}

TextLayoutResult LayoutText(const TextFont& font, const char16_t* text, int length, const RECT& rect, UINT format) {
  TextLayoutResult out;
  std::u16string all = (text && length > 0) ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
  int width = rect.right - rect.left;
  // Tab stops every eight average character widths.
  int tabWidth = (format & kDtExpandTabs) ? std::max(1, 8 * font.Metrics().averageWidth) : 0;
  std::vector<std::pair<std::u16string, int>> lines;  // text and mnemonic
  auto addParagraph = [&](std::u16string para) {
    int mnemonic = (format & kDtNoPrefix) ? -1 : StripPrefixes(para);
    if ((format & kDtWordBreak) && !(format & kDtSingleLine)) {
      int offset = 0;
      for (auto& l : WrapWords(font, para, width, tabWidth)) {
        // The mnemonic's index within its line: wrapping drops only spaces between words.
        int m = -1;
        if (mnemonic >= 0) {
          // The search starts where the previous line ended, so the second "ok" of "ok ok" is not
          // taken for the first.
          size_t found = para.find(l, static_cast<size_t>(offset));
          if (found != std::u16string::npos) {
            if (mnemonic >= static_cast<int>(found) && mnemonic < static_cast<int>(found + l.size()))
              m = mnemonic - static_cast<int>(found);
            offset = static_cast<int>(found + l.size());
          }
        }
        lines.emplace_back(l, m);
      }
    } else {
      lines.emplace_back(para, mnemonic);
    }
  };
  // In single-line mode line breaks are removed without a space in their place: "ab\ncd" becomes
  // "abcd".
  if (format & kDtSingleLine) {
    std::u16string one;
    for (char16_t c : all)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    addParagraph(one);
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
      if (i == all.size() || all[i] == u'\n' || all[i] == u'\r') {
        addParagraph(all.substr(start, i - start));
        // A carriage return with a line feed counts as one break, while either alone also breaks.
        // A text ending in a break gets a final empty line.
        if (i < all.size() && all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
  }
  int lineHeight = font.Metrics().height;
  int total = lineHeight * static_cast<int>(lines.size());
  int top = rect.top;
  if (format & kDtVCenter) top = rect.top + (rect.bottom - rect.top - total) / 2;
  else if (format & kDtBottom) top = rect.bottom - total;
  int maxWidth = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    TextLine line;
    line.text = lines[i].first;
    line.mnemonic = lines[i].second;
    // When only the size is asked for, lines stay uncut so that the result tells the room the full
    // text needs.
    if ((format & (kDtEndEllipsis | kDtWordEllipsis)) && !(format & kDtCalcRect)) {
      std::u16string cut = CutWithEllipsis(font, line.text, width, (format & kDtWordEllipsis) != 0);
      if (cut != line.text) {
        // The last three characters of a cut line are the dots, so an underlined character at or
        // after them has been cut away.
        if (line.mnemonic >= static_cast<int>(cut.size()) - 3) line.mnemonic = -1;
        line.text = cut;
      }
    }
    if (tabWidth > 0 && line.text.find(u'\t') != std::u16string::npos)
      line.width = TabPieces(font, line.text, tabWidth, &line.pieces);
    else
      line.width = Width(font, line.text);
    maxWidth = std::max(maxWidth, line.width);
    if (format & kDtCenter) line.x = rect.left + (width - line.width) / 2;
    else if (format & kDtRight) line.x = rect.right - line.width;
    else line.x = rect.left;
    line.y = top + lineHeight * static_cast<int>(i);
    out.lines.push_back(line);
  }
  out.bounds = RECT{rect.left, rect.top, rect.left + maxWidth, rect.top + total};
  if (format & kDtCalcRect) {
    if (format & kDtCenter) out.bounds = RECT{rect.left + (width - maxWidth) / 2, rect.top,
                                              rect.left + (width - maxWidth) / 2 + maxWidth, rect.top + total};
    else if (format & kDtRight) out.bounds = RECT{rect.right - maxWidth, rect.top, rect.right, rect.top + total};
  }
  // With vertical alignment the result runs from the rectangle's top to the bottom of the last
  // line: two lines centred in a height of four start one line down and give 3 line heights.
  out.result = (format & (kDtVCenter | kDtBottom)) && !(format & kDtCalcRect) ? top - rect.top + total : total;
  return out;
}

}  // namespace raster
