/*
 * Renders whole screens through the viewer and saves each as a PNG: an article with pictures from
 * the host, two stacked viewers and a page long enough to scroll. Each test runs at 480x640 with
 * 192 dpi, then at 240x320 with 96 dpi. The screen is set before the first Viewer call, because
 * the host window takes its size from the screen when it is made and then stays in m_host. A round
 * therefore ends by destroying the host and nulling m_host, or the next size would reuse a dead
 * window.
 */
#include "ScreenDriver.h"
#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class ScreenshotsTest : public ViewerTest {};

// The two picture names are the ones the test's handler answers. The long word has no natural
// break, so without break-all it could push the layout past the screen width.
const char16_t kArticle[] =
    u"<HTML><BODY style=\"word-break:break-all\" scroll=\"no\"><b><font color=\"#000080\"><P>Harbour Gazette</P>"
    u"</font></b><img src=\"news-unread\">&nbsp;<B>Ferry timetable changes from Monday</B><P>"
    u"The morning crossings move a quarter of an hour earlier, and the last evening boat now leaves at "
    u"<b>22:40</b>. <img src=\"newscontent01\"> Passengers with season tickets need not do anything; "
    u"a_very_long_unbroken_word_that_has_to_wrap_somewhere_inside_the_screen_width keeps its letters. "
    u"<a href=\"h t t p://example.org/ferry\">the operator's page</a>.</P>"
    u"<P><a href=\"h t t p://example.org/article\">Read More Online...</a></P><P align=\"left\">"
    u"<font color=\"#C0C0C0\">Published: 26/12/2026 18:05</font></P><BR><BR><BR></BODY></HTML>";

// The article page at both screen sizes, the host answering its named pictures.
TEST_F(ScreenshotsTest, ArticlePageAtBothSizes) {
  struct Size {
    int width, height, dpi;
  };
  for (Size size : {Size{480, 640, 192}, Size{240, 320, 96}}) {
    UseScreen(size.width, size.height, size.dpi);
    int scale = size.dpi / 96;
    HBITMAP icon = SolidBitmap(16 * scale, 16 * scale, RGB(40, 90, 200));
    HBITMAP photo = SolidBitmap(60 * scale, 40 * scale, RGB(60, 160, 90));
    // The picture is handed over while the notification is still running, matched to its request
    // by the cookie. The result 1 says that the host has taken the picture on, 0 that it has not.
    OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
      std::string name = nm.szTarget;
      HBITMAP bitmap = name == "news-unread" ? icon : name == "newscontent01" ? photo : nullptr;
      if (!bitmap) return 0;
      INLINEIMAGEINFO info{nm.dwCookie, 0, 0, bitmap, FALSE};
      SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
      return 1;
    };
    int b = scale;
    // The viewer overhangs the screen by b on each side. At 192 dpi b is 2, so it runs from -2 to
    // 482 and is 484 wide, the bound checked for the layout below.
    HWND viewer = Viewer(RECT{-b, -b, size.width + b, size.height + b});
    SetPage(viewer, kArticle);
    UpdateWindow(nullptr);
    Pump();
    std::string name = "htmlview-article-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(ScreenDriver::SaveScreen(name));
    // The page wraps at the screen width.
    EXPECT_LE(SendMessage(viewer, DTM_LAYOUTWIDTH, 0, 0), size.width + 2 * b);
    // The viewer goes first and the handler next, since both refer to the bitmaps deleted after
    // them.
    DestroyWindow(viewer);
    OnNotify() = nullptr;
    DeleteObject(icon);
    DeleteObject(photo);
    DestroyWindow(m_host);
    m_host = nullptr;
    Pump();
  }
}

}  // namespace

namespace {

// Two viewers over one another as the reader dialog makes them: the first made lies on top and shows its page.
TEST_F(ScreenshotsTest, StackedViewersShowTheFirstViewersPage) {
  struct Size {
    int width, height, dpi;
  };
  for (Size size : {Size{480, 640, 192}, Size{240, 320, 96}}) {
    UseScreen(size.width, size.height, size.dpi);
    int b = size.dpi / 96;
    RECT full{-b, -b, size.width + GetSystemMetrics(SM_CXVSCROLL) + b, size.height + b};
    HWND first = Viewer(full);
    HWND second = Viewer(full);
    SetPage(first, u"<body><h2>First viewer</h2><p>The page of viewer 0.</p></body>");
    SetPage(second, u"<body style='background-color:#ff0000'><p>hidden below</p></body>");
    UpdateWindow(nullptr);
    Pump();
    std::string name = "htmlview-stacked-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(ScreenDriver::SaveScreen(name));
    // A point below the first page's short text: (240, 620) on the large screen. The lower viewer
    // showing through would give 0xFF0000 here.
    EXPECT_EQ(ScreenPixel(size.width / 2, size.height - 10 * b), 0xFFFFFFu);  // not the red page below
    DestroyWindow(first);
    DestroyWindow(second);
    DestroyWindow(m_host);
    m_host = nullptr;
    Pump();
  }
}

}  // namespace

namespace {

// A page taller than the viewer, scrolled a little: the window system's bar at the viewer's right edge.
TEST_F(ScreenshotsTest, LongPageWithTheBarAtBothSizes) {
  struct Size {
    int width, height, dpi;
  };
  for (Size size : {Size{480, 640, 192}, Size{240, 320, 96}}) {
    UseScreen(size.width, size.height, size.dpi);
    int b = size.dpi / 96;
    HWND viewer = Viewer(RECT{-b, -b, size.width + b, size.height + b});
    std::u16string page = u"<body><h3>Tide tables</h3>";
    for (int i = 0; i < 30; ++i)
      page += u"<p>High water at the inner basin, then the outer moorings; the ferry waits for the tide.</p>";
    SetPage(viewer, page + u"</body>");
    // The scroll bar belongs to the viewer's child window, so the style is read there and Page
    // Down is sent there.
    HWND view = GetWindow(viewer, GW_CHILD);
    EXPECT_TRUE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);
    SendMessage(view, WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(nullptr);
    Pump();
    std::string name = "htmlview-bar-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(ScreenDriver::SaveScreen(name));
    DestroyWindow(viewer);
    DestroyWindow(m_host);
    m_host = nullptr;
    Pump();
  }
}

}  // namespace
