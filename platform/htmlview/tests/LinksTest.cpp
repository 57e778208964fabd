#include "ScreenDriver.h"
#include "ViewerTestSupport.h"
#include "commctrl.h"

using namespace viewertest;

namespace {

class LinksTest : public ViewerTest {};

struct Stroke {
  const char* name;
  int moveX, moveY;  // the pen's farthest point from the press
  bool fires;
};

// A tap on a link fires at pen-up with the href as written, entities decoded; a drag of ScaleY(12) or more does not.
TEST_F(LinksTest, HotspotAtPenUpOnlyForATapAtBothDpis) {
  for (int dpi : {96, 192}) {
    int scale = dpi / 96;
    const Stroke strokes[] = {
        {"tap", 0, 0, true},
        {"small wobble", 11 * scale - 1, 0, true},
        {"drag down", 0, 12 * scale, false},
        {"drag sideways", 12 * scale, 0, false},
    };
    UseScreen(240 * scale, 320 * scale, dpi);
    for (const Stroke& stroke : strokes) {
      SCOPED_TRACE(std::string(stroke.name) + " at " + std::to_string(dpi));
      Notifications().clear();
      HWND viewer = Viewer(RECT{0, 0, 240 * scale, 300 * scale});
      SetPage(viewer, u"<body style='margin:0'><a href='http://example.org/?a=1&amp;b=&#116;'>"
                      u"<span style='font-size:40px'>LINK</span></a></body>");
      Pump();
      int x = 10 * scale, y = 10 * scale;
      user::InjectPen(user::Pen::Down, x, y);
      PlatformClock::Advance(30);
      user::InjectPen(user::Pen::Move, x + stroke.moveX, y + stroke.moveY);
      Pump();
      EXPECT_TRUE(Notifications().empty());  // nothing before the pen lifts
      user::InjectPen(user::Pen::Up, x + stroke.moveX / 2, y + stroke.moveY / 2);
      Pump();
      if (stroke.fires) {
        ASSERT_EQ(Notifications().size(), 1u);
        EXPECT_EQ(Notifications()[0].code, static_cast<UINT>(NM_HOTSPOT));
        EXPECT_EQ(Notifications()[0].target, "http://example.org/?a=1&b=t");
      } else {
        EXPECT_TRUE(Notifications().empty());
      }
      EXPECT_EQ(GetCapture(), nullptr);
      DestroyWindow(viewer);
      Pump();
    }
  }
}

TEST_F(LinksTest, HostDestroysTheViewerInsideTheHotspot) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  SetPage(viewer, u"<body style='margin:0'><a href='x'><span style='font-size:40px'>LINK</span></a></body>");
  OnNotify() = [&](const NM_HTMLVIEW& nm) -> LRESULT {
    DestroyWindow(nm.hdr.hwndFrom);
    return 0;
  };
  Pump();
  user::InjectPen(user::Pen::Down, 10, 10);
  user::InjectPen(user::Pen::Up, 10, 10);
  Pump();
  EXPECT_EQ(Notifications().size(), 1u);
  EXPECT_FALSE(IsWindow(viewer));
}

TEST_F(LinksTest, KeysScrollThePageWithinItsEnds) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  std::u16string page = u"<body>";
  for (int i = 0; i < 100; ++i) page += u"<p>line</p>";
  SetPage(viewer, page + u"</body>");
  HWND view = GetWindow(viewer, GW_CHILD);
  ASSERT_NE(view, nullptr);
  LRESULT height = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  ASSERT_GT(height, 1000);
  SetFocus(viewer);
  EXPECT_EQ(GetFocus(), view);  // F hands its focus to V
  // The window system's bar shows where the page stands.
  RECT client;
  GetClientRect(view, &client);
  int most = static_cast<int>(height) - client.bottom, pageStep = client.bottom - 16;
  ASSERT_TRUE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);
  auto position = [&] { return GetScrollPos(view, SB_VERT); };
  EXPECT_EQ(position(), 0);
  SendMessage(view, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(position(), 0);  // clamped at the top
  SendMessage(view, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(position(), 16);
  SendMessage(view, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(position(), 16 + pageStep);
  SendMessage(view, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(position(), most);
  SendMessage(view, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(position(), most);  // clamped at the end
  SendMessage(view, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(position(), 0);
}

// The pen on the bar scrolls the page: the trough by pages, the thumb dragged as far as it goes.
TEST_F(LinksTest, ThePenOnTheBarScrollsThePage) {
  ScreenDriver driver(240, 320, 96);
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  std::u16string page = u"<body>";
  for (int i = 0; i < 100; ++i) page += u"<p>line</p>";
  SetPage(viewer, page + u"</body>");
  HWND view = GetWindow(viewer, GW_CHILD);
  RECT r, client;
  GetWindowRect(view, &r);
  GetClientRect(view, &client);
  LRESULT height = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  int x = r.right - GetSystemMetrics(SM_CXVSCROLL) / 2, arrow = GetSystemMetrics(SM_CXVSCROLL);
  driver.Add(ScreenDriver::Tap(x, r.bottom - 2 * arrow));  // the trough below the thumb
  driver.Add(ScreenDriver::Call([&] { EXPECT_EQ(GetScrollPos(view, SB_VERT), client.bottom - 16); }));
  driver.Add(ScreenDriver::Key(VK_HOME));
  // The thumb, from the top of the track below the arrow, dragged past the bottom: the last position.
  driver.Add(ScreenDriver::Press(x, r.top + arrow + 2));
  driver.Add(ScreenDriver::Move(x, r.bottom + 50, 50));
  driver.Add(ScreenDriver::Release(x, r.bottom + 50, 50));
  driver.Add(ScreenDriver::Call([&] { EXPECT_EQ(GetScrollPos(view, SB_VERT), height - client.bottom); }));
  driver.Add(ScreenDriver::Quit());
  SetFocus(viewer);
  driver.RunMessageLoop();
  EXPECT_TRUE(driver.Done());
}

}  // namespace

namespace {

// A finger drag moves the page with it; a page as tall as F is drawn where the screen shows it.
TEST_F(LinksTest, PenDragScrollsAndATallViewerPaintsItsVisiblePart) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  std::u16string page = u"<body style='margin:0'>";
  for (int i = 0; i < 60; ++i)
    page += u"<div style='height:20px;background-color:" + std::u16string(i % 2 ? u"#000000" : u"#ffffff") + u"'></div>";
  SetPage(viewer, page + u"</body>");
  EXPECT_EQ(ScreenPixel(10, 1 + 25), 0x000000u);  // the second band
  Pump();
  user::InjectPen(user::Pen::Down, 100, 200);
  user::InjectPen(user::Pen::Move, 100, 180);
  user::InjectPen(user::Pen::Up, 100, 180);
  Pump();
  EXPECT_EQ(ScreenPixel(10, 1 + 25), 0xFFFFFFu);  // 20 pixels up: the third band
  EXPECT_EQ(ScreenPixel(10, 1 + 5), 0x000000u);
  // F as tall as the page, moved up by 400: the screen shows the page from 400 down.
  MoveWindow(viewer, 0, -400, 240, 1202, TRUE);
  EXPECT_EQ(ScreenPixel(10, 1 + 5), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(10, 1 + 25), 0x000000u);
}

}  // namespace
