// One viewer: its page source, the laid-out document, the pictures the host gave, scrolling and the pen.
//
// The frame window F owns the viewer; its child V shows the page. Every call that notifies the host may come
// back changed (cleared, destroyed): callers hold a reference and check Alive() and the page generation.
#pragma once

#include <litehtml.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <memory>
#include <string>

#include "HtmlContainer.h"
#include "htmlctrl.h"

namespace htmlview {

class HtmlViewer : public std::enable_shared_from_this<HtmlViewer> {
public:
  HtmlViewer(HWND frame, HWND view);
  ~HtmlViewer();

  HWND Frame() const { return m_frame; }
  HWND View() const { return m_view; }
  bool Alive() const { return m_frame != nullptr; }
  void Detach();

  void Clear();
  void SetText(const char16_t* text);
  void AddText(const char16_t* text);
  void EndOfSource();
  BOOL SetImage(const INLINEIMAGEINFO* info);
  void SetZoom(int level);
  void SetRemoteImages(bool on);
  // Takes the remote pictures the loader finished for this viewer.
  void TakeRemotePictures();
  void SetScripting(bool on) { m_scripting = on; }

  // Lays the page out again for V's present size.
  void Layout();
  int LayoutWidth() const { return m_layoutWidth; }
  int LayoutHeight() const { return m_layoutHeight; }
  int ScrollY() const { return m_scrollY; }
  void ScrollTo(int y);
  // WM_VSCROLL's request.
  void Scroll(int code);
  bool BarShown() const;

  void Paint(HDC dc, const RECT& area);
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp(int x, int y);
  bool Key(UINT key);

private:
  void Build();
  LRESULT Notify(const std::string& src);
  void CancelFetches();
  void Hotspot(const std::string& href);
  std::string LinkAt(int x, int y) const;
  void ReleaseOwnedPictures();
  int ClientWidth() const;
  int ClientHeight() const;
  RECT VisibleClient() const;  // V's client rows and columns on the screen

  // A picture of the page's rows [top, top + height) and columns from left, in a memory DC.
  struct Band {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    bool Make(HDC like, int width, int height);
    void Release();
  };
  bool PrepareBand(HDC like, const RECT& visible);
  void DrawBandRows(Band& band, int from, int to);
  void InvalidateBand();
  void MeasureExtents();
  void UpdateBar();
  void ReleaseBand();

  const uint64_t m_id;  // the loader's name for this viewer
  HWND m_frame;
  HWND m_view;
  std::u16string m_source;
  HtmlContainer m_container;
  std::shared_ptr<litehtml::document> m_document;
  std::map<std::string, PictureState> m_pictures;
  std::map<std::string, bool> m_owned;  // pictures whose bitmaps the viewer deletes
  std::map<DWORD, std::string> m_cookies;
  unsigned m_generation = 0;
  bool m_building = false;
  bool m_scrollBars = true;
  bool m_remoteImages = false;
  bool m_fetching = false;  // fetches of this viewer may be under way
  bool m_scripting = false;
  int m_zoom = 2;
  int m_layoutWidth = 0;
  int m_layoutHeight = 0;
  int m_scrollY = 0;
  Band m_band, m_spare;
  bool m_bandValid = false;
  bool m_inLayout = false;
  std::set<HBITMAP> m_bandBitmaps;  // pictures drawn into the band
  std::unordered_map<const litehtml::element*, std::pair<int, int>> m_extents;  // page rows of each subtree
  // The pen's stroke.
  bool m_pressed = false;
  std::string m_pressedLink;
  POINT m_downScreen{};
  POINT m_lastScreen{};
  int m_downScroll = 0;
  bool m_moved = false;
};

}  // namespace htmlview
