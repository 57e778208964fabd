#include <litehtml.h>

#include "HtmlContainer.h"
#include "HtmlSource.h"
#include "UserAgentSheet.h"
#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class PaintTest : public ViewerTest {};

// A long page with what a page's drawing can hold: text runs, links, a float, a table with a background, a shifted
// block, a list and a picture.
std::string LongPage() {
  std::string page = "<body>";
  for (int i = 0; i < 40; ++i) {
    page += "<p>Paragraph " + std::to_string(i) + " with <b>bold</b> and <a href='x'>a link</a>, long enough to wrap "
            "over more than one line at the width of the small screen.</p>";
    if (i % 9 == 2) page += "<div style='float:right;width:40px;height:70px;background-color:#80c080'></div>";
    if (i % 9 == 4)
      page += "<table style='background-color:#e0e0ff' border='1'><tr><td>cell</td><td>second cell</td></tr>"
              "<tr><td colspan='2'>a row across</td></tr></table>";
    if (i % 9 == 6) page += "<div style='position:relative;top:-10px;color:#c00000'>shifted up</div>";
    if (i % 9 == 7) page += "<ul><li>one</li><li>two</li></ul><img src='pic'>";
  }
  return page + "</body>";
}

// The page drawn whole, the way the viewer lays it out, without a band.
std::vector<uint32_t> Reference(const std::string& page, HBITMAP picture, int width, int viewHeight, int height,
                                bool narrowed = true) {
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(htmlview::UserAgentSheet());
    return c;
  }();
  htmlview::PictureState state{true, picture, 0, 0};
  BITMAP bm{};
  GetObject(picture, sizeof bm, &bm);
  state.width = bm.bmWidth;
  state.height = bm.bmHeight;
  htmlview::HtmlContainer container;
  container.lookupPicture = [&](const std::string& src) { return src == "pic" ? &state : nullptr; };
  container.SetDpi(Screen::Get().Dpi());
  container.SetDefaultFontPoints(9);
  container.SetViewport(width, viewHeight);
  auto document = litehtml::document::createFromUTF8(htmlview::GuardedSource(page).c_str(), &container, context);
  document->render(width);
  if (narrowed) {
    container.SetViewport(width - GetSystemMetrics(SM_CXVSCROLL), viewHeight);
    document->render(width - GetSystemMetrics(SM_CXVSCROLL));
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  container.BeginDraw(dc, all);
  litehtml::position clip(0, 0, width, height);
  document->draw(reinterpret_cast<litehtml::uint_ptr>(dc), 0, 0, &clip);
  container.EndDraw();
  std::vector<uint32_t> out(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + width * height);
  for (uint32_t& p : out) p &= 0xFFFFFFu;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  return out;
}

// The screen's rows of V's client on the screen, left of the bar, against the reference.
int DifferingPixels(const std::vector<uint32_t>& reference, int width, POINT origin, int rows, int fromRow,
                    bool bar = true) {
  UpdateWindow(nullptr);
  Pump();
  Surface s = Screen::Get().Pixels();
  int columns = width - (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0), differing = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      if ((s.Row(origin.y + y)[origin.x + x] & 0xFFFFFFu) != reference[(fromRow + y) * width + x]) ++differing;
  return differing;
}

// Scrolled by lines and pages through the page and back, the band shows what the page drawn whole shows.
TEST_F(PaintTest, ScrollingThroughTheBandShowsThePageAsDrawnWhole) {
  std::string page = LongPage();
  HBITMAP picture = SolidBitmap(30, 20, RGB(200, 40, 40));
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    INLINEIMAGEINFO info{nm.dwCookie, 0, 0, picture, FALSE};
    SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
  };
  HWND viewer = Viewer(RECT{0, 0, 240, 320});
  SetPage(viewer, std::u16string(page.begin(), page.end()));
  HWND view = GetWindow(viewer, GW_CHILD);
  RECT client;
  GetClientRect(view, &client);
  int width = client.right, height = client.bottom;
  LRESULT total = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  ASSERT_GT(total, 8 * height);
  ASSERT_TRUE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);  // the client is left of the bar
  std::vector<uint32_t> reference = Reference(page, picture, width, height, static_cast<int>(total), false);
  int scroll = 0;
  auto check = [&](UINT key, int times) {
    int step = key == VK_DOWN ? 16 : key == VK_UP ? -16 : key == VK_NEXT ? height - 16 : -(height - 16);
    for (int i = 0; i < times; ++i) {
      SendMessage(view, WM_KEYDOWN, key, 0);
      scroll = std::max(0, std::min(scroll + step, static_cast<int>(total) - height));
      SCOPED_TRACE(scroll);
      ASSERT_EQ(DifferingPixels(reference, width, POINT{1, 1}, height, scroll, false), 0);
    }
  };
  check(VK_DOWN, 3);
  check(VK_NEXT, 12);
  check(VK_UP, 5);
  check(VK_PRIOR, 4);
  DeleteObject(picture);
}

// A viewer far taller than the screen that its host moves up shows the rows of its page that reach the screen.
TEST_F(PaintTest, AViewerTallerThanTheScreenMovedByItsHost) {
  std::string page = LongPage();
  HBITMAP picture = SolidBitmap(30, 20, RGB(200, 40, 40));
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    INLINEIMAGEINFO info{nm.dwCookie, 0, 0, picture, FALSE};
    SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
  };
  const int tall = 12000;
  HWND viewer = Viewer(RECT{0, 0, 240, tall});
  SetPage(viewer, std::u16string(page.begin(), page.end()));
  int total = static_cast<int>(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0));
  ASSERT_LT(total, tall - 2);  // no bar: the page is shorter than V
  std::vector<uint32_t> reference = Reference(page, picture, 238, tall - 2, tall - 2, false);
  for (int offset : {0, 150, 470, 1300, 1310, 2900, 600, total - 320, -40, -7, 20}) {  // below 0: F moved down
    SCOPED_TRACE(offset);
    MoveWindow(viewer, 0, -offset, 240, tall, TRUE);
    int first = std::max(0, offset - 1);  // V's first row on the screen
    POINT origin{1, first - offset + 1};
    ASSERT_EQ(DifferingPixels(reference, 238, origin, 320 - origin.y, first, false), 0);
  }
  DeleteObject(picture);
}

}  // namespace
