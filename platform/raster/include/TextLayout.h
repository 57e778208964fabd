// Lays out a text in a rectangle the way DrawText does: mnemonic prefixes, line breaks, word wrapping,
// ellipses, alignment. The caller draws the lines.
#pragma once

#include <string>
#include <vector>

#include "TextFont.h"

namespace raster {

// DrawText formats.
constexpr UINT kDtCenter = 0x1;
constexpr UINT kDtRight = 0x2;
constexpr UINT kDtVCenter = 0x4;
constexpr UINT kDtBottom = 0x8;
constexpr UINT kDtWordBreak = 0x10;
constexpr UINT kDtSingleLine = 0x20;
constexpr UINT kDtExpandTabs = 0x40;
constexpr UINT kDtNoClip = 0x100;
constexpr UINT kDtCalcRect = 0x400;
constexpr UINT kDtNoPrefix = 0x800;
constexpr UINT kDtEndEllipsis = 0x8000;
constexpr UINT kDtWordEllipsis = 0x40000;

// A part of a line between tabs (DT_EXPANDTABS): its characters and where it starts, from the line's left edge.
struct TextPiece {
  int start = 0;
  int length = 0;
  int x = 0;
};

struct TextLine {
  std::u16string text;
  std::vector<TextPiece> pieces;  // a line with expanded tabs: its parts; empty: the whole text at x
  int mnemonic = -1;  // index of the character the prefix "&" underlines, or -1
  int x = 0;          // left edge of the line
  int y = 0;          // top of the line
  int width = 0;
};

struct TextLayoutResult {
  std::vector<TextLine> lines;
  RECT bounds{};   // the rectangle the lines cover (what DT_CALCRECT reports)
  int result = 0;  // DrawText's result: the text's height, or with DT_VCENTER / DT_BOTTOM the offset from the
                   // rectangle's top to the text's bottom
};

TextLayoutResult LayoutText(const TextFont& font, const char16_t* text, int length, const RECT& rect, UINT format);

// The text cut so that it and "..." fit the width: after the last whole word that fits (wordCut), else inside.
std::u16string CutWithEllipsis(const TextFont& font, const std::u16string& text, int width, bool wordCut);

}  // namespace raster
