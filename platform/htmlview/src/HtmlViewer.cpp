/*
 * Keeps one page from its source text to pixels. AddText collects text, EndOfSource has Build
 * parse it and asks the host for each picture, Layout renders it to the window's width and settles
 * the scroll bar, and Paint copies from an off-screen band that PrepareBand draws ahead. Later
 * pictures and zoom changes go through Build and Layout again, in that order. Host notifications
 * can re-enter or destroy the viewer, so methods that send them hold a reference to it, and
 * EndOfSource compares the generation number after each one.
 */
#include "HtmlViewer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "HtmlSource.h"
#include "RemoteLoader.h"
#include "Screen.h"
#include "UserAgentSheet.h"
#include "WinUser.h"
#include "commctrl.h"

namespace htmlview {

namespace {

// One litehtml context for all viewers, so the master style sheet is parsed once, at first use. It
// is never deleted, so documents may refer to it until the process ends.
litehtml::context& Context() {
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(UserAgentSheet());
    return c;
  }();
  return *context;
}

// Cookies are unique for the process's life, so that a stale one never finds a picture of a later page.
std::atomic<DWORD> g_nextCookie{1};
// Identifies a viewer to the remote loader by a number that is not reused, unlike an address.
std::atomic<uint64_t> g_nextViewer{1};

// Default font size for each zoom level; SetZoom keeps the index between 0 and 4.
constexpr int kZoomPoints[] = {7, 8, 9, 11, 13};

int Dpi() { return Screen::Get().Dpi(); }
int ScaleY(int v) { return v * Dpi() / 96; }

}  // namespace

// The lookup captures this and returns a pointer into m_pictures, or null for a source without an
// entry, which is how the container learns a picture's bitmap and size.
HtmlViewer::HtmlViewer(HWND frame, HWND view) : m_id(g_nextViewer.fetch_add(1)), m_frame(frame), m_view(view) {
  m_container.SetDpi(Dpi());
  m_container.SetDefaultFontPoints(kZoomPoints[m_zoom]);
  m_container.lookupPicture = [this](const std::string& src) -> const PictureState* {
    auto it = m_pictures.find(src);
    return it == m_pictures.end() ? nullptr : &it->second;
  };
}

HtmlViewer::~HtmlViewer() {
  CancelFetches();
  ReleaseBand();
  ReleaseOwnedPictures();
}

void HtmlViewer::CancelFetches() {
  // The flag spares the loader a call when nothing was ever requested for this page.
  if (!m_fetching) return;
  m_fetching = false;
  RemoteLoader::Get().Cancel(m_id);
}

void HtmlViewer::SetRemoteImages(bool on) {
  m_remoteImages = on;
  // Turning it on starts nothing by itself; fetches begin at the next EndOfSource. Pictures
  // already received stay.
  if (!on) CancelFetches();
}

// Called when the frame goes away while others may still hold the viewer. The new generation stops
// an EndOfSource that is waiting in a notification, and the null handles turn later window work
// into no-ops.
void HtmlViewer::Detach() {
  ++m_generation;
  CancelFetches();
  ReleaseBand();
  m_frame = nullptr;
  m_view = nullptr;
  m_document.reset();
  m_extents.clear();
  ReleaseOwnedPictures();
  m_pictures.clear();
  m_cookies.clear();
}

void HtmlViewer::ReleaseOwnedPictures() {
  // Deletes just the bitmaps marked as owned; the rest belong to the host. The handles are looked
  // up in m_pictures, so this must run before that map is cleared.
  for (auto& [src, owned] : m_owned) {
    auto it = m_pictures.find(src);
    if (owned && it != m_pictures.end() && it->second.bitmap) DeleteObject(it->second.bitmap);
  }
  m_owned.clear();
}

