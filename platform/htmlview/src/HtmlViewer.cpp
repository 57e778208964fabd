#include "HtmlViewer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "HtmlSource.h"
#include "RemoteLoader.h"
#include "Screen.h"
#include "UserAgentSheet.h"
#include "WinUser.h"

namespace htmlview {

namespace {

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
std::atomic<uint64_t> g_nextViewer{1};

constexpr int kZoomPoints[] = {7, 8, 9, 11, 13};

int Dpi() { return Screen::Get().Dpi(); }
int ScaleY(int v) { return v * Dpi() / 96; }

}  // namespace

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
  ReleaseOwnedPictures();
}

void HtmlViewer::CancelFetches() {
  if (!m_fetching) return;
  m_fetching = false;
  RemoteLoader::Get().Cancel(m_id);
}

void HtmlViewer::SetRemoteImages(bool on) {
  m_remoteImages = on;
  if (!on) CancelFetches();
}

void HtmlViewer::Detach() {
  ++m_generation;
  CancelFetches();
  m_frame = nullptr;
  m_view = nullptr;
  m_document.reset();
  ReleaseOwnedPictures();
  m_pictures.clear();
  m_cookies.clear();
}

void HtmlViewer::ReleaseOwnedPictures() {
  for (auto& [src, owned] : m_owned) {
    auto it = m_pictures.find(src);
    if (owned && it != m_pictures.end() && it->second.bitmap) DeleteObject(it->second.bitmap);
  }
  m_owned.clear();
}

void HtmlViewer::Clear() {
  ++m_generation;
  CancelFetches();
  m_source.clear();
  m_document.reset();
  ReleaseOwnedPictures();
  m_pictures.clear();
  m_cookies.clear();
  m_container.ForgetPictures();
  m_scrollBars = true;
  m_layoutWidth = m_layoutHeight = 0;
  m_scrollY = 0;
  m_pressed = false;
  m_pressedLink.clear();
  if (m_view && GetCapture() == m_view) ReleaseCapture();
  if (m_view) InvalidateRect(m_view, nullptr, FALSE);
}

void HtmlViewer::SetText(const char16_t* text) {
  Clear();
  if (text && *text) {
    m_source = text;
    EndOfSource();
  }
}

void HtmlViewer::AddText(const char16_t* text) {
  if (text) m_source += text;
}

void HtmlViewer::Build() {
  std::string utf8 = Utf8(m_source.data(), m_source.size());
  std::string guarded = GuardedSource(utf8);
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
  unsigned generation = ++m_generation;
  CancelFetches();
  m_cookies.clear();
  m_building = true;
  Build();
  // Each picture once, in document order; the host may answer inside the notification.
  std::vector<std::string> requested = m_container.TakeRequestedPictures();
  std::vector<std::string> remote;
  for (const std::string& src : requested) {
    if (m_pictures.count(src)) continue;
    LRESULT answer = Notify(src);
    if (!Alive() || m_generation != generation) return;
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
    if (!picture && result.bitmap) DeleteObject(result.bitmap);
  }
  if (changed && m_document) {
    Build();
    Layout();
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  }
}

