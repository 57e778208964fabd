#include "ViewerTestSupport.h"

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
  // The bar's thumb shows where the page stands.
  auto thumbTop = [&] {
    RECT r;
    GetWindowRect(view, &r);
    int x = r.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    for (int y = r.top; y < r.bottom; ++y)
      if (ScreenPixel(x, y) == 0x808080u) return y - r.top;
    return -1;
  };
  int atTop = thumbTop();
  ASSERT_EQ(atTop, 0);
  SendMessage(view, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(thumbTop(), 0);  // clamped at the top
  SendMessage(view, WM_KEYDOWN, VK_DOWN, 0);
  int oneLine = thumbTop();
  EXPECT_GT(oneLine, 0);
  SendMessage(view, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_GT(thumbTop(), oneLine);
  SendMessage(view, WM_KEYDOWN, VK_END, 0);
  int atEnd = thumbTop();
  SendMessage(view, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(thumbTop(), atEnd);  // clamped at the end
  SendMessage(view, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(thumbTop(), 0);
}

}  // namespace