// Returns to an empty page but keeps the zoom level and the remote picture setting.
void HtmlViewer::Clear() {
  ++m_generation;
  CancelFetches();
  m_source.clear();
  m_document.reset();
  m_extents.clear();
  ReleaseOwnedPictures();
  m_pictures.clear();
  m_cookies.clear();
  m_container.ForgetPictures();
  InvalidateBand();
  m_bandBitmaps.clear();
  m_scrollBars = true;
  m_layoutWidth = m_layoutHeight = 0;
  m_scrollY = 0;
  m_pressed = false;
  m_pressedLink.clear();
  if (m_view && GetCapture() == m_view) ReleaseCapture();
  if (BarShown()) ShowScrollBar(m_view, SB_VERT, FALSE);
  if (m_view) InvalidateRect(m_view, nullptr, FALSE);
}

void HtmlViewer::SetText(const char16_t* text) {
  Clear();
  // Null or empty text leaves the page blank after the clear; other text is shown at once, without
  // a separate end of source.
  if (text && *text) {
    m_source = text;
    EndOfSource();
  }
}

void HtmlViewer::AddText(const char16_t* text) {
  // Only collects. Nothing is parsed until EndOfSource, so a page can arrive in pieces cut at any
  // place.
  if (text) m_source += text;
}

// Parses the whole source anew but does not lay it out; callers follow it with Layout.
void HtmlViewer::Build() {
  InvalidateBand();
  // The extents are keyed by element pointers of the old document, which is about to be replaced.
  m_extents.clear();
  std::string utf8 = Utf8(m_source.data(), m_source.size());
  std::string guarded = GuardedSource(utf8);
  // Set before the document is created, because litehtml asks for fonts and media features while
  // building it.
  m_container.SetDpi(Dpi());
  m_container.SetDefaultFontPoints(kZoomPoints[m_zoom]);
  m_container.SetViewport(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
  m_document = litehtml::document::createFromUTF8(guarded.c_str(), &m_container, &Context());
  m_scrollBars = true;
  if (m_document && m_document->root()) {
    for (const auto& body : m_document->root()->select_all(litehtml::tstring("body"))) {
      const char* scroll = body->get_attr("scroll");
      if (scroll && strcasecmp(scroll, "no") == 0) m_scrollBars = false;
    }
  }
}

void HtmlViewer::EndOfSource() {
  auto self = shared_from_this();
  // Remembers which pass this is. A Clear or a new page inside a notification raises the number,
  // and the loop below then stops.
  unsigned generation = ++m_generation;
  CancelFetches();
  // Answers to notifications of an earlier pass no longer match a cookie and are ignored.
  m_cookies.clear();
  // While set, SetImage only records its picture, so many immediate answers cost one layout
  // instead of one each.
  m_building = true;
  Build();
  // Each picture once, in document order; the host may answer inside the notification.
  std::vector<std::string> requested = m_container.TakeRequestedPictures();
  std::vector<std::string> remote;
  for (const std::string& src : requested) {
    // Known from an earlier pass over the same page, so the host is not asked twice.
    if (m_pictures.count(src)) continue;
    LRESULT answer = Notify(src);
    // The window is gone or a nested call has replaced the page; that call has done its own
    // layout, so nothing more is touched here.
    if (!Alive() || m_generation != generation) return;
    // Left for fetching only when the host returned 0, set no picture during the call, and the
    // source is remote.
    if (answer == 0 && !m_pictures.count(src) && RemoteLoader::IsRemote(src)) remote.push_back(src);
  }
  m_building = false;
  Layout();
  if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  // Left to the viewer: fetched only when the host allowed it.
  if (m_remoteImages) {
    for (const std::string& src : remote) RemoteLoader::Get().Fetch(m_id, generation, m_view, src);
    m_fetching = m_fetching || !remote.empty();
  }
}

void HtmlViewer::TakeRemotePictures() {
  auto self = shared_from_this();
  bool changed = false;
  for (RemoteResult& result : RemoteLoader::Get().Take(m_id)) {
    PictureState* picture = nullptr;
    // Results of an earlier page are refused, and so is a picture whose source has an entry by
    // now: the host's answer wins over the fetched one.
    if (result.bitmap && result.generation == m_generation && Alive() && !m_pictures.count(result.src)) {
      BITMAP bm{};
      if (GetObject(result.bitmap, sizeof bm, &bm)) {
        picture = &m_pictures[result.src];
        picture->answered = true;
        picture->bitmap = result.bitmap;
        picture->width = bm.bmWidth;
        picture->height = bm.bmHeight;
        m_owned[result.src] = true;
        changed = true;
      }
    }
    // Each bitmap ends up either in m_pictures, marked as owned, or deleted here.
    if (!picture && result.bitmap) DeleteObject(result.bitmap);
  }
  // One rebuild for the whole batch, however many pictures came in.
  if (changed && m_document) {
    Build();
    Layout();
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  }
}

LRESULT HtmlViewer::Notify(const std::string& src) {
  DWORD cookie = g_nextCookie.fetch_add(1);
  // Stored before sending, since the host may call SetImage with this cookie inside the
  // notification.
  m_cookies[cookie] = src;
  NM_HTMLVIEW nm{};
  nm.hdr.hwndFrom = m_frame;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_frame));
  nm.hdr.code = NM_INLINE_IMAGE;
  nm.szTarget = src.c_str();
  nm.szData = "";
  nm.dwCookie = cookie;
  nm.szExInfo = "";
  std::string keep = src;  // the notification's text outlives a clear inside it
  nm.szTarget = keep.c_str();
  HWND parent = GetParent(m_frame);
  // Without a parent the result is 0, which the caller reads as not handled.
  return parent ? SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

