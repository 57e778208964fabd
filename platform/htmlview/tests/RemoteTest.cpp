#include "RemoteLoader.h"
#include "RemotePeers.h"
#include "ScreenDriver.h"
#include "ViewerTestSupport.h"

using htmlview::RemoteLoader;
using namespace viewertest;

namespace {

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class RemoteTest : public ViewerTest {
protected:
  static RemotePeers& Peers() { return RemotePeers::Get(); }
  static RemoteLoader& Loader() { return RemoteLoader::Get(); }
  // Every fetch ended and its result taken by its viewer.
  static void Settle() {
    ASSERT_TRUE(Loader().WaitIdle(20000));
    Pump();
  }
  HWND LiveViewer() {
    HWND viewer = Viewer(RECT{0, 0, 240, 300});
    SendMessage(viewer, DTM_REMOTEIMAGES, 1, 0);
    return viewer;
  }
  static LRESULT Height(HWND viewer) { return SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0); }
};

// Off in a new viewer: neither an offline article page, with every reference its filter lets through, nor a channel
// details page reaches the server. Turned on, the same pages fetch each of them.
TEST_F(RemoteTest, OffByDefaultOnlyTheHostsSwitchFetches) {
  REQUIRE_REMOTE_PEERS();
  struct Page {
    const char* name;
    std::string html;
    std::vector<std::string> marks;  // in the access log once fetched
  };
  const Page pages[] = {
      {"offline article",
       "<HTML><BODY style=\"word-break:break-all\" scroll=\"no\"><b><font color=\"#000080\"><P>Harbour</P></font></b>"
       "<img src=\"news-read\">&nbsp;<B>Boats</B><P>"
       "<img alt='a' src = h&#116;tp://127.0.0.1:" + Peers().Http("").substr(17) + "/blue.bmp?a>"
       "<img src = \"" + Peers().Https("/blue.bmp?b") + "\">"
       "<div style=\"background-image:url(h&#116;tp://127.0.0.1:" + Peers().Http("").substr(17) +
           "/green.bmp?c)\">x</div>"
       "<div style=\"background-image:url(" + Peers().Https("/green.bmp?d") + ")\">y</div>"
       "<table background=\"" + Peers().Https("/green.bmp?e") + "\"><tr><td>z</td></tr></table>"
       "</P><P><a href=\"h t t p://127.0.0.1/\">Read More Online...</a></P><BR><BR><BR></BODY></HTML>",
       {"?a", "?b", "?c", "?d", "?e"}},
      {"channel details",
       "<HTML><BODY><B>RSS Version: </B>2.0<BR><B>Title: </B>Harbour<BR>\n<B>Description: </B><img src=\"" +
           Peers().Http("/blue.bmp?f") + "\"> Boats<BR>\n<B>Link: </B>" + Peers().Http("/") +
           "<BR>\n</BODY></HTML>",
       {"?f"}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    HWND viewer = Viewer(RECT{0, 0, 240, 300});
    unsigned long begun = Loader().Begun();
    size_t logged = Peers().AccessLog().size();
    SetPage(viewer, U16(page.html));
    Settle();
    EXPECT_EQ(Loader().Begun(), begun);
    EXPECT_EQ(Peers().AccessLog().substr(logged), "");
    LRESULT offline = Height(viewer);
    SendMessage(viewer, DTM_REMOTEIMAGES, 1, 0);
    SetPage(viewer, U16(page.html));
    Settle();
    EXPECT_EQ(Loader().Begun(), begun + page.marks.size());
    std::string log = Peers().AccessLog().substr(logged);
    for (const std::string& mark : page.marks) EXPECT_NE(log.find(mark + " HTTP"), std::string::npos) << mark;
    EXPECT_GT(Height(viewer), offline + 250);  // the 300-pixel picture replaced its 16-pixel placeholder
    DestroyWindow(viewer);
  }
}

// Which pictures a live viewer fetches and which arrive: schemes, certificates, redirects and sizes.
TEST_F(RemoteTest, WhatALiveViewerFetchesAndWhatArrives) {
  REQUIRE_REMOTE_PEERS();
  struct Case {
    const char* name;
    std::string src;
    LRESULT hostResult;  // the host's answer to NM_INLINE_IMAGE
    bool begins;         // the loader fetches it
    bool arrives;        // and it is drawn (blue, 300 or 1400 pixels high)
  };
  const Case cases[] = {
      {"http", Peers().Http("/blue.bmp"), 0, true, true},
      {"blanks around the address", "  " + Peers().Http("/blue.bmp") + " ", 0, true, true},
      {"https with the tests' CA", Peers().Https("/blue.bmp"), 0, true, true},
      {"http to https", Peers().Http("/tohttps"), 0, true, true},
      {"10 redirects", Peers().Http("/hop10"), 0, true, true},
      {"7.8 MB", Peers().Http("/fits.bmp"), 0, true, true},
      {"the host answers later", Peers().Http("/blue.bmp"), 1, false, false},
      {"relative", "/blue.bmp", 0, false, false},
      {"file:", "file:///etc/hostname", 0, false, false},
      {"11 redirects", Peers().Http("/hop11"), 0, true, false},
      {"redirect to file:", Peers().Http("/tofile"), 0, true, false},
      {"https to http", Peers().Https("/tohttp"), 0, true, false},
      {"certificate for another host", Peers().Https("/blue.bmp", "wronghost"), 0, true, false},
      {"9 MB", Peers().Http("/big9.bmp"), 0, true, false},
      {"not found", Peers().Http("/none.bmp"), 0, true, false},
      {"not a picture", Peers().Http("/text.txt"), 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND viewer = LiveViewer();
    OnNotify() = [&](const NM_HTMLVIEW&) { return c.hostResult; };
    unsigned long begun = Loader().Begun();
    SetPage(viewer, U16("<body style='margin:0'><img src='" + c.src + "'><p>after</p></body>"));
    LRESULT before = Height(viewer);
    Settle();
    EXPECT_EQ(Loader().Begun(), begun + (c.begins ? 1 : 0));
    if (c.arrives) {
      EXPECT_GT(Height(viewer), before + 250);
      EXPECT_EQ(ScreenPixel(1 + 20, 1 + 100), 0x0000FFu);
    } else {
      EXPECT_EQ(Height(viewer), before);
      EXPECT_NE(ScreenPixel(1 + 8, 1 + 8), 0x0000FFu);
    }
    DestroyWindow(viewer);
    OnNotify() = nullptr;
  }
}

// A reply that never comes ends 30 s later on the platform clock; the placeholder stays.
TEST_F(RemoteTest, AStalledReplyEndsWhenTheClockPassesThirtySeconds) {
  HWND viewer = LiveViewer();
  unsigned long begun = Loader().Begun();
  SetPage(viewer, U16("<body style='margin:0'><img src='" + Peers().Stalled() + "'><p>after</p></body>"));
  LRESULT before = Height(viewer);
  ASSERT_TRUE(Loader().WaitBegun(begun + 1, 10000));
  PlatformClock::Advance(29999);
  ASSERT_TRUE(Loader().WaitRounds(10000));
  EXPECT_FALSE(Loader().WaitIdle(0));
  PlatformClock::Advance(1);
  Settle();
  EXPECT_EQ(Height(viewer), before);
}

// Clearing the page, turning the switch off or destroying the viewer ends its fetches without the clock moving.
TEST_F(RemoteTest, ClearSwitchOffAndDestroyCancelAFetch) {
  enum Action { kClear, kSetTextEmpty, kSwitchOff, kNewPage, kDestroy };
  for (Action action : {kClear, kSetTextEmpty, kSwitchOff, kNewPage, kDestroy}) {
    SCOPED_TRACE(action);
    HWND viewer = LiveViewer();
    unsigned long begun = Loader().Begun();
    SetPage(viewer, U16("<img src='" + Peers().Stalled() + "'>"));
    ASSERT_TRUE(Loader().WaitBegun(begun + 1, 10000));
    switch (action) {
      case kClear: SendMessage(viewer, DTM_CLEAR, 0, 0); break;
      case kSetTextEmpty: SendMessage(viewer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"")); break;
      case kSwitchOff: SendMessage(viewer, DTM_REMOTEIMAGES, 0, 0); break;
      case kNewPage: SetPage(viewer, u"<p>next</p>"); break;
      case kDestroy: DestroyWindow(viewer); break;
    }
    EXPECT_TRUE(Loader().WaitIdle(10000));
    Pump();
    if (action != kDestroy) DestroyWindow(viewer);
  }
}

// A picture that arrived for a page is not shown on the next one, even under the same address.
TEST_F(RemoteTest, APictureOfAnEarlierPageNeverShowsOnTheNext) {
  REQUIRE_REMOTE_PEERS();
  HWND viewer = LiveViewer();
  std::u16string page = U16("<body style='margin:0'><img src='" + Peers().Http("/blue.bmp") + "'></body>");
  SetPage(viewer, page);
  ASSERT_TRUE(Loader().WaitIdle(20000));  // its result waits, not yet taken
  SendMessage(viewer, DTM_REMOTEIMAGES, 0, 0);
  SetPage(viewer, page);
  LRESULT before = Height(viewer);
  Pump();
  EXPECT_EQ(Height(viewer), before);
  EXPECT_NE(ScreenPixel(1 + 8, 1 + 100), 0x0000FFu);
}

// The article page as the reader builds it in live mode (web links and remote pictures kept, widths disarmed), its
// picture fetched from the server, at both screen sizes.
TEST_F(RemoteTest, LiveArticlePageScreenshotsAtBothSizes) {
  REQUIRE_REMOTE_PEERS();
  struct Size {
    int width, height, dpi;
  };
  for (Size size : {Size{480, 640, 192}, Size{240, 320, 96}}) {
    UseScreen(size.width, size.height, size.dpi);
    int scale = size.dpi / 96;
    HBITMAP icon = SolidBitmap(16 * scale, 16 * scale, RGB(40, 90, 200));
    OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
      if (std::string(nm.szTarget) != "news-unread") return 0;
      INLINEIMAGEINFO info{nm.dwCookie, 0, 0, icon, FALSE};
      SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
      return 1;
    };
    std::string page =
        "<HTML><BODY style=\"word-break:break-all\" scroll=\"no\"><b><font color=\"#000080\"><P>Harbour Gazette</P>"
        "</font></b><img src=\"news-unread\">&nbsp;<B>Ferry timetable changes from Monday</B><P>"
        "<img src=\"" + Peers().Http("/harbour.bmp") + "\" width&eq;\"640\"><br>"
        "The morning crossings move a quarter of an hour earlier, and the last evening boat now leaves at "
        "<b>22:40</b>. Passengers with season tickets need not do anything; see "
        "<a href=\"http://ferry.example/timetable\">the operator's page</a>.</P>"
        "<P><a href=\"http://harbour.example/ferry\">Read More Online...</a></P><P align=\"left\">"
        "<font color=\"#C0C0C0\">Published: 26/12/2026 18:05</font></P><BR><BR><BR></BODY></HTML>";
    int b = scale;
    HWND viewer = Viewer(RECT{-b, -b, size.width + b, size.height + b});
    SendMessage(viewer, DTM_REMOTEIMAGES, 1, 0);
    unsigned long begun = Loader().Begun();
    SetPage(viewer, U16(page));
    Settle();
    EXPECT_EQ(Loader().Begun(), begun + 1);  // the picture; links are never followed
    UpdateWindow(nullptr);
    Pump();
    Surface s = Screen::Get().Pixels();
    int sun = 0;  // the picture's sun is on the screen
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) sun += (s.Row(y)[x] & 0xFFFFFFu) == 0xFAD246u;
    EXPECT_GT(sun, 100);
    std::string name =
        "htmlview-article-live-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(ScreenDriver::SaveScreen(name));
    DestroyWindow(viewer);
    OnNotify() = nullptr;
    DeleteObject(icon);
    DestroyWindow(m_host);
    m_host = nullptr;
    Pump();
  }
}

}  // namespace
