/*
 * Holds the font and text colour state of a DC and measures and draws text with it. A LOGFONT
 * becomes a raster font in FontObject::Font, which caches it; DcFont fetches that font for the
 * measuring and drawing calls. DrawText lays the text out first, then either reports the bounds or
 * paints the lines through each clip rectangle. DC state is read and written under the DC's lock,
 * and the font's own lock is taken inside it, so code holding a font's lock must not wait for a
 * DC's.
 */
#include <algorithm>

#include "GdiObjects.h"
#include "RasterBlit.h"
#include "TextFont.h"
#include "TextLayout.h"
#include "WideString.h"

namespace {

// Twelve units at 96 dpi, scaled with the screen: 144 dpi gives -18. Negative, as in LOGFONT,
// means character height rather than cell height.
int SystemFontHeight() { return -12 * Screen::Get().Dpi() / 96; }

std::shared_ptr<raster::TextFont> DcFont(DcObject& dc) {
  auto font = std::dynamic_pointer_cast<FontObject>(dc.m_font);
  // A DC whose m_font is not a FontObject falls back to the stock system font; the result can
  // still be null, which callers check.
  if (!font) font = gdi::FindAs<FontObject>(GetStockObject(SYSTEM_FONT));
  return font ? font->Font() : nullptr;
}

int Length(LPCWSTR text, int length) {
  if (!text) return 0;
  // A negative length means the text ends with a zero character.
  return length < 0 ? static_cast<int>(wcslen(text)) : length;
}

// A DC attribute set under the DC's lock: the previous value, or failed when there is no such DC.
template <typename T>
T SetDcAttribute(HDC dc, T DcObject::*member, T value, T failed) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return failed;
  std::lock_guard<std::mutex> guard(object->m_lock);
  T previous = (*object).*member;
  (*object).*member = value;
  return previous;
}

template <typename T>
T GetDcAttribute(HDC dc, T DcObject::*member, T failed) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return failed;
  std::lock_guard<std::mutex> guard(object->m_lock);
  return (*object).*member;
}

}  // namespace

std::shared_ptr<raster::TextFont> FontObject::Font() {
  std::lock_guard<std::mutex> guard(m_lock);
  int dpi = Screen::Get().Dpi();
  // A font not marked m_system is kept once made; a system font is made again when the screen's
  // dpi differs from the one it was made for.
  if (m_font && (!m_system || m_fontDpi == dpi)) return m_font;
  LOGFONT lf = Description();
  raster::FontRequest request;
  // Takes the name up to its first zero, or all LF_FACESIZE characters when there is none.
  request.face = std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, 0));
  // Zero height and zero weight mean "default" in a LOGFONT, so they are replaced before the
  // request is made.
  request.height = lf.lfHeight ? static_cast<int>(lf.lfHeight) : SystemFontHeight();
  request.weight = lf.lfWeight ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
  request.italic = lf.lfItalic != 0;
  request.underline = lf.lfUnderline != 0;
  request.strikeOut = lf.lfStrikeOut != 0;
  m_font = raster::TextFont::Get(request);
  m_fontDpi = dpi;
  return m_font;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto object = std::make_shared<FontObject>();
  object->m_logFont = *font;
  // Forces an end to the name, cutting one that fills the whole array.
  object->m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  // Makes the raster font now, so a font that can't be had fails here and no handle is given out.
  if (!object->Font()) return nullptr;
  return static_cast<HFONT>(gdi::Add(object));
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, the failure
  // result.
  return SetDcAttribute(dc, &DcObject::m_textColor, color & 0xFFFFFFu, CLR_INVALID);
}