BOOL HtmlViewer::SetImage(const INLINEIMAGEINFO* info) {
  if (!info) return FALSE;
  auto cookie = m_cookies.find(info->dwCookie);
  if (cookie == m_cookies.end()) return FALSE;  // a stale cookie: ignored
  std::string src = cookie->second;
  PictureState& picture = m_pictures[src];
  // Frees an owned bitmap that is being replaced, unless the host passes the same handle again.
  if (m_owned[src] && picture.bitmap && picture.bitmap != info->hbm) DeleteObject(picture.bitmap);
  picture.answered = true;
  picture.bitmap = info->hbm;
  BITMAP bm{};
  if (info->hbm && GetObject(info->hbm, sizeof bm, &bm)) {
    picture.width = bm.bmWidth;
    picture.height = bm.bmHeight;
  }
  // The original size wins over the bitmap's: a bitmap 100 wide with an original width of 400 is
  // recorded as 400. Values of 0 or less leave the bitmap's size.
  if (info->iOrigWidth > 0) picture.width = info->iOrigWidth;
  if (info->iOrigHeight > 0) picture.height = info->iOrigHeight;
  m_owned[src] = info->bOwnBitmap != FALSE;
  if (!m_building && m_document) {
    // A picture outside the first pass changes the layout.
    auto self = shared_from_this();
    Build();
    Layout();
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  }
  return TRUE;
}

void HtmlViewer::SetZoom(int level) {
  level = std::clamp(level, 0, 4);
  if (level == m_zoom) return;
  m_zoom = level;
  // Without a document the level is just kept; the next Build uses it.
  if (m_document) {
    Build();
    Layout();
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  }
}

int HtmlViewer::ClientWidth() const {
  RECT r{};
  if (m_view) GetClientRect(m_view, &r);
  return r.right - r.left;
}

int HtmlViewer::ClientHeight() const {
  RECT r{};
  if (m_view) GetClientRect(m_view, &r);
  return r.bottom - r.top;
}

// Reads the window's own style instead of a remembered flag, so it follows what the window system
// really shows.
bool HtmlViewer::BarShown() const {
  return m_view && (GetWindowLong(m_view, GWL_STYLE) & WS_VSCROLL) != 0;
}

