// The bridge between litehtml and the platform: fonts, text, pictures, borders and backgrounds drawn through GDI.
#pragma once

#include <litehtml.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "WinGdi.h"

static_assert(sizeof(litehtml::tchar_t) == 1, "litehtml must be built for UTF-8");

namespace htmlview {

// What the container knows of a picture.
struct PictureState {
  bool answered = false;  // the host gave a bitmap (it may since have been deleted)
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
};

class HtmlContainer : public litehtml::document_container {
public:
  HtmlContainer();
  ~HtmlContainer();

  // The pictures' states by src; null when the page never asked for it.
  std::function<const PictureState*(const std::string& src)> lookupPicture;

  void SetDpi(int dpi) { m_dpi = dpi; }
  void SetDefaultFontPoints(int points) { m_defaultPoints = points; }
  void SetViewport(int width, int height) { m_viewportWidth = width; m_viewportHeight = height; }
  // The pictures asked for since the last call, in document order, each once.
  std::vector<std::string> TakeRequestedPictures();
  void ForgetPictures();
  bool IsImageElementSource(const std::string& src) const { return m_imageSources.count(src) != 0; }
  // Drawing goes to this DC, within that area of it.
  void BeginDraw(HDC dc, const RECT& area);
  void EndDraw();
  // The pictures drawn since the last call.
  std::set<HBITMAP> TakeDrawnBitmaps();

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override { return "Tahoma"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool validX,
                bool validY) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tagName,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                  const std::function<void(const litehtml::tchar_t*)>& onSpace) override;

private:
  void ApplyClip();
  const RECT& CurrentClip() const { return m_clips.empty() ? m_area : m_clips.back(); }

  HDC m_measureDc = nullptr;
  HDC m_drawDc = nullptr;
  int m_dpi = 96;
  int m_defaultPoints = 9;
  int m_viewportWidth = 0;
  int m_viewportHeight = 0;
  std::vector<std::string> m_requested;
  std::set<std::string> m_requestedSet;
  std::set<std::string> m_imageSources;
  RECT m_area{};
  std::vector<RECT> m_clips;
  std::set<HBITMAP> m_drawnBitmaps;
};

// UTF-8 and UTF-16 without a code page table.
std::u16string Utf16(const char* text, size_t length);
std::string Utf8(const char16_t* text, size_t length);

}  // namespace htmlview
