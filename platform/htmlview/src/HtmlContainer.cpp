/*
 * Answers litehtml's callbacks with GDI calls, so that litehtml can lay a page out and paint it.
 * During layout it makes fonts, measures text in a DC of its own, reports picture sizes and queues
 * the picture sources the page asks for. Painting happens between BeginDraw and EndDraw, which set
 * the target DC and the area; set_clip and del_clip keep a stack of rectangles inside that area.
 * The owner collects queued sources and drawn bitmaps with the Take methods. Text arrives as UTF-8
 * and goes through Utf16 before it reaches GDI.
 */
#include "HtmlContainer.h"

#include <algorithm>
#include <cstring>

#include "GdiObjects.h"
#include "Rect.h"
#include "Screen.h"
#include "TextFont.h"

namespace htmlview {

namespace {

COLORREF ColorOf(const litehtml::web_color& c) { return RGB(c.red, c.green, c.blue); }

void Fill(HDC dc, int x, int y, int width, int height, COLORREF color) {
  // Boxes without an area are common in a layout and draw nothing.
  if (width <= 0 || height <= 0) return;
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{x, y, x + width, y + height};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Words longer than this reach litehtml in pieces of this many characters, so that they wrap.
constexpr size_t kLongWord = 24;

}  // namespace

// Decodes UTF-8 and puts U+FFFD for what it cannot read. After a bad sequence it moves on by one
// byte only, so a good character right behind it survives: E2 82 41 gives U+FFFD, U+FFFD, "A".
std::u16string Utf16(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned c = s[i];
    unsigned cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // The length is tested first, so a sequence cut off at the end is not read past it.
      if (i + k >= length || (s[i + k] & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    i += extra + 1;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Beyond 16 bits a character becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
      // gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // Four bytes can encode values above U+10FFFF; the whole sequence becomes one replacement.
      out.push_back(0xFFFD);
    }
  }
  return out;
}

std::string Utf8(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length + length / 4);
  for (size_t i = 0; i < length; ++i) {
    unsigned cp = text[i];
    // A high surrogate counts only with a low one behind it, and the pair uses up two units. A
    // lone half falls to the next branch and becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == 0) continue;  // litehtml reads C strings
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Four, six and six bits: U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// A DC of its own lets text be measured when nothing is being painted.
HtmlContainer::HtmlContainer() { m_measureDc = CreateCompatibleDC(nullptr); }

HtmlContainer::~HtmlContainer() { DeleteDC(m_measureDc); }

// Hands over the queue and leaves it empty. m_requestedSet is kept, so a source already taken is
// not queued again until ForgetPictures.
std::vector<std::string> HtmlContainer::TakeRequestedPictures() {
  std::vector<std::string> out;
  out.swap(m_requested);
  return out;
}

void HtmlContainer::ForgetPictures() {
  m_requested.clear();
  m_requestedSet.clear();
  m_imageSources.clear();
}

// The DC is borrowed, not owned. The members are set before ApplyClip, which reads them; clips
// left from an earlier drawing are dropped.
void HtmlContainer::BeginDraw(HDC dc, const RECT& area) {
  m_drawDc = dc;
  m_area = area;
  m_clips.clear();
  SetBkMode(dc, TRANSPARENT);
  ApplyClip();
}

void HtmlContainer::EndDraw() {
  // Lifts the clip, so that the caller gets the DC back unrestricted.
  if (m_drawDc) SelectClipRgn(m_drawDc, nullptr);
  m_clips.clear();
  m_drawDc = nullptr;
}

// Returns the bitmaps draw_background has painted since the last call, and starts a new set.
std::set<HBITMAP> HtmlContainer::TakeDrawnBitmaps() {
  std::set<HBITMAP> out;
  out.swap(m_drawnBitmaps);
  return out;
}

litehtml::uint_ptr HtmlContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm) {
  LOGFONT lf{};
  // Negative for the em height. At least 1, because a height of 0 would ask for GDI's default
  // size.
  lf.lfHeight = -std::clamp(size, 1, 2000);
  lf.lfWeight = weight;
  lf.lfItalic = italic == litehtml::fontStyleItalic;
  lf.lfUnderline = (decoration & litehtml::font_decoration_underline) != 0;
  lf.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) != 0;
  std::u16string face = Utf16(faceName ? faceName : "Tahoma", faceName ? strlen(faceName) : 6);
  // Leaves room for the terminating zero, which the cleared LOGFONT already holds.
  face = face.substr(0, LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirect(&lf);
  if (fm) {
    auto object = gdi::FindAs<FontObject>(font);
    std::shared_ptr<raster::TextFont> text = object ? object->Font() : nullptr;
    if (text) {
      const raster::FontMetrics& m = text->Metrics();
      fm->ascent = m.ascent;
      fm->descent = m.descent;
      fm->height = m.height;
      // An estimate from the ascent, kept at 1 or more.
      fm->x_height = std::max(1, m.ascent / 2);
    } else {
      // Without a font object the metrics come from the size: 16 gives ascent 16, descent 4,
      // height 20 and x-height 8.
      fm->ascent = size;
      fm->descent = size / 4;
      fm->height = fm->ascent + fm->descent;
      fm->x_height = size / 2;
    }
    // Underlined or struck-out text needs its spaces drawn too, or the line would have gaps
    // between words.
    fm->draw_spaces = lf.lfUnderline || lf.lfStrikeOut;
  }
  // litehtml keeps the handle as a number and gives it back through delete_font, which deletes it.
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

void HtmlContainer::delete_font(litehtml::uint_ptr font) { DeleteObject(reinterpret_cast<HGDIOBJ>(font)); }

int HtmlContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  std::u16string wide = Utf16(text, strlen(text));
  HGDIOBJ old = SelectObject(m_measureDc, reinterpret_cast<HGDIOBJ>(font));
  SIZE size{};
  GetTextExtentPoint32(m_measureDc, wide.c_str(), static_cast<int>(wide.size()), &size);
  // The font must not stay selected: litehtml may delete it while the measuring DC lives on.
  SelectObject(m_measureDc, old);
  return size.cx;
}

void HtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                              litehtml::web_color color, const litehtml::position& pos) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  std::u16string wide = Utf16(text, strlen(text));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
  SetTextColor(dc, ColorOf(color));
  SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, pos.left(), pos.top(), 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
  SelectObject(dc, old);
}