// The window system's vertical bar, shown while the page is taller than V (never with <BODY scroll="no">); it takes
// its width from V's client, and so from the layout.
void HtmlViewer::Layout() {
  if (m_inLayout) return;  // the bar's WM_SIZE
  m_inLayout = true;
  InvalidateBand();
  m_extents.clear();
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The width as if there were no bar: a client of 227 beside a bar of 13 gives 240. Starting from
  // it each time keeps the result independent of whether the bar is shown now.
  int full = ClientWidth() + (BarShown() ? bar : 0), height = ClientHeight();
  bool wanted = false;
  if (m_document) {
    m_container.SetViewport(std::max(1, full), height);
    m_document->render(std::max(1, full));
    // Rendered at full width first; only a page that is too tall is rendered again in the narrower
    // space beside the bar.
    wanted = m_scrollBars && m_document->height() > height;
    if (wanted) {
      m_container.SetViewport(std::max(1, full - bar), height);
      m_document->render(std::max(1, full - bar));
    }
    m_layoutWidth = m_document->width();
    m_layoutHeight = m_document->height();
    MeasureExtents();
  } else {
    m_layoutWidth = m_layoutHeight = 0;
  }
  // Changing the bar resizes the client and sends WM_SIZE, which m_inLayout swallows; the layout
  // for the new width is already done.
  if (m_view && wanted != BarShown()) ShowScrollBar(m_view, SB_VERT, wanted);
  m_inLayout = false;
  UpdateBar();
  // The page may have become shorter, so the old position is clamped again.
  ScrollTo(m_scrollY);
}

void HtmlViewer::UpdateBar() {
  if (!BarShown()) return;
  // The range includes its last value, hence the minus one. A page of 1000 in a client of 300
  // gives 0 to 999 with a page size of 300, so the thumb stops at 700, the same limit that
  // ScrollTo computes.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, m_layoutHeight - 1),
                  static_cast<UINT>(std::max(0, ClientHeight())), m_scrollY, 0};
  SetScrollInfo(m_view, SB_VERT, &info, TRUE);
}

void HtmlViewer::ScrollTo(int y) {
  // Scrolling by bar, key and pen all passes through here, so callers may hand in positions
  // outside the page.
  int most = std::max(0, m_layoutHeight - ClientHeight());
  y = std::clamp(y, 0, most);
  if (y != m_scrollY) {
    m_scrollY = y;
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
    UpdateBar();
  }
}

void HtmlViewer::Scroll(int code) {
  // A page step leaves one line in view: a client of 300 at 96 dpi moves by 284.
  int line = ScaleY(16), page = std::max(1, ClientHeight() - ScaleY(16));
  SCROLLINFO track{sizeof track, SIF_TRACKPOS};
  switch (code) {
    case SB_LINEUP: ScrollTo(m_scrollY - line); break;
    case SB_LINEDOWN: ScrollTo(m_scrollY + line); break;
    case SB_PAGEUP: ScrollTo(m_scrollY - page); break;
    case SB_PAGEDOWN: ScrollTo(m_scrollY + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_layoutHeight); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The position is read from the bar because the message itself carries just 16 bits of it.
      if (m_view && GetScrollInfo(m_view, SB_VERT, &track)) ScrollTo(track.nTrackPos);
      break;
    default: break;
  }
}

RECT HtmlViewer::VisibleClient() const {
  RECT visible{0, 0, ClientWidth(), ClientHeight()};
  if (m_view) {
    // F may be far taller than the screen.
    POINT origin{0, 0};
    ClientToScreen(m_view, &origin);
    // With the client's top at screen row -500, its first visible row is 500.
    visible.left = std::max<LONG>(visible.left, -origin.x);
    visible.top = std::max<LONG>(visible.top, -origin.y);
    visible.right = std::min<LONG>(visible.right, GetSystemMetrics(SM_CXSCREEN) - origin.x);
    visible.bottom = std::min<LONG>(visible.bottom, GetSystemMetrics(SM_CYSCREEN) - origin.y);
  }
  return visible;
}

