/*
 * Opens a font through fontconfig and FreeType, shapes UTF-16 text with HarfBuzz and paints the
 * glyphs onto a surface. Get hands out shared fonts from a process-wide list, and Open fills in
 * the metrics and the HarfBuzz font that the other methods rely on. Measuring, partial widths and
 * drawing all go through Shape, so they agree on pixel positions. Shape takes the engine lock
 * itself and the lock is not recursive, so it must not be called with that lock held. Where both
 * locks are needed, the font list's lock is taken before the engine lock.
 */
#include "TextFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>


namespace raster {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";

// FreeType, HarfBuzz and the glyph caches are used under this one lock.
std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

FT_Library Library() {
  // Runs once per process; a failed start is remembered as null and not tried again, so Open keeps
  // failing from then on.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return library;
}

// A fontconfig configuration that knows the DejaVu folder and nothing else.
FcConfig* Config() {
  static FcConfig* config = [] {
    std::string xml = std::string("<?xml version=\"1.0\"?><fontconfig><dir>") + kFontFolder +
                      "</dir><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
    FcConfig* c = FcConfigCreate();
    if (c && (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse) ||
              !FcConfigBuildFonts(c))) {
      // A configuration that failed to load is dropped, and the null is kept for the rest of the
      // process.
      FcConfigDestroy(c);
      c = nullptr;
    }
    return c;
  }();
  return config;
}

bool HasFamily(FcPattern* pattern, const std::string& family) {
  FcChar8* value = nullptr;
  // A pattern can list several family names, so each is compared, exactly and with case.
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (family == reinterpret_cast<const char*>(value)) return true;
  return false;
}

// Tests single UTF-16 units, so characters stored as surrogate pairs count as left-to-right.
bool IsRightToLeft(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Covers ASCII spaces, punctuation and control characters. Digits are not neutral, so they break a
// right-to-left run.
bool IsNeutral(char16_t c) {
  return c < 0x80 && !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
}

// Turns 26.6 fixed point into whole pixels, with halves going away from zero: 96 (1.5 pixels)
// gives 2 and -96 gives -2. Negating first keeps both signs symmetric.
int RoundPixels(hb_position_t v) { return (v >= 0) ? (v + 32) >> 6 : -((-v + 32) >> 6); }

}  // namespace

// The variable is read on each call; unset and empty both mean the default family.
std::string MappedFamily() {
  const char* face = std::getenv("TARVEL_FONT_FACE");
  return (face && *face) ? std::string(face) : std::string("DejaVu Sans");
}

struct TextFont::Impl {
  struct Glyph {
    std::vector<uint8_t> coverage;
    // left is the distance from the pen to the bitmap's first column, and top is the height of its
    // first row above the baseline.
    int width = 0, height = 0, left = 0, top = 0;
  };
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
  // Offsets are pixels from the baseline, the underline's counted downwards and the strike's
  // upwards. DrawBar counts upwards, so the underline's is negated when passed.
  int underlineOffset = 0, underlineThickness = 1;
  int strikeOffset = 0, strikeThickness = 1;
  std::unordered_map<unsigned, Glyph> glyphs;  // guarded by the engine lock

  ~Impl() {
    if (font) hb_font_destroy(font);
    if (face) FT_Done_Face(face);
  }

  // The caller must hold the engine lock, because this uses the face's single glyph slot and may
  // grow the map.
  const Glyph& Render(unsigned index) {
    auto it = glyphs.find(index);
    if (it != glyphs.end()) return it->second;
    // The entry is added before loading, so a glyph that fails stays cached as an empty bitmap and
    // draws nothing. References to map elements survive rehashing, which lets Draw keep pointers
    // to several glyphs while more are added.
    Glyph& g = glyphs[index];
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      g.width = static_cast<int>(b.width);
      g.height = static_cast<int>(b.rows);
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.coverage.resize(static_cast<size_t>(g.width) * g.height);
      for (int y = 0; y < g.height; ++y) {
        // FreeType rows may be padded, so the source steps by pitch while the copy is packed to
        // exactly width bytes per row.
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        std::copy(row, row + g.width, g.coverage.data() + static_cast<size_t>(y) * g.width);
      }
    }
    return g;
  }
};

