// A font of the text engine: one DejaVu face at one pixel size, shaped by HarfBuzz and drawn from FreeType's
// greyscale glyphs. Every face name maps to "DejaVu Sans", or to the face that TARVEL_FONT_FACE names.
// Objects are shared and may be used from any thread; one lock guards FreeType and HarfBuzz.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RasterSurface.h"

namespace raster {

struct FontRequest {
  std::u16string face;  // as asked for; mapped to a DejaVu family
  int height = 0;       // positive: the cell height (ascent + descent); negative: the em height; 0: 12 pixels
  int weight = 400;     // 600 and up is bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  bool operator==(const FontRequest&) const = default;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;           // ascent + descent
  int internalLeading = 0;  // height - em
  int averageWidth = 0;     // advance of "x"
  int maxWidth = 0;
};

// A shaped line of text: glyphs in visual order with their pen positions.
struct ShapedText {
  struct Glyph {
    unsigned index;
    int x;         // pen position from the line's start, in pixels
    int cluster;   // UTF-16 offset of the character it came from
  };
  std::vector<Glyph> glyphs;
  int width = 0;
};

class TextFont {
 public:
  // The shared font for the request; null when DejaVu cannot provide it.
  static std::shared_ptr<TextFont> Get(const FontRequest& request);
  ~TextFont();

  const FontRequest& Spec() const { return request_; }
  const FontMetrics& Metrics() const { return metrics_; }
  // The DejaVu family and style that were matched ("DejaVu Sans Mono", "Bold Oblique").
  const std::string& Family() const { return family_; }
  const std::string& Style() const { return style_; }

  ShapedText Shape(const char16_t* text, int length) const;
  // Width of the text in pixels.
  int Measure(const char16_t* text, int length) const;
  // For each character, the width of the text up to and including it (GetTextExtentExPoint's table).
  std::vector<int> PartialWidths(const char16_t* text, int length) const;

  // Draws the line with its top-left corner at (x, y), blending the glyphs' coverage in the colour (RGB32);
  // underline and strike-out as the font asks. Returns the width.
  int Draw(const Surface& dst, int x, int y, const char16_t* text, int length, uint32_t rgb, const RECT& clip) const;
  // A line under the character range [from, to) of the text drawn at (x, y) (the mnemonic underline).
  void DrawUnderline(const Surface& dst, int x, int y, const char16_t* text, int length, int from, int to,
                     uint32_t rgb, const RECT& clip) const;

 private:
  struct Impl;
  TextFont(const FontRequest& request);
  bool Open();
  void DrawBar(const Surface& dst, int x, int y, int width, int offset, int thickness, uint32_t rgb,
               const RECT& clip) const;

  FontRequest request_;
  FontMetrics metrics_;
  std::string family_;
  std::string style_;
  std::unique_ptr<Impl> impl_;
};

// The family every face name maps to: TARVEL_FONT_FACE, else "DejaVu Sans".
std::string MappedFamily();

}  // namespace raster
