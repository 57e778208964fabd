#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class PicturesTest : public ViewerTest {};

// The host answers each picture inside its notification, at the bitmap's size, in document order.
TEST_F(PicturesTest, OneNotificationPerPictureInDocumentOrderAnsweredInside) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  HBITMAP red = SolidBitmap(40, 30, RGB(255, 0, 0));
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    if (nm.hdr.code != NM_INLINE_IMAGE || std::string(nm.szTarget) != "red") return 0;
    INLINEIMAGEINFO info{nm.dwCookie, 0, 0, red, FALSE};
    EXPECT_TRUE(SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info)));
    return 1;
  };
  SetPage(viewer, u"<body style='margin:0'><img src='red'><div style=\"background-image:url(back)\">x</div>"
                  u"<img src=\"missing\"><img src='red'></body>");
  ASSERT_EQ(Notifications().size(), 3u);
  EXPECT_EQ(Notifications()[0].target, "red");
  EXPECT_EQ(Notifications()[1].target, "back");
  EXPECT_EQ(Notifications()[2].target, "missing");
  EXPECT_NE(Notifications()[0].cookie, Notifications()[1].cookie);
  EXPECT_EQ(Notifications()[0].from, viewer);
  // The picture at its own size at the page's top left (inside F's border), the placeholder after it.
  EXPECT_EQ(ScreenPixel(1 + 20, 1 + 15), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(1 + 39, 1 + 29), 0xFF0000u);
  DeleteObject(red);
}

// The background attribute of the body and of table parts asks for its picture like CSS url() does.
TEST_F(PicturesTest, BackgroundAttributesAskForTheirPictures) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  SetPage(viewer, u"<body background='page'><table background=\"ta&quot;ble\" style='color:red'><tr>"
                  u"<td background='cell'>x</td></tr></table><p background='not-a-table-part'>y</p></body>");
  std::vector<std::string> asked;
  for (const Notification& n : Notifications()) asked.push_back(n.target);
  EXPECT_EQ(asked, (std::vector<std::string>{"page", "ta\"ble", "cell"}));
}

TEST_F(PicturesTest, StaleCookieIgnoredAndHostBitmapOutlivesClearAndDestroy) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  DWORD cookie = 0;
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    if (!cookie) cookie = nm.dwCookie;
    return 0;
  };
  SetPage(viewer, u"<img src='a'>");
  ASSERT_NE(cookie, 0u);
  LRESULT before = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  SetPage(viewer, u"<img src='a'>");  // a new page: the first cookie is stale
  HBITMAP big = SolidBitmap(100, 200, RGB(0, 0, 255));
  INLINEIMAGEINFO stale{cookie, 0, 0, big, FALSE};
  EXPECT_FALSE(SendMessage(viewer, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&stale)));
  EXPECT_EQ(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0), before);
  // The current cookie, answered after the page ended, grows the layout.
  INLINEIMAGEINFO fresh{Notifications().back().cookie, 0, 0, big, FALSE};
  EXPECT_TRUE(SendMessage(viewer, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&fresh)));
  EXPECT_GT(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0), before + 150);
  SendMessage(viewer, DTM_CLEAR, 0, 0);
  DestroyWindow(viewer);
  BITMAP bm{};
  EXPECT_TRUE(GetObject(big, sizeof bm, &bm));  // the host's bitmap is not the viewer's to delete
  DeleteObject(big);
}

TEST_F(PicturesTest, PlaceholderAndDeletedBitmap) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  HBITMAP green = SolidBitmap(50, 50, RGB(0, 255, 0));
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    if (std::string(nm.szTarget) != "g") return 0;
    INLINEIMAGEINFO info{nm.dwCookie, 0, 0, green, FALSE};
    SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
  };
  SetPage(viewer, u"<body style='margin:0'><img src='g'><br><img src='none' width='60' height='40'></body>");
  EXPECT_EQ(ScreenPixel(1 + 25, 1 + 25), 0x00FF00u);
  // The unanswered picture: a grey frame at its given size, white inside.
  int top = 1 + 50;
  bool frameFound = false;
  for (int y = top; y < top + 20 && !frameFound; ++y) frameFound = ScreenPixel(1, y) == 0xA0A0A0u;
  EXPECT_TRUE(frameFound);
  DeleteObject(green);
  InvalidateRect(viewer, nullptr, FALSE);
  for (HWND child = GetWindow(viewer, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    InvalidateRect(child, nullptr, FALSE);
  EXPECT_EQ(ScreenPixel(1 + 25, 1 + 25), 0xFFFFFFu);  // deleted: nothing drawn
}

// A picture further down the page lands on its own box.
TEST_F(PicturesTest, PictureDrawnAtItsPlaceOnThePage) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  HBITMAP red = SolidBitmap(20, 20, RGB(255, 0, 0));
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    INLINEIMAGEINFO info{nm.dwCookie, 0, 0, red, FALSE};
    SendMessage(nm.hdr.hwndFrom, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
  };
  SetPage(viewer, u"<body style='margin:0'><div style='height:50px'></div><div style='padding-left:70px'>"
                  u"<img src='r'></div></body>");
  EXPECT_EQ(ScreenPixel(1 + 75, 1 + 55), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(1 + 89, 1 + 69), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(1 + 65, 1 + 55), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(1 + 75, 1 + 45), 0xFFFFFFu);
  DeleteObject(red);
}

// The host may clear or destroy the viewer inside a notification.
TEST_F(PicturesTest, HostClearsOrDestroysInsideTheNotification) {
  for (UINT action : {static_cast<UINT>(DTM_CLEAR), static_cast<UINT>(WM_DESTROY)}) {
    SCOPED_TRACE(action);
    Notifications().clear();
    HWND viewer = Viewer(RECT{0, 0, 240, 300});
    OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
      if (action == DTM_CLEAR) SendMessage(nm.hdr.hwndFrom, DTM_CLEAR, 0, 0);
      else DestroyWindow(nm.hdr.hwndFrom);
      return 0;
    };
    SetPage(viewer, u"<img src='a'><img src='b'><p>text</p>");
    EXPECT_EQ(Notifications().size(), 1u);  // the rest of the page went with it
    if (action == DTM_CLEAR) {
      EXPECT_EQ(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0), 0);
      DestroyWindow(viewer);
    } else {
      EXPECT_FALSE(IsWindow(viewer));
    }
    OnNotify() = nullptr;
  }
}

}  // namespace