std::shared_ptr<TextFont> TextFont::Get(const FontRequest& request) {
  static std::mutex cacheLock;
  static std::vector<std::shared_ptr<TextFont>> cache;
  // Held through Open as well, so two threads asking for the same font cannot both open it.
  std::lock_guard<std::mutex> guard(cacheLock);
  std::string family = MappedFamily();
  for (auto& f : cache)
    if (f->request_ == request && f->family_ == family) return f;
  // Declared outside the locked block on purpose: if Open fails, the engine lock is released
  // before this pointer is destroyed. The destructor takes the same lock and would otherwise
  // deadlock.
  std::shared_ptr<TextFont> font(new TextFont(request));
  {
    std::lock_guard<std::mutex> engine(EngineLock());
    if (!font->Open()) return nullptr;
  }
  cache.push_back(font);
  return font;
}

TextFont::TextFont(const FontRequest& request) : request_(request), impl_(std::make_unique<Impl>()) {}

TextFont::~TextFont() {
  std::lock_guard<std::mutex> engine(EngineLock());
  // Reset here, under the lock, because normal member destruction would free the face only after
  // the guard had gone.
  impl_.reset();
}

// Must be called with the engine lock held. On failure, whatever was already opened stays in impl_
// for the destructor to release.
bool TextFont::Open() {
  FT_Library library = Library();
  FcConfig* config = Config();
  if (!library || !config) return false;
  std::string family = MappedFamily();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, request_.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_BOOK);
  FcPatternAddInteger(pattern, FC_SLANT, request_.italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  // Both strings belong to match, so they have to be used before it is destroyed.
  FcChar8* file = nullptr;
  FcChar8* style = nullptr;
  int index = 0;
  // Fontconfig returns the closest font even when the family is absent, so the name is checked to
  // refuse a substitute.
  bool ok = HasFamily(match, family) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FcPatternGetString(match, FC_STYLE, 0, &style) == FcResultMatch) style_ = reinterpret_cast<char*>(style);
    family_ = family;
    ok = FT_New_Face(library, reinterpret_cast<const char*>(file), index, &impl_->face) == 0;
  }
  FcPatternDestroy(match);
  if (!ok) return false;

  FT_Face face = impl_->face;
  double upem = face->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double winAscent = os2 ? os2->usWinAscent : face->ascender;
  // FreeType gives the descender as a negative number below the baseline, while the OS/2 value is
  // positive, hence the sign change.
  double winDescent = os2 ? os2->usWinDescent : -face->descender;
  double em;
  if (request_.height > 0) {
    // A positive height is the full cell, ascent plus descent, and the em is worked back from it.
    // With 1000 units per em, ascent 900, descent 300 and height 24, the em is 20 and the ascent
    // 18. The descent takes the remaining 6, so rounding cannot change the requested height.
    em = request_.height * upem / (winAscent + winDescent);
    metrics_.ascent = static_cast<int>(std::lround(request_.height * winAscent / (winAscent + winDescent)));
    metrics_.descent = request_.height - metrics_.ascent;
  } else {
    // A negative height gives the em size directly, and zero means 12 pixels. With the same
    // example font, -20 also leads to ascent 18 and descent 6.
    em = request_.height < 0 ? -request_.height : 12;
    metrics_.ascent = static_cast<int>(std::lround(winAscent * em / upem));
    metrics_.descent = static_cast<int>(std::lround(winDescent * em / upem));
  }
  // At 72 dpi one point equals one pixel, so the em in 26.6 units is passed unchanged as the size.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return false;
  metrics_.height = metrics_.ascent + metrics_.descent;
  metrics_.internalLeading = std::max(0, metrics_.height - static_cast<int>(std::lround(em)));
  auto scale = [&](double units) { return static_cast<int>(std::lround(units * em / upem)); };
  // The font stores positions below the baseline as negative. The minimum of 1 keeps the line
  // below the baseline and visible at small sizes.
  impl_->underlineOffset = std::max(1, scale(-face->underline_position));
  impl_->underlineThickness = std::max(1, scale(face->underline_thickness));
  impl_->strikeOffset = os2 ? scale(os2->yStrikeoutPosition) : metrics_.ascent / 3;
  impl_->strikeThickness = std::max(1, os2 ? scale(os2->yStrikeoutSize) : 1);

  // Created after the size is set, because HarfBuzz takes its scale from the face at this moment.
  // It holds its own reference to the face, so Impl releases both.
  impl_->font = hb_ft_font_create_referenced(face);
  // These match the flags in Render, so the advances used for layout belong to the same hinted
  // outlines that get drawn.
  hb_ft_font_set_load_flags(impl_->font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
  int maxAdvance = 0;
  FT_Fixed advance = 0;
  // Only printable ASCII is measured, so maxWidth can be smaller than the widest glyph in the
  // font. Advances come in 16.16 fixed point, and adding 0x8000 rounds them to the nearest pixel.
  for (FT_ULong c = 0x20; c < 0x7F; ++c) {
    FT_UInt g = FT_Get_Char_Index(face, c);
    if (g && FT_Get_Advance(face, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT, &advance) == 0)
      maxAdvance = std::max(maxAdvance, static_cast<int>((advance + 0x8000) >> 16));
  }
  metrics_.maxWidth = maxAdvance;
  FT_UInt x = FT_Get_Char_Index(face, 'x');
  if (x && FT_Get_Advance(face, x, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT, &advance) == 0)
    metrics_.averageWidth = static_cast<int>((advance + 0x8000) >> 16);
  return true;
}