void HtmlViewer::Band::Release() {
  if (dc) {
    // The original bitmap goes back into the DC first, as GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (bitmap) DeleteObject(bitmap);
  *this = Band{};
}

bool HtmlViewer::Band::Make(HDC like, int w, int h) {
  // A band of the right size is kept along with its old pixels; the caller must overwrite every
  // row.
  if (dc && width == w && height == h) return true;
  Release();
  dc = CreateCompatibleDC(like);
  bitmap = CreateCompatibleBitmap(like, w, h);
  if (!dc || !bitmap) {
    Release();
    return false;
  }
  old = SelectObject(dc, bitmap);
  width = w;
  height = h;
  return true;
}

// The rows each element and everything below it draws into, on the page: litehtml walks the whole tree for every
// drawing, so subtrees outside the rows drawn are skipped for that drawing.
void HtmlViewer::MeasureExtents() {
  m_extents.clear();
  if (!m_document || !m_document->root()) return;
  struct Item {
    litehtml::element* element;
    int originY;  // the parent's origin on the page
    int index;    // next child
  };
  const int slack = ScaleY(2);  // glyphs reaching past their box
  std::vector<Item> stack{{m_document->root().get(), 0, 0}};
  // Runs parallel to the stack: the last entry is the range of the element on top, growing as its
  // children finish.
  std::vector<std::pair<int, int>> ranges{{INT_MAX, INT_MIN}};
  auto own = [&](litehtml::element* e, int originY) -> std::pair<int, int> {
    // Fixed elements do not move with the page, so their range covers everything and they and
    // their ancestors are not skipped.
    if (e->get_element_position() == litehtml::element_position_fixed) return {INT_MIN, INT_MAX};
    int top = originY + e->top();
    return {top - slack, top + e->height() + slack};
  };
  ranges.back() = own(stack.back().element, 0);
  while (!stack.empty()) {
    Item& item = stack.back();
    litehtml::element* e = item.element;
    litehtml::style_display display = e->get_display();
    // Tables are taken as one piece, with no extents for their cells; DrawBandRows stops at them
    // in the same way.
    bool descend = display != litehtml::display_table && display != litehtml::display_inline_table;
    if (descend && item.index < static_cast<int>(e->get_children_count())) {
      litehtml::element* child = e->get_child(item.index++).get();
      int origin = item.originY + e->get_position().y;
      stack.push_back(Item{child, origin, 0});
      ranges.push_back(own(child, origin));
      continue;
    }
    std::pair<int, int> range = ranges.back();
    // Stored once all children have been merged in. The range then widens the parent's, so a child
    // reaching outside its parent's box still keeps the parent drawn.
    m_extents[e] = range;
    stack.pop_back();
    ranges.pop_back();
    if (!ranges.empty()) {
      ranges.back().first = std::min(ranges.back().first, range.first);
      ranges.back().second = std::max(ranges.back().second, range.second);
    }
  }
}

// Takes rows of the band, not of the page, and fills them with white before drawing. An empty span
// returns at once, which PrepareBand relies on.
void HtmlViewer::DrawBandRows(Band& band, int from, int to) {
  if (to <= from) return;
  RECT rows{0, from, band.width, to};
  FillRect(band.dc, &rows, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Subtrees wholly outside the rows are left out of this drawing (tables whole).
  int pageFrom = from + band.top, pageTo = to + band.top;
  std::vector<litehtml::element*> skipped, stack{m_document->root().get()};
  while (!stack.empty()) {
    litehtml::element* e = stack.back();
    stack.pop_back();
    litehtml::style_display display = e->get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table) continue;
    for (int i = 0, n = static_cast<int>(e->get_children_count()); i < n; ++i) {
      litehtml::element* child = e->get_child(i).get();
      auto extent = m_extents.find(child);
      if (extent == m_extents.end()) continue;
      if (extent->second.second <= pageFrom || extent->second.first >= pageTo) {
        // Only elements that this call hid are remembered, so the loop after drawing does not
        // reveal one hidden for another reason.
        if (!child->skip()) {
          child->skip(true);
          skipped.push_back(child);
        }
      } else {
        stack.push_back(child);
      }
    }
  }
  m_container.BeginDraw(band.dc, rows);
  litehtml::position clip(0, from, band.width, to - from);
  // The negative offsets map the page onto the band: page row band.top lands in row 0.
  m_document->draw(reinterpret_cast<litehtml::uint_ptr>(band.dc), -band.left, -band.top, &clip);
  m_container.EndDraw();
  for (litehtml::element* e : skipped) e->skip(false);
  for (HBITMAP bitmap : m_container.TakeDrawnBitmaps()) m_bandBitmaps.insert(bitmap);
}

// The band holds the page's visible part and a screen above and below it, so that a scroll only copies.
bool HtmlViewer::PrepareBand(HDC like, const RECT& visible) {
  // Checked before each use of the band, since the host may delete its own bitmaps at any time and
  // the band would go on showing them.
  for (HBITMAP bitmap : m_bandBitmaps) {
    BITMAP bm;
    if (!GetObject(bitmap, sizeof bm, &bm)) m_bandValid = false;  // the host deleted a picture it gave
  }
  int width = visible.right - visible.left;
  int top = visible.top + m_scrollY, bottom = visible.bottom + m_scrollY;
  if (m_bandValid && m_band.left == visible.left && m_band.width == width && top >= m_band.top &&
      bottom <= m_band.top + m_band.height)
    return true;
  int screen = GetSystemMetrics(SM_CYSCREEN);
  int height = std::max(bottom - top, screen) + 2 * screen;  // one size while F moves in and out of the screen
  // Starts a screen above the visible part, but not past the page's end or before its start. With
  // a screen of 320, a visible top of 1000 and a page of 3000, the band of 960 rows covers 680 to
  // 1640.
  int bandTop = std::max(0, std::min(top - screen, std::max(m_layoutHeight, bottom) - height));
  bool reuse = m_bandValid && m_band.left == visible.left && m_band.width == width && m_band.height == height;
  if (!reuse) m_bandBitmaps.clear();
  // When old rows can be kept, the new band is built in the spare one, so that copying reads from
  // a band that is not being written.
  Band& target = reuse ? m_spare : m_band;
  int oldTop = m_band.top;
  if (!target.Make(like, width, height)) return false;
  target.left = visible.left;
  target.top = bandTop;
  // Equal values mean that nothing is kept, and the whole band is drawn.
  int keepFrom = height, keepTo = height;  // rows of the target already drawn
  if (reuse) {
    int from = std::max(bandTop, oldTop), to = std::min(bandTop + height, oldTop + height);
    if (from < to) {
      // For a band of 960 rows moving from page row 680 to 1080, page rows 1080 to 1640 are copied
      // to band rows 0 to 560, and just rows 560 to 960 are drawn afterwards.
      BitBlt(target.dc, 0, from - bandTop, width, to - from, m_band.dc, 0, from - oldTop, SRCCOPY);
      keepFrom = from - bandTop;
      keepTo = to - bandTop;
    }
  }
  if (keepFrom >= keepTo) {
    DrawBandRows(target, 0, height);
  } else {
    DrawBandRows(target, 0, keepFrom);
    DrawBandRows(target, keepTo, height);
  }
  // The old band becomes the spare, its DC and bitmap ready for the next move.
  if (reuse) std::swap(m_band, m_spare);
  m_bandValid = true;
  return true;
}

// Marks the pixels as stale but keeps the DCs and bitmaps for reuse; ReleaseBand gives those back.
void HtmlViewer::InvalidateBand() { m_bandValid = false; }

void HtmlViewer::ReleaseBand() {
  m_band.Release();
  m_spare.Release();
  m_bandBitmaps.clear();
  m_bandValid = false;
}

void HtmlViewer::Paint(HDC dc, const RECT& update) {
  RECT visible = VisibleClient(), area;
  if (!IntersectRect(&area, &update, &visible)) return;
  int width = area.right - area.left, height = area.bottom - area.top;
  if (m_document && PrepareBand(dc, visible)) {
    // Goes from client to band coordinates: client row 10 at scroll 1000 with a band top of 680 is
    // read from band row 330.
    BitBlt(dc, area.left, area.top, width, height, m_band.dc, area.left - m_band.left,
           area.top + m_scrollY - m_band.top, SRCCOPY);
  } else {
    // With no document, or no memory for the band, the area is still painted, because the window
    // does not erase its background.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
}

std::string HtmlViewer::LinkAt(int x, int y) const {
  if (!m_document || !m_document->root()) return {};
  int docY = y + m_scrollY;
  // Takes the point twice, on the page and in the client, because fixed elements are placed by the
  // latter. The page does not scroll sideways, so x is the same in both.
  litehtml::element::ptr el = m_document->root()->get_element_by_point(x, docY, x, y);
  // Climbs from the innermost element, so that text or a picture nested inside a link finds it. An
  // anchor without href is passed over.
  for (int depth = 0; el && depth < 1000; ++depth, el = el->parent()) {
    const char* tag = el->get_tagName();
    if (tag && strcmp(tag, "a") == 0) {
      const char* href = el->get_attr("href");
      if (href) return href;
    }
  }
  return {};
}

void HtmlViewer::PenDown(int x, int y) {
  m_pressed = true;
  m_moved = false;
  POINT p{x, y};
  ClientToScreen(m_view, &p);
  // Kept in screen coordinates, so that a drag is measured correctly even if the window moves
  // meanwhile.
  m_downScreen = m_lastScreen = p;
  m_downScroll = m_scrollY;
  m_pressedLink = LinkAt(x, y);
  // Brings the moves and the release to this window even when the pen leaves it.
  SetCapture(m_view);
}

void HtmlViewer::PenMove(int x, int y) {
  if (!m_pressed) return;
  POINT p{x, y};
  ClientToScreen(m_view, &p);
  int dx = p.x - m_downScreen.x, dy = p.y - m_downScreen.y;
  // Small jitter within 12 pixels at 96 dpi still counts as a tap. Once passed, the press stays a
  // drag, even if the pen returns.
  if (std::abs(dx) >= ScaleY(12) || std::abs(dy) >= ScaleY(12)) m_moved = true;
  if (m_moved) {
    m_pressedLink.clear();
    // Computed from the position at the press, not step by step, so clamping at an edge adds up no
    // error: pressing at scroll 100 and moving up 50 gives 150.
    ScrollTo(m_downScroll - dy);
  }
  m_lastScreen = p;
}

void HtmlViewer::PenUp(int x, int y) {
  if (!m_pressed) return;
  // The release point counts as a last move, so a quick drag without earlier moves does not open a
  // link.
  PenMove(x, y);
  // Settle before notifying: the host may clear or destroy the viewer inside.
  std::string link;
  // The link recorded at the press is moved into a local, as members may change during the
  // notification.
  if (!m_moved) link.swap(m_pressedLink);
  m_pressed = false;
  m_pressedLink.clear();
  if (GetCapture() == m_view) ReleaseCapture();
  if (!link.empty()) Hotspot(link);
}

void HtmlViewer::Hotspot(const std::string& href) {
  // Holds the viewer while the host handles the link, which may well replace the page or close the
  // window.
  auto self = shared_from_this();
  NM_HTMLVIEW nm{};
  nm.hdr.hwndFrom = m_frame;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_frame));
  nm.hdr.code = NM_HOTSPOT;
  nm.szTarget = href.c_str();
  nm.szData = "";
  nm.szExInfo = "";
  HWND parent = GetParent(m_frame);
  if (parent) SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// True means that the key was used, even if the page was already at its edge; false lets PageProc
// pass it to the default handling.
bool HtmlViewer::Key(UINT key) {
  int page = std::max(1, ClientHeight() - ScaleY(16));
  int line = ScaleY(16);
  switch (key) {
    case VK_UP: ScrollTo(m_scrollY - line); return true;
    case VK_DOWN: ScrollTo(m_scrollY + line); return true;
    case VK_PRIOR: ScrollTo(m_scrollY - page); return true;
    case VK_NEXT: ScrollTo(m_scrollY + page); return true;
    case VK_HOME: ScrollTo(0); return true;
    case VK_END: ScrollTo(m_layoutHeight); return true;
    default: return false;
  }
}

}  // namespace htmlview