LRESULT HtmlViewer::Notify(const std::string& src) {
  DWORD cookie = g_nextCookie.fetch_add(1);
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
  return parent ? SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

BOOL HtmlViewer::SetImage(const INLINEIMAGEINFO* info) {
  if (!info) return FALSE;
  auto cookie = m_cookies.find(info->dwCookie);
  if (cookie == m_cookies.end()) return FALSE;  // a stale cookie: ignored
  std::string src = cookie->second;
  PictureState& picture = m_pictures[src];
  if (m_owned[src] && picture.bitmap && picture.bitmap != info->hbm) DeleteObject(picture.bitmap);
  picture.answered = true;
  picture.bitmap = info->hbm;
  BITMAP bm{};
  if (info->hbm && GetObject(info->hbm, sizeof bm, &bm)) {
    picture.width = bm.bmWidth;
    picture.height = bm.bmHeight;
  }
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

bool HtmlViewer::BarShown() const { return m_scrollBars && m_layoutHeight > ClientHeight(); }

void HtmlViewer::Layout() {
  if (!m_document) {
    m_layoutWidth = m_layoutHeight = 0;
    return;
  }
  int width = std::max(1, ClientWidth()), height = ClientHeight();
  m_container.SetViewport(width, height);
  m_document->render(width);
  if (m_scrollBars && m_document->height() > height) {
    int narrowed = std::max(1, width - GetSystemMetrics(SM_CXVSCROLL));
    m_container.SetViewport(narrowed, height);
    m_document->render(narrowed);
  }
  m_layoutWidth = m_document->width();
  m_layoutHeight = m_document->height();
  ScrollTo(m_scrollY);
}

void HtmlViewer::ScrollTo(int y) {
  int most = std::max(0, m_layoutHeight - ClientHeight());
  y = std::clamp(y, 0, most);
  if (y != m_scrollY) {
    m_scrollY = y;
    if (m_view) InvalidateRect(m_view, nullptr, FALSE);
  }
}

void HtmlViewer::Paint(HDC dc, const RECT& update) {
  // Only what the screen shows: F may be far taller than the screen.
  RECT area = update;
  if (m_view) {
    POINT origin{0, 0};
    ClientToScreen(m_view, &origin);
    area.left = std::max<LONG>(area.left, -origin.x);
    area.top = std::max<LONG>(area.top, -origin.y);
    area.right = std::min<LONG>(area.right, GetSystemMetrics(SM_CXSCREEN) - origin.x);
    area.bottom = std::min<LONG>(area.bottom, GetSystemMetrics(SM_CYSCREEN) - origin.y);
  }
  int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (m_document) {
    m_container.BeginDraw(memory);
    litehtml::position clip(0, 0, width, height);
    m_document->draw(reinterpret_cast<litehtml::uint_ptr>(memory), -area.left, -(area.top + m_scrollY), &clip);
    m_container.EndDraw();
  }
  if (BarShown()) {
    // The vertical bar: track and thumb within V's right edge.
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    RECT track{clientWidth - bar - area.left, -area.top, clientWidth - area.left, clientHeight - area.top};
    HBRUSH trackBrush = CreateSolidBrush(RGB(224, 224, 224));
    FillRect(memory, &track, trackBrush);
    DeleteObject(trackBrush);
    int thumbHeight = std::max(ScaleY(8), clientHeight * clientHeight / std::max(1, m_layoutHeight));
    int range = std::max(1, m_layoutHeight - clientHeight);
    int thumbTop = (clientHeight - thumbHeight) * m_scrollY / range;
    RECT thumb{track.left + 1, thumbTop - area.top, track.right - 1, thumbTop + thumbHeight - area.top};
    HBRUSH thumbBrush = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(memory, &thumb, thumbBrush);
    DeleteObject(thumbBrush);
  }
  BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

std::string HtmlViewer::LinkAt(int x, int y) const {
  if (!m_document || !m_document->root()) return {};
  int docY = y + m_scrollY;
  litehtml::element::ptr el = m_document->root()->get_element_by_point(x, docY, x, y);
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
  m_downScreen = m_lastScreen = p;
  m_downScroll = m_scrollY;
  m_pressedLink = LinkAt(x, y);
  SetCapture(m_view);
}

void HtmlViewer::PenMove(int x, int y) {
  if (!m_pressed) return;
  POINT p{x, y};
  ClientToScreen(m_view, &p);
  int dx = p.x - m_downScreen.x, dy = p.y - m_downScreen.y;
  if (std::abs(dx) >= ScaleY(12) || std::abs(dy) >= ScaleY(12)) m_moved = true;
  if (m_moved) {
    m_pressedLink.clear();
    ScrollTo(m_downScroll - dy);
  }
  m_lastScreen = p;
}

void HtmlViewer::PenUp(int x, int y) {
  if (!m_pressed) return;
  PenMove(x, y);
  // Settle before notifying: the host may clear or destroy the viewer inside.
  std::string link;
  if (!m_moved) link.swap(m_pressedLink);
  m_pressed = false;
  m_pressedLink.clear();
  if (GetCapture() == m_view) ReleaseCapture();
  if (!link.empty()) Hotspot(link);
}

void HtmlViewer::Hotspot(const std::string& href) {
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