ShapedText TextFont::Shape(const char16_t* text, int length) const {
  ShapedText out;
  if (!text || length <= 0) return out;
  // Directions: right-to-left letters make right-to-left runs; neutral characters between two of them join them.
  std::vector<bool> rtl(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) rtl[static_cast<size_t>(i)] = IsRightToLeft(text[i]);
  for (int i = 0; i < length; ++i) {
    if (!IsNeutral(text[i])) continue;
    // Looks past neighbouring neutrals to the nearest real characters, whose directions are
    // already settled. A space between two Hebrew letters joins their run; one between a Hebrew
    // letter and a Latin one, or at either end of the text, stays left-to-right.
    int before = i - 1, after = i + 1;
    while (before >= 0 && IsNeutral(text[before])) --before;
    while (after < length && IsNeutral(text[after])) ++after;
    rtl[static_cast<size_t>(i)] = before >= 0 && after < length && rtl[static_cast<size_t>(before)] &&
                                  rtl[static_cast<size_t>(after)];
  }
  // Kerning and optional ligatures are switched off for the whole run. Features that are not
  // listed, such as Arabic joining forms, keep their defaults.
  static const hb_feature_t kFeatures[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  std::lock_guard<std::mutex> engine(EngineLock());
  hb_buffer_t* buffer = hb_buffer_create();
  int pen = 0;
  // Each pass shapes one stretch of equal direction. Runs are placed from left to right in text
  // order, and HarfBuzz puts the glyphs inside a right-to-left run into visual order.
  for (int start = 0; start < length;) {
    int end = start + 1;
    while (end < length && rtl[static_cast<size_t>(end)] == rtl[static_cast<size_t>(start)]) ++end;
    // Also clears the direction and script of the previous run, so that they are worked out
    // afresh.
    hb_buffer_clear_contents(buffer);
    // The whole text is passed with a window onto the run, so letters at its edges are shaped in
    // context and cluster values index the full text.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), length, static_cast<unsigned>(start),
                        end - start);
    // Set before the guess, which fills in only what is still unset.
    hb_buffer_set_direction(buffer, rtl[static_cast<size_t>(start)] ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(impl_->font, buffer, kFeatures, sizeof(kFeatures) / sizeof(kFeatures[0]));
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
      // After shaping, codepoint holds a glyph index. The x offset moves this glyph alone, while
      // rounding each advance keeps the pen on whole pixels.
      out.glyphs.push_back({info[i].codepoint, pen + RoundPixels(pos[i].x_offset), static_cast<int>(info[i].cluster)});
      pen += RoundPixels(pos[i].x_advance);
    }
    start = end;
  }
  hb_buffer_destroy(buffer);
  out.width = pen;
  return out;
}

int TextFont::Measure(const char16_t* text, int length) const { return Shape(text, length).width; }

// Entry i is the width of the text up to and including unit i. Advances of 5 and 7 give 5 and 12;
// a unit without a glyph of its own, such as the second half of a surrogate pair, repeats the
// value before it.
std::vector<int> TextFont::PartialWidths(const char16_t* text, int length) const {
  std::vector<int> widths(static_cast<size_t>(std::max(0, length)), 0);
  ShapedText shaped = Shape(text, length);
  // A glyph's advance is the distance to the next glyph's pen position; it belongs to its cluster's character.
  std::vector<int> own(widths.size(), 0);
  for (size_t i = 0; i < shaped.glyphs.size(); ++i) {
    int next = i + 1 < shaped.glyphs.size() ? shaped.glyphs[i + 1].x : shaped.width;
    int c = shaped.glyphs[i].cluster;
    if (c >= 0 && c < length) own[static_cast<size_t>(c)] += next - shaped.glyphs[i].x;
  }
  int sum = 0;
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = (sum += own[i]);
  return widths;
}