// Whole-number division rounds down: 12 pt at 96 dpi is 16 px, 10 pt is 13.
int HtmlContainer::pt_to_px(int pt) const { return pt * m_dpi / 72; }

int HtmlContainer::get_default_font_size() const { return pt_to_px(m_defaultPoints); }

void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const litehtml::position& p = marker.pos;
  COLORREF color = ColorOf(marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_disc:
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_square: {
      // Two thirds of the marker box's shorter side, centred: a 12 x 12 box gives a side of 8 with
      // 2 px around it.
      int side = std::max(2, std::min(p.width, p.height) * 2 / 3);
      int x = p.x + (p.width - side) / 2, y = p.y + (p.height - side) / 2;
      // The circle is drawn as a hollow square of four bars, the disc and the square as a filled
      // one.
      if (marker.marker_type == litehtml::list_style_type_circle) {
        int t = std::max(1, m_dpi / 96);
        Fill(dc, x, y, side, t, color);
        Fill(dc, x, y + side - t, side, t, color);
        Fill(dc, x, y, t, side, color);
        Fill(dc, x + side - t, y, t, side, color);
      } else {
        Fill(dc, x, y, side, side, color);
      }
      return;
    }
    default: {
      if (!marker.font) return;
      std::u16string number = Utf16(std::to_string(marker.index).c_str(), std::to_string(marker.index).size()) + u".";
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(marker.font));
      SetTextColor(dc, color);
      SetBkMode(dc, TRANSPARENT);
      SIZE size{};
      GetTextExtentPoint32(dc, number.c_str(), static_cast<int>(number.size()), &size);
      // Ends at the box's right edge and grows to the left, so numbers of different lengths line
      // up at the dot.
      RECT r{p.right() - size.cx, p.top(), p.right(), p.bottom()};
      DrawText(dc, number.c_str(), static_cast<int>(number.size()), &r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER);
      SelectObject(dc, old);
      return;
    }
  }
}

void HtmlContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
  if (!src || !*src) return;
  std::string s(src);
  // insert().second is true only for a new source, so a picture used many times is queued once, in
  // order of first use.
  if (m_requestedSet.insert(s).second) m_requested.push_back(s);
}

void HtmlContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
  sz.width = 0;
  sz.height = 0;
  if (!src) return;
  std::string s(src);
  // The owner may have set no lookup; each picture then counts as unanswered.
  const PictureState* picture = lookupPicture ? lookupPicture(s) : nullptr;
  if (picture && picture->answered) {
    sz.width = picture->width;
    sz.height = picture->height;
  } else if (IsImageElementSource(s)) {
    // An img element holds a 16 x 16 place until its picture is answered; other sources take no
    // room.
    sz.width = 16;
    sz.height = 16;
  }
}

// Paints a box's colour and its picture; img elements come through here as well. An answered
// picture is copied or stretched once, and an unanswered one gets a frame only if it belongs to an
// img element.
void HtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const litehtml::position& clip = bg.clip_box;
  if (bg.image.empty()) {
    if (bg.color.alpha > 0) Fill(dc, clip.x, clip.y, clip.width, clip.height, ColorOf(bg.color));
    return;
  }
  if (bg.color.alpha > 0 && !IsImageElementSource(bg.image))
    Fill(dc, clip.x, clip.y, clip.width, clip.height, ColorOf(bg.color));
  const PictureState* picture = lookupPicture ? lookupPicture(bg.image) : nullptr;
  if (picture && picture->answered) {
    BITMAP info{};
    if (!picture->bitmap || !GetObject(picture->bitmap, sizeof info, &info)) return;  // deleted: nothing
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture->bitmap);
    // A size of 0 or less means the bitmap's own.
    int width = bg.image_size.width > 0 ? bg.image_size.width : info.bmWidth;
    int height = bg.image_size.height > 0 ? bg.image_size.height : info.bmHeight;
    RECT box{clip.left(), clip.top(), clip.right(), clip.bottom()}, inside;
    // SelectClipRgn replaces the DC's clip instead of narrowing it, so the current clip must be
    // intersected here or the picture could spill out of an outer box.
    IntersectRect(&inside, &box, &CurrentClip());
    HRGN region = CreateRectRgnIndirect(&inside);
    SelectClipRgn(dc, region);
    // The DC keeps a copy of the region, so this one can go at once.
    DeleteObject(region);
    int x = bg.position_x, y = bg.position_y;  // litehtml gives them on the page
    if (width == info.bmWidth && height == info.bmHeight)
      BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
    else
      StretchBlt(dc, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    m_drawnBitmaps.insert(picture->bitmap);
    // Puts the stacked clip back for whatever is drawn next.
    ApplyClip();
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  if (IsImageElementSource(bg.image)) {
    // The placeholder: a grey frame at the picture's size.
    const litehtml::position& b = bg.border_box;
    int t = std::max(1, m_dpi / 96);
    COLORREF grey = RGB(160, 160, 160);
    Fill(dc, b.x, b.y, b.width, t, grey);
    // The lower and right bars start `t` inside the edge, so the frame stays within the border
    // box.
    Fill(dc, b.x, b.bottom() - t, b.width, t, grey);
    Fill(dc, b.x, b.y, t, b.height, grey);
    Fill(dc, b.right() - t, b.y, t, b.height, grey);
  }
}