COLORREF GetTextColor(HDC dc) { return GetDcAttribute(dc, &DcObject::m_textColor, CLR_INVALID); }

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return SetDcAttribute(dc, &DcObject::m_bkColor, color & 0xFFFFFFu, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc) { return GetDcAttribute(dc, &DcObject::m_bkColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  // Both valid modes are nonzero, so 0 can stand for failure.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return SetDcAttribute(dc, &DcObject::m_bkMode, mode, 0);
}

int GetBkMode(HDC dc) { return GetDcAttribute(dc, &DcObject::m_bkMode, 0); }

BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int length, SIZE* size) {
  return GetTextExtentExPoint(dc, text, length, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size) {
  auto object = gdi::FindAs<DcObject>(dc);
  // Unlike DrawText, a negative length is refused here, not taken as zero-terminated text.
  if (!object || (!text && length > 0) || length < 0) return FALSE;
  std::shared_ptr<raster::TextFont> font;
  {
    // The lock covers only the font lookup; the shared pointer keeps the font alive for the
    // measuring after it.
    std::lock_guard<std::mutex> guard(object->m_lock);
    font = DcFont(*object);
  }
  if (!font) return FALSE;
  std::vector<int> widths = font->PartialWidths(text, length);
  // The widths are running totals, so the count stops at the first one over maxExtent: totals 5,
  // 12, 18 with maxExtent 12 give 2.
  if (fit) {
    int n = 0;
    while (n < length && widths[static_cast<size_t>(n)] <= maxExtent) ++n;
    *fit = n;
  }
  if (dx) {
    // With fit given, dx receives only the entries that fit; otherwise it must have room for
    // length entries.
    int n = fit ? *fit : length;
    std::copy_n(widths.begin(), n, dx);
  }
  if (size) {
    // widths.back() would be undefined on an empty list, hence the test for length.
    size->cx = length > 0 ? widths.back() : 0;
    size->cy = font->Metrics().height;
  }
  return TRUE;
}

int DrawText(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !rect) return 0;
  length = Length(text, length);
  std::lock_guard<std::mutex> guard(object->m_lock);
  auto font = DcFont(*object);
  if (!font) return 0;
  raster::TextLayoutResult layout = raster::LayoutText(*font, text, length, *rect, format);
  // Measuring only: nothing is painted, and the left edge moves only for centred or right-aligned
  // text.
  if (format & DT_CALCRECT) {
    rect->right = layout.bounds.right;
    rect->bottom = layout.bounds.bottom;
    if (format & (DT_CENTER | DT_RIGHT)) rect->left = layout.bounds.left;
    return layout.result;
  }
  raster::Surface target = object->Pixels();
  // A copy, so narrowing it to the rectangle below leaves the DC's own clip alone.
  Region clip = object->Clip();
  if (!(format & DT_NOCLIP)) {
    POINT a = object->ToDevice(rect->left, rect->top), b = object->ToDevice(rect->right, rect->bottom);
    clip.Intersect(RECT{a.x, a.y, b.x, b.y});
  }
  uint32_t colour = raster::FromColorRef(object->m_textColor);
  int lineHeight = font->Metrics().height;
  for (const auto& line : layout.lines) {
    POINT p = object->ToDevice(line.x, line.y);
    for (const RECT& r : clip.Rects()) {
      // The background goes down before the glyphs of the same line, or it would cover them.
      if (object->m_bkMode == OPAQUE) {
        raster::Pattern back;
        back.solid = raster::FromColorRef(object->m_bkColor);
        raster::FillRect(target, RECT{p.x, p.y, p.x + line.width, p.y + lineHeight}, back, r);
      }
      std::vector<raster::TextPiece> pieces = line.pieces;
      // A line that the layout did not split is drawn as one piece from its start.
      if (pieces.empty()) pieces.push_back(raster::TextPiece{0, static_cast<int>(line.text.size()), 0});
      for (const raster::TextPiece& piece : pieces) {
        const char16_t* part = line.text.data() + piece.start;
        font->Draw(target, p.x + piece.x, p.y, part, piece.length, colour, r);
        // Turns the mnemonic's index in the line into one in the piece: index 5 in a piece that
        // starts at 3 with length 4 gives 2, so only that character is underlined. A negative
        // mnemonic means none.
        int m = line.mnemonic - piece.start;
        if (line.mnemonic >= 0 && m >= 0 && m < piece.length)
          font->DrawUnderline(target, p.x + piece.x, p.y, part, piece.length, m, m + 1, colour, r);
      }
    }
  }
  return layout.result;
}