void TextFont::DrawBar(const Surface& dst, int x, int y, int width, int offset, int thickness, uint32_t rgb,
                       const RECT& clip) const {
  RECT area = ClipToSurface(dst, clip);
  // y is the top of the text cell and a positive offset goes up from the baseline. With y 10,
  // ascent 18 and offset -2, the bar starts at row 30.
  int top = y + metrics_.ascent - offset;
  uint32_t v = SolidToNative(dst, rgb);
  for (int yy = std::max(top, static_cast<int>(area.top)); yy < std::min(top + thickness, static_cast<int>(area.bottom)); ++yy)
    for (int xx = std::max(x, static_cast<int>(area.left)); xx < std::min(x + width, static_cast<int>(area.right)); ++xx)
      WriteNative(dst, xx, yy, v);
}

int TextFont::Draw(const Surface& dst, int x, int y, const char16_t* text, int length, uint32_t rgb,
                   const RECT& clip) const {
  ShapedText shaped = Shape(text, length);
  if (dst.Empty()) return shaped.width;
  std::vector<const Impl::Glyph*> glyphs;
  {
    // Taken only after Shape has released it. Blending below runs without the lock, since a cached
    // glyph is not changed once filled.
    std::lock_guard<std::mutex> engine(EngineLock());
    for (const auto& g : shaped.glyphs) glyphs.push_back(&impl_->Render(g.index));
  }
  RECT area = ClipToSurface(dst, clip);
  int baseline = y + metrics_.ascent;
  bool direct = dst.bpp == 32 || dst.bpp == 24;
  int bytes = dst.bpp / 8;
  uint32_t solid = SolidToNative(dst, rgb);
  uint32_t cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;
  for (size_t n = 0; n < glyphs.size(); ++n) {
    const Impl::Glyph& g = *glyphs[n];
    int gx = x + shaped.glyphs[n].x + g.left;
    int gy = baseline - g.top;
    // Clipping the glyph box once up front keeps the pixel loops free of bounds checks; a glyph
    // fully outside gives an empty range.
    int x0 = std::max(gx, static_cast<int>(area.left)), x1 = std::min(gx + g.width, static_cast<int>(area.right));
    int y0 = std::max(gy, static_cast<int>(area.top)), y1 = std::min(gy + g.height, static_cast<int>(area.bottom));
    for (int yy = y0; yy < y1; ++yy) {
      const uint8_t* cov = g.coverage.data() + static_cast<size_t>(yy - gy) * g.width;
      uint8_t* row = dst.Row(yy);
      for (int xx = x0; xx < x1; ++xx) {
        uint32_t a = cov[xx - gx];
        if (!a) continue;
        if (direct) {
          uint8_t* p = row + static_cast<ptrdiff_t>(xx) * bytes;
          // Mixes text and background by coverage, with 127 added to round to nearest. Coverage
          // 255 stores the text colour exactly, and 128 of a 255 channel over 0 gives 128.
          p[0] = static_cast<uint8_t>((cb * a + p[0] * (255 - a) + 127) / 255);
          p[1] = static_cast<uint8_t>((cg * a + p[1] * (255 - a) + 127) / 255);
          p[2] = static_cast<uint8_t>((cr * a + p[2] * (255 - a) + 127) / 255);
        } else if (a >= 128) {
          // Surfaces of 16 bits or fewer are not blended: a pixel covered by about half or more
          // takes the solid colour, and the rest keep the background.
          WriteNative(dst, xx, yy, solid);
        }
      }
    }
  }
  if (request_.underline)
    DrawBar(dst, x, y, shaped.width, -impl_->underlineOffset, impl_->underlineThickness, rgb, clip);
  if (request_.strikeOut) DrawBar(dst, x, y, shaped.width, impl_->strikeOffset, impl_->strikeThickness, rgb, clip);
  return shaped.width;
}

void TextFont::DrawUnderline(const Surface& dst, int x, int y, const char16_t* text, int length, int from, int to,
                             uint32_t rgb, const RECT& clip) const {
  // The range runs from from up to but not including to. Rejecting bad ranges here also keeps the
  // index lookups below within bounds.
  if (from < 0 || to > length || from >= to) return;
  std::vector<int> widths = PartialWidths(text, length);
  // With widths 5, 12 and 18, from 1 and to 3, the bar starts at 5 and is 13 pixels wide.
  int left = from > 0 ? widths[static_cast<size_t>(from - 1)] : 0;
  int right = widths[static_cast<size_t>(to - 1)];
  DrawBar(dst, x + left, y, right - left, -impl_->underlineOffset, impl_->underlineThickness, rgb, clip);
}

}  // namespace raster