// Each visible border is a solid bar, whatever its style, and rounded corners are ignored. The
// left and right bars run the full height and come last, so their colours win at the corners.
void HtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& p, bool) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
  };
  if (visible(borders.top)) Fill(dc, p.x, p.y, p.width, borders.top.width, ColorOf(borders.top.color));
  if (visible(borders.bottom))
    Fill(dc, p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width, ColorOf(borders.bottom.color));
  if (visible(borders.left)) Fill(dc, p.x, p.y, borders.left.width, p.height, ColorOf(borders.left.color));
  if (visible(borders.right))
    Fill(dc, p.right() - borders.right.width, p.y, borders.right.width, p.height, ColorOf(borders.right.color));
}

// Changes ASCII letters only. The bytes of longer UTF-8 characters lie outside both ranges and
// pass unchanged. Capitalize looks at the first byte of the given text and no further.
void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase) {
    for (char& c : text) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char& c : text) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  } else if (tt == litehtml::text_transform_capitalize && !text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
}

// The viewer loads nothing: linked and imported sheets stay empty.
void HtmlContainer::import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) { text.clear(); }

// Pushes the part of the box that lies inside the current clip, so a nested clip can only get
// smaller. Rounded corners are treated as square.
void HtmlContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
  RECT r{pos.left(), pos.top(), pos.right(), pos.bottom()};
  {
    const RECT& outer = CurrentClip();
    r.left = std::max(r.left, outer.left);
    r.top = std::max(r.top, outer.top);
    // Keeps right from falling below left: a box from 120 to 150 in a clip ending at 100 becomes
    // 120 to 120, which is empty. It is pushed all the same, so that del_clip removes the matching
    // entry.
    r.right = std::max(r.left, std::min(r.right, outer.right));
    r.bottom = std::max(r.top, std::min(r.bottom, outer.bottom));
  }
  m_clips.push_back(r);
  ApplyClip();
}

void HtmlContainer::del_clip() {
  if (!m_clips.empty()) m_clips.pop_back();
  ApplyClip();
}

void HtmlContainer::ApplyClip() {
  // Outside BeginDraw and EndDraw there is no DC to clip.
  if (!m_drawDc) return;
  HRGN region = CreateRectRgnIndirect(&CurrentClip());
  SelectClipRgn(m_drawDc, region);
  DeleteObject(region);
}

void HtmlContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, m_viewportWidth, m_viewportHeight);
}

std::shared_ptr<litehtml::element> HtmlContainer::create_element(const litehtml::tchar_t* tagName,
                                                                 const litehtml::string_map& attributes,
                                                                 const std::shared_ptr<litehtml::document>&) {
  // Only notes the source of an img element. The nullptr below tells litehtml to create its own
  // element for the tag.
  if (tagName && strcmp(tagName, "img") == 0) {
    auto src = attributes.find("src");
    if (src != attributes.end() && !src->second.empty()) m_imageSources.insert(src->second);
  }
  return nullptr;
}

void HtmlContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = m_viewportWidth;
  media.height = m_viewportHeight;
  media.device_width = Screen::Get().Width();
  media.device_height = Screen::Get().Height();
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = m_dpi;
}

void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture = "";
}

// Leaves the splitting to litehtml's own split_text, but passes each word through `pieces`, which
// cuts long ones. A word of 50 characters arrives as 24, 24 and 2.
void HtmlContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                               const std::function<void(const litehtml::tchar_t*)>& onSpace) {
  auto pieces = [&](const litehtml::tchar_t* word) {
    size_t length = strlen(word);
    size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes, 10xxxxxx in binary, are skipped.
    for (size_t i = 0; i < length; ++i)
      if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) ++characters;
    if (characters <= kLongWord) {
      onWord(word);
      return;
    }
    size_t start = 0, count = 0;
    for (size_t i = 0; i <= length; ++i) {
      // A cut may fall only where a character starts, or a piece would end in half a character.
      // The end of the word counts too, so the remainder is sent.
      bool boundary = i == length || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80;
      if (!boundary) continue;
      if (count == kLongWord || i == length) {
        if (i > start) onWord(std::string(word + start, i - start).c_str());
        start = i;
        count = 0;
      }
      ++count;
    }
  };
  litehtml::document_container::split_text(text, pieces, onSpace);
}

}  // namespace htmlview
