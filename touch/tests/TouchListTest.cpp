/*
 * Tests the channel and article lists on a driven screen. A plain owner window routes pen, timer
 * and paint messages through g_list to the list under test, and taps come back through callbacks
 * that record them in g_taps. Some tests call a list directly; others queue steps and let Run work
 * through the message loop until the script quits. Pictures are compared with stored ones, or the
 * frame on the screen is compared with the same list drawn whole at the same offset. The layout
 * flag and the lists are globals, so TearDown resets them before the owner window goes.
 */
#include <gtest/gtest.h>

#include "aygshell.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ArticleRecord.h"
#include "CTouchChannelCtrl.h"
#include "CSingleLock.h"
#include "CTouchListCtrl.h"
#include "Clock.h"
#include "MemoryDC.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "TestScreen.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "WindowSystem.h"

namespace {

// The list that gets the owner's messages, not its owner: the unique pointers below hold the
// lists. It must be null whenever the list it names is about to be destroyed.
CTouchRowList* g_list = nullptr;

// The owner routes pen, timer and paint messages to the list.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_list) {
    switch (m) {
      case WM_LBUTTONDOWN:
        // The handler may run a callback that deletes the list, so nothing here touches g_list
        // after the call.
        return g_list->OnLButtonDown(h, w, l);
      case WM_MOUSEMOVE:
        return g_list->OnMouseMove(h, w, l);
      case WM_LBUTTONUP:
        return g_list->OnLButtonUp(h, w, l);
      case WM_TIMER:
        // A timer that the list does not claim goes on to DefWindowProc.
        if (g_list->OnTimer(h, w)) return 0;
        break;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_list->Blit(dc);
        EndPaint(h, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // Claims that the background is erased, so no fill flashes up before Blit paints the list.
        return 1;
    }
  }
  return DefWindowProc(h, m, w, l);
}

HWND MakeOwner(const TestScreenSize& s) {
  // Initialised once per process, since registering the same class name a second time fails.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"TouchListOwner";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, u"TouchListOwner", u"", WS_VISIBLE | WS_POPUP, 0, 0, s.width, s.height, nullptr, nullptr,
                        nullptr, nullptr);
}

struct Tap {
  int index;
  int x;
  std::u16string name;
};
std::vector<Tap> g_taps;
bool g_deleteInCallback = false;
std::unique_ptr<CTouchChannelCtrl> g_channels;
std::unique_ptr<CTouchListCtrl> g_articles;

void ChannelTapped(HWND, int, CString name, CString, int channel, int x) {
  g_taps.push_back({channel, x, std::u16string(name.GetString())});
  if (g_deleteInCallback) {
    // Cleared before the reset, so that no message can reach a list under destruction. The list's
    // own method is still on the stack here and must not use its members after the callback
    // returns.
    g_list = nullptr;
    g_channels.reset();
  }
}

void ArticleTapped(HWND, int, int index, int x) {
  g_taps.push_back({index, x, u""});
  if (g_deleteInCallback) {
    g_list = nullptr;
    g_articles.reset();
  }
}

// Three digits make the text order equal the number order, so in a list filled by Channels row i
// holds channel i. "Channel " is eight characters long, which Articles relies on when it cuts out
// the number.
std::u16string Name(int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Channel %03d", i);
  std::string s(buffer);
  return std::u16string(s.begin(), s.end());
}

class TouchListsOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    g_taps.clear();
    g_deleteInCallback = false;
    owner = MakeOwner(screen);
    // The list fills the screen: no task bar over it.
    SHFullScreen(owner, SHFS_HIDETASKBAR);
    // Messages left from creating and showing the window are handled before a test starts its
    // script.
    MSG pending;
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&pending);
  }
  void TearDown() override {
    g_bTouchEdition = 1;
    // The order matters: routing stops, then the lists go while their owner window still exists,
    // and the window goes last.
    g_list = nullptr;
    g_channels.reset();
    g_articles.reset();
    DestroyWindow(owner);
  }
  CTouchChannelCtrl* Channels(int rows) {
    // Assigning the new list destroys the old one, so routing is off meanwhile. It is on again
    // before Create, so messages sent during creation reach the new list.
    g_list = nullptr;
    g_channels = std::make_unique<CTouchChannelCtrl>();
    g_list = g_channels.get();
    g_channels->Create(0, owner, 0, 0, screen.width, screen.height, ChannelTapped);
    for (int i = 0; i < rows; ++i)
      g_channels->InsertChannel(i, Name(i).c_str(), u"2026-01-01 08:00:00", u"http://example.org/feed", u"News",
                                i % 3 ? 10 : 0, i % 2 ? 3 : 0);
    // Set after the rows are in; an empty list shows its text only when this is set.
    g_channels->loaded = 1;
    g_channels->Redraw(TRUE);
    g_list = g_channels.get();
    return g_channels.get();
  }
  CTouchListCtrl* Articles(int rows) {
    g_list = nullptr;
    g_articles = std::make_unique<CTouchListCtrl>(1);
    g_list = g_articles.get();
    g_articles->Create(0, owner, 0, 0, screen.width, screen.height, ArticleTapped);
    for (int i = 0; i < rows; ++i) {
      char date[32];
      // The day falls from 28 to 1 and then starts again, so row 0 and row 28 share a date. Every
      // third article, beginning with the first, is inserted as read, so the rows on screen do not
      // follow the order of insertion.
      std::snprintf(date, sizeof date, "2026-01-%02d 08:00:00", 28 - i % 28);
      std::string d(date);
      std::u16string title = u"Article " + Name(i).substr(8);
      g_articles->InsertArticle(title.c_str(), std::u16string(d.begin(), d.end()).c_str(), u"http://example.org/a",
                                u"", i % 4 == 1 ? u"page.htm" : u"", i % 3 == 0, i % 5 == 2);
    }
    g_articles->loaded = 1;
    g_articles->Redraw(TRUE);
    g_list = g_articles.get();
    return g_articles.get();
  }
  void Run(std::vector<ScreenDriver::Step> steps) {
    // Gives a glide or bounce time to come to rest, so tests can check the final offset after Run.
    // Quit then ends the message loop.
    steps.push_back(ScreenDriver::Advance(1000));
    steps.push_back(ScreenDriver::Quit());
    driver.Script(std::move(steps));
    driver.RunMessageLoop();
  }
  int Pitch() const { return g_list->Pitch(); }
  std::string Golden(const std::string& name) const {
    // Size and dots per inch are part of the name, so each test screen has its own set of
    // pictures.
    return std::string(TOUCH_GOLDEN_DIR) + "/" + name + "-" + std::to_string(screen.width) + "x" +
           std::to_string(screen.height) + "-" + std::to_string(screen.dpi) + ".png";
  }
  void ExpectGolden(const std::string& name) {
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(Golden(name), &message)) << message;
  }
  // As a glide step moves the list: the offset set, then redrawn and painted.
  void ScrollTo(int offset) {
    {
      // The scroller is changed under the list's lock, as a worker thread may be drawing. The
      // braces release it before Redraw.
      CSingleLock hold(&g_list->lock, TRUE);
      g_list->scroller.scrolling = true;
      g_list->scroller.offset = offset;
    }
    g_list->Redraw(TRUE);
  }
  // The list's view on the screen.
  std::vector<uint32_t> Shown() const {
    return ScreenDriver::Capture(RECT{0, 0, g_list->scroller.width, g_list->scroller.height});
  }
  // The list drawn whole at its offset into a picture of its own (shadow included), put on the screen, read back.
  std::vector<uint32_t> DrawnWhole() const {
    // Leaves its own drawing on the window, so a caller must take Shown() before calling this.
    // Reading both pictures back from the screen puts them into the same pixel format, so they can
    // be compared value by value.
    int W = g_list->scroller.width, V = g_list->scroller.height;
    HDC window = GetDC(owner);
    MemoryDC picture;
    picture.Create(window, W, V);
    g_list->Draw(owner, 0, picture.hdc, 0, g_list->scroller.offset, W, V);
    BitBlt(window, 0, 0, W, V, picture.hdc, 0, 0, SRCCOPY);
    picture.Release();
    ReleaseDC(owner, window);
    return Shown();
  }

  TestScreenSize screen = TestScreen();
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  HWND owner = nullptr;
};

void SetHighlight(COLORREF colour) {
  int index = COLOR_HIGHLIGHT;
  SetSysColors(1, &index, &colour);
}

// Empty when equal, else the count of differing pixels and the first one.
std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  size_t count = 0, first = 0;
  // The count is raised only for a pixel that differs, so first is set once, at the first
  // difference. With a width of 480, index 1000 is reported as (40, 2).
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && count++ == 0) first = i;
  if (count == 0) return "";
  return std::to_string(count) + " pixels, first at (" + std::to_string(first % width) + ", " +
         std::to_string(first / width) + ")";
}

std::vector<ScreenDriver::Step> Steps(std::initializer_list<std::vector<ScreenDriver::Step>> parts) {
  std::vector<ScreenDriver::Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(TouchListsOnScreen, ChannelRowsSortByNameIgnoringCaseNewBeforeEqual) {
  CTouchChannelCtrl* list = Channels(0);
  const char16_t* names[] = {u"beta", u"Alpha", u"gamma", u"ALPHA", u"Beta"};
  for (int i = 0; i < 5; ++i) list->InsertChannel(i, names[i], u"", u"", u"", 0, 0);
  // These are the ids by row. ALPHA (3) was inserted after Alpha (1) and stands before it, and
  // Beta (4) likewise stands before beta (0).
  const int order[] = {3, 1, 4, 0, 2};
  ASSERT_EQ(list->count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list->Row(i)->channel, order[i]) << i;
    EXPECT_EQ(list->Row(i)->top, i * Pitch());
  }
  // FindItemById takes an id and returns a row: id 4 is in row 2. An unknown id gives -1.
  EXPECT_EQ(list->FindItemById(4), 2);
  EXPECT_EQ(list->FindItemById(9), -1);
}

// Articles with equal keys keep their order of insertion, unlike channels: "same key" follows "new
// unread". An error row goes on top in spite of its old date and its read state, and a later error
// goes above an earlier one.
TEST_F(TouchListsOnScreen, ArticleRowsUnreadFirstNewestFirstErrorOnTop) {
  CTouchListCtrl* list = Articles(0);
  const struct {
    const char16_t* title;
    const char16_t* date;
    const char16_t* link;
    int read;
  } rows[] = {
      {u"old read", u"2026-01-01 00:00:00", u"a", 1},   {u"new unread", u"2026-01-05 00:00:00", u"b", 0},
      {u"newer read", u"2026-01-09 00:00:00", u"c", 1}, {u"old unread", u"2026-01-02 00:00:00", u"d", 0},
      {u"same key", u"2026-01-05 00:00:00", u"e", 0},   {u"error", u"2025-01-01 00:00:00", ErrorArticleLink, 1},
      {u"second error", u"2025-01-01 00:00:00", ErrorArticleLink, 0},
  };
  for (auto& r : rows) list->InsertArticle(r.title, r.date, r.link, u"", u"", r.read, 0);
  const char16_t* expected[] = {u"second error", u"error",      u"new unread", u"same key",
                                u"old unread",   u"newer read", u"old read"};
  // Later rows are placed by their read state and date alone, the error row included.
  ASSERT_EQ(list->count, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(std::u16string(list->Row(i)->title.GetString()), expected[i]) << i;
}

TEST_F(TouchListsOnScreen, The501stRowIsRefused) {
  // 500 rows is the limit. A further insert changes nothing, so its id is not found, and the
  // article is refused although its date would put it first.
  CTouchChannelCtrl* channels = Channels(500);
  channels->InsertChannel(999, u"Last", u"", u"", u"", 0, 0);
  EXPECT_EQ(channels->count, 500);
  EXPECT_EQ(channels->FindItemById(999), -1);
  CTouchListCtrl* articles = Articles(500);
  articles->InsertArticle(u"x", u"2030-01-01 00:00:00", u"x", u"", u"", 0, 0);
  EXPECT_EQ(articles->count, 500);
}

TEST_F(TouchListsOnScreen, TapCallsBackWithTheRowAndDragGlidesAndBouncesAtBothEnds) {
  CTouchChannelCtrl* list = Channels(40);
  int p = Pitch();
  int x = screen.width / 2;
  // The middle of the second row, so the callback reports channel 1.
  Run({ScreenDriver::Tap(x, p + p / 2)});
  ASSERT_EQ(g_taps.size(), 1u);
  EXPECT_EQ(g_taps[0].index, 1);
  EXPECT_EQ(g_taps[0].x, x);
  EXPECT_EQ(list->selected, 1);
  ExpectGolden("channels-tapped");

  // A flick upward glides; the end of the content bounces back to V - H.
  int V = screen.height;
  // Offsets are zero at the top and negative further down. V - H is the lowest resting offset,
  // where the last row ends at the bottom of the view.
  int H = 40 * p;
  Run(Steps({ScreenDriver::Drag({x, V - 20}, {x, 20}, 60, 3)}));
  // A flick is not a tap: no callback is added, and the selection made by the press is gone.
  EXPECT_EQ(g_taps.size(), 1u);
  EXPECT_EQ(list->selected, -1);
  Run(Steps({ScreenDriver::Drag({x, V - 20}, {x, 20}, 60, 3), ScreenDriver::Drag({x, V - 20}, {x, 20}, 60, 3),
             ScreenDriver::Drag({x, V - 20}, {x, 20}, 60, 3)}));
  EXPECT_EQ(list->scroller.offset, V - H);
  EXPECT_FALSE(list->scroller.scrolling);
  ExpectGolden("channels-end");
  // And the top.
  std::vector<ScreenDriver::Step> down;
  // More flicks than the way back needs, so the list is pushed against the top and must still rest
  // at 0.
  for (int i = 0; i < 12; ++i) {
    auto flick = ScreenDriver::Drag({x, 20}, {x, V - 20}, 60, 3);
    down.insert(down.end(), flick.begin(), flick.end());
  }
  Run(down);
  EXPECT_EQ(list->scroller.offset, 0);
}

TEST_F(TouchListsOnScreen, PressAtSelectsTheRowUnderThePoint) {
  // Pressing alone selects the row; the callback has to wait for the release.
  CTouchListCtrl* list = Articles(10);
  list->scroller.PressAt(10, 3 * Pitch() + 1);
  EXPECT_EQ(list->selected, 3);
  EXPECT_TRUE(g_taps.empty());
}

TEST_F(TouchListsOnScreen, ArticleTapOnThePictureStripLeavesTheReadState) {
  // The boundary belongs to the text: one pixel to its left the tap is reported but the article
  // stays unread, and at the boundary itself it becomes read.
  int strip = TouchSx(52);
  const struct {
    int x;
    int read;
  } cases[] = {{strip - 1, 0}, {strip, 1}};
  for (auto& c : cases) {
    CTouchListCtrl* list = Articles(0);
    list->InsertArticle(u"a", u"2026-01-01 00:00:00", u"a", u"", u"", 0, 0);
    Run({ScreenDriver::Tap(c.x, Pitch() / 2)});
    ASSERT_EQ(g_taps.size(), 1u);
    EXPECT_EQ(g_taps.back().x, c.x);
    EXPECT_EQ(list->Row(0)->read, c.read) << c.x;
    g_taps.clear();
  }
  CTouchListCtrl* list = Articles(3);
  list->SelectNext();
  list->OpenSelected();
  ASSERT_EQ(g_taps.size(), 1u);
  EXPECT_EQ(g_taps[0].x, -1);
  // Row 0 is article 001: article 000 was inserted as read and sorts last, and 001 is a day newer
  // than 002. It was unread, so the 1 here comes from OpenSelected. An x of -1 tells the callback
  // that no pen was involved.
  EXPECT_EQ(list->Row(0)->read, 1);
}

TEST_F(TouchListsOnScreen, KeysWrapAtBothEndsAndScrollTheSelectionIntoView) {
  CTouchChannelCtrl* list = Channels(30);
  // Nothing is selected yet, so going back wraps to the last row and scrolls to the end. The next
  // step forward wraps to row 0 and the top.
  list->SelectPrevious();
  EXPECT_EQ(list->selected, 29);
  EXPECT_EQ(list->scroller.offset, screen.height - 30 * Pitch());
  list->SelectNext();
  EXPECT_EQ(list->selected, 0);
  EXPECT_EQ(list->scroller.offset, 0);
  // While the owner marks the list as updating, key steps are ignored and the selection stays
  // where it is.
  list->SetUpdating(1);
  list->SelectNext();
  EXPECT_EQ(list->selected, 0);
  list->Redraw(TRUE);  // the redraw ends its own busy state, not the owner's
  list->SelectNext();
  EXPECT_EQ(list->selected, 0);
  list->SetUpdating(0);
  list->SelectNext();
  EXPECT_EQ(list->selected, 1);
  list->ActivateSelected();
  ASSERT_EQ(g_taps.size(), 1u);
  EXPECT_EQ(g_taps[0].x, -1);
  EXPECT_EQ(g_taps[0].name, Name(1));
}

TEST_F(TouchListsOnScreen, EmptyListShowsItsTextOnlyOnceLoaded) {
  CTouchListCtrl* list = Articles(0);
  list->loaded = 0;
  list->Redraw(TRUE);
  // Taken with loaded at 0, when the text must not show. The second picture differs only because
  // loaded has been set.
  std::vector<uint32_t> before = ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height});
  list->loaded = 1;
  list->Redraw(TRUE);
  EXPECT_NE(ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height}), before);
  ExpectGolden("articles-empty");
}

TEST_F(TouchListsOnScreen, RefillAtDepthClampsAStaleOffsetAndKeepsOneInRange) {
  CTouchListCtrl* list = Articles(100);
  int V = screen.height;
  // The deepest offset for 100 rows. With 20 rows it lies far beyond the end, and Redraw must
  // bring it back to V - 20 pitches, or to 0 if the rows are shorter than the view.
  list->scroller.SetOffset(V - 100 * Pitch(), TRUE);
  list->RemoveAllItems();
  for (int i = 0; i < 20; ++i) list->InsertArticle(u"again", u"2026-01-01 00:00:00", u"x", u"", u"", 0, 0);
  list->Redraw(TRUE);
  EXPECT_EQ(list->scroller.offset, std::min(0, V - 20 * Pitch()));
  std::vector<uint32_t> shown = ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height});
  // The row in view is drawn, not the fill below the rows.
  EXPECT_NE(shown[(V - 2) * screen.width + screen.width / 2], TouchShade(70) & 0xFFFFFF);

  // Two pitches down is valid for the old rows and for the new ones, so the refill must not move
  // the view.
  list->scroller.SetOffset(-Pitch() * 2, TRUE);
  list->RemoveAllItems();
  for (int i = 0; i < 100; ++i) list->InsertArticle(u"more", u"2026-01-01 00:00:00", u"x", u"", u"", 0, 0);
  list->Redraw(TRUE);
  EXPECT_EQ(list->scroller.offset, -Pitch() * 2);
}

TEST_F(TouchListsOnScreen, FewerRowsOrADeletedLastRowLeaveNoStaleSelection) {
  CTouchChannelCtrl* list = Channels(20);
  list->SelectPrevious();
  ASSERT_EQ(list->selected, 19);
  // The owner deletes the last row itself.
  delete list->rows[19];
  // An owner that deletes a row itself clears the slot and lowers the count before the next
  // redraw. The selection still names row 19 at this point and must not be used by
  // ActivateSelected.
  list->rows[19] = nullptr;
  --list->count;
  list->Redraw(TRUE);
  list->ActivateSelected();
  EXPECT_TRUE(g_taps.empty());
  list->SelectNext();
  EXPECT_EQ(list->selected, 0);
  list->SelectPrevious();
  // 19 rows are left, so going back from row 0 wraps to 18.
  EXPECT_EQ(list->selected, 18);
  list->RemoveAllItems();
  list->InsertChannel(1, u"only", u"", u"", u"", 0, 0);
  list->Redraw(TRUE);
  list->ActivateSelected();
  EXPECT_TRUE(g_taps.empty());
  // The point lies in the third row's place, below the only row. Such a tap selects nothing and
  // makes no callback.
  Run({ScreenDriver::Tap(20, Pitch() * 2 + 5)});
  EXPECT_TRUE(g_taps.empty());
  EXPECT_EQ(list->selected, -1);
}

TEST_F(TouchListsOnScreen, ListsDeletedInTheirOwnCallbacks) {
  // Each list is deleted on both ways into its callback, by a tap and by the key command. g_taps
  // is not cleared between them, so four entries at the end show that every callback ran once.
  g_deleteInCallback = true;
  Channels(5);
  Run({ScreenDriver::Tap(20, Pitch() / 2)});
  EXPECT_EQ(g_taps.size(), 1u);
  EXPECT_FALSE(g_channels);
  Channels(5)->SelectNext();
  g_channels->ActivateSelected();
  EXPECT_FALSE(g_channels);
  Articles(5);
  Run({ScreenDriver::Tap(200, Pitch() / 2)});
  EXPECT_FALSE(g_articles);
  Articles(5)->SelectNext();
  g_articles->OpenSelected();
  EXPECT_FALSE(g_articles);
  EXPECT_EQ(g_taps.size(), 4u);
}

// An owner of the dialog's window class, as the program's own screens are.
HWND MakeDialogOwner(const TestScreenSize& s) {
  static bool registered = [] {
    WNDCLASS wc{};
    // The copied class brings the dialog's style with it, including double clicks. OwnerProc has
    // no case for WM_LBUTTONDBLCLK, so a second press arriving as that message would miss the
    // list's press handler.
    if (!GetClassInfo(nullptr, WC_DIALOG, &wc)) return false;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"TouchListDialogOwner";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, u"TouchListDialogOwner", u"", WS_VISIBLE | WS_POPUP, 0, 0, s.width, s.height, nullptr,
                        nullptr, nullptr, nullptr);
}

// A quick second tap on a row of a list on a dialog is a second tap, not lost as a double tap.
TEST_F(TouchListsOnScreen, QuickSecondTapOnARowOfADialogIsATap) {
  // The fixture's owner is replaced before the list is made, and TearDown destroys the new one
  // through the same member.
  DestroyWindow(owner);
  owner = MakeDialogOwner(screen);
  ASSERT_NE(owner, nullptr);
  SHFullScreen(owner, SHFS_HIDETASKBAR);
  Channels(5);
  int y = Pitch() + Pitch() / 2;
  Run(Steps({ScreenDriver::Tap(20, y), {ScreenDriver::Advance(100)}, ScreenDriver::Tap(20, y)}));
  ASSERT_EQ(g_taps.size(), 2u);
  EXPECT_EQ(g_taps[0].index, 1);
  EXPECT_EQ(g_taps[1].index, 1);
}

TEST_F(TouchListsOnScreen, SoftKeyLayoutRowsHaveTheirOwnPitch) {
  g_bTouchEdition = 0;
  // The scale in whole steps: 1 at 96 dots per inch, 2 at 192. At 192 the second channel row
  // therefore starts at 36 + 2 = 38 and the second article row at 43.
  int s = screen.dpi / 96;
  CTouchChannelCtrl* channels = Channels(12);
  EXPECT_EQ(channels->Row(1)->top, 36 + s);
  channels->SelectNext();
  ExpectGolden("channels-softkey");
  CTouchListCtrl* articles = Articles(12);
  EXPECT_EQ(articles->Row(1)->top, 41 + s);
  ExpectGolden("articles-softkey");
}

TEST_F(TouchListsOnScreen, ArticleRowsOnScreen) {
  Articles(30);
  ExpectGolden("articles");
}

// The update thread redraws, marks and frees pictures while the finger flicks the list.
TEST_F(TouchListsOnScreen, WorkerRedrawsDuringFlicks) {
  CTouchChannelCtrl* list = Channels(200);
  // Lets the worker stop early once the flicks are over; otherwise it ends by itself after 300
  // rounds.
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int round = 0; round < 300 && !stop; ++round) {
      list->SetUpdating(1);
      list->SetItemCounts(round % 200, round, round % 7);
      {
        // The row's state and its cached picture are changed under the lock, because the other
        // thread may be drawing that row. The lock is released before Redraw.
        CSingleLock hold(&list->lock, TRUE);
        TouchChannelItem* row = list->Row(round % list->count);
        row->state = round % 2 ? RowQueued : 0;
        FreeItemCache(row);
      }
      list->Redraw(TRUE);
      list->SetUpdating(0);
    }
  });
  int x = screen.width / 2;
  std::vector<ScreenDriver::Step> steps;
  for (int i = 0; i < 6; ++i) {
    auto flick = ScreenDriver::Drag({x, screen.height - 40}, {x, 40}, 60, 3);
    if (i % 2) flick = ScreenDriver::Drag({x, 40}, {x, screen.height - 40}, 60, 3);
    steps.insert(steps.end(), flick.begin(), flick.end());
    steps.push_back(ScreenDriver::Advance(300));
  }
  Run(steps);
  stop = true;
  // The worker uses the list through a plain pointer, so it must have ended before TearDown frees
  // the list.
  worker.join();
  EXPECT_EQ(list->count, 200);
}

// A scroll moves the picture of the last frame and draws only the rows it uncovers: after every move the screen
// equals the list drawn whole at that offset, in both layouts, for moves of 1 px to a screen, rows entering and
// leaving at both edges, over the top and past the end.
TEST_F(TouchListsOnScreen, ScrolledFramesEqualTheListDrawnWhole) {
  for (int layout : {1, 0}) {
    for (bool articles : {false, true}) {
      // Set before the list is made, since the pitch and the rows' positions depend on the layout.
      g_bTouchEdition = layout;
      if (articles) {
        Articles(60);
      } else {
        Channels(60);
      }
      // The offsets below build on each other. "Nearly a screen up" moves by V - 1, which leaves
      // one line of the last frame to reuse, and "a screen down" moves by V, which leaves none.
      int p = Pitch(), V = screen.height, H = 60 * p;
      const struct {
        const char* what;
        int offset;
      } moves[] = {
          {"1 px up", -1},
          {"a glide step up", -39},
          {"a pitch up", -39 - p},
          {"half a pitch down", -39 - p + p / 2},
          {"nearly a screen up", -39 - p + p / 2 - (V - 1)},
          {"a screen down", -39 - p + p / 2 + 1},
          {"to the end", V - H},
          {"past the end", V - H - V / 3},
          {"back from past the end", V - H - V / 3 + 7},
          {"jump to the top rows", -3 * p},
          {"over the top", V / 4},
          {"back from over the top", V / 4 - 3},
          {"the edge line at the top", 1},
          {"home", 0},
      };
      bool moved = false;
      for (auto& m : moves) {
        ScrollTo(m.offset);
        // Notes whether any move shifted the origin of the kept picture. Without this the
        // comparisons could all pass on frames that were redrawn in full.
        moved = moved || g_list->scroller.origin != 0;
        // Taken before DrawnWhole, which paints over the same window.
        std::vector<uint32_t> shown = Shown();
        EXPECT_EQ(Differences(shown, DrawnWhole(), screen.width), "")
            << m.what << ", layout " << layout << (articles ? ", articles" : ", channels");
      }
      // The moves went by the kept picture, and its cached rows equal rows drawn afresh.
      EXPECT_TRUE(moved) << layout;
      ScrollTo(-2 * p - 5);
      std::vector<uint32_t> shown = Shown();
      // Forces the whole view to be drawn again at the same offset, to be compared with the frame
      // put together by scrolling.
      g_list->dirty = 1;
      g_list->Redraw(TRUE);
      EXPECT_EQ(Differences(shown, Shown(), screen.width), "") << layout;
      g_list->scroller.scrolling = false;
    }
  }
}

// A flick glides and bounces by timer steps: the screen equals the whole drawing at every step.
TEST_F(TouchListsOnScreen, GlideAndBounceFramesEqualTheListDrawnWhole) {
  for (int layout : {1, 0}) {
    g_bTouchEdition = layout;
    Channels(40);
    int x = screen.width / 2, V = screen.height;
    int checked = 0;
    // Captures the loop's locals by reference, which holds because Run finishes within the same
    // pass.
    auto check = ScreenDriver::Call([&] {
      std::vector<uint32_t> shown = Shown();
      EXPECT_EQ(Differences(shown, DrawnWhole(), screen.width), "")
          << "offset " << g_list->scroller.offset << ", layout " << layout;
      ++checked;
    });
    std::vector<ScreenDriver::Step> steps = ScreenDriver::Drag({x, V - 20}, {x, 20}, 60, 3);
    for (int i = 0; i < 40; ++i) {
      steps.push_back(ScreenDriver::Advance(35));
      steps.push_back(check);
    }
    auto back = ScreenDriver::Drag({x, 20}, {x, V - 20}, 60, 3);
    steps.insert(steps.end(), back.begin(), back.end());
    for (int i = 0; i < 40; ++i) {
      steps.push_back(ScreenDriver::Advance(35));
      steps.push_back(check);
    }
    Run(steps);
    // 40 checks follow each of the two flicks, so a script that was cut short would show here.
    EXPECT_EQ(checked, 80);
    EXPECT_EQ(g_list->scroller.offset, 0);
  }
}

// Between scroll steps the rows, the selection, the size and the colours change: each change is on the screen at
// the next step as in the whole drawing.
TEST_F(TouchListsOnScreen, ScrolledFramesShowEveryOtherChange) {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int layout : {1, 0}) {
    g_bTouchEdition = layout;
    CTouchChannelCtrl* list = Channels(60);
    int p = Pitch(), V = screen.height, W = screen.width;
    int offset = -3 * p;
    // Row 4 is in view at every step below.
    auto inView = [&] { return list->Row(4)->channel; };
    auto markRow4 = [&] {
      // The thread is joined at once, so the change comes from another thread but never at the
      // same time as the step. No redraw is asked for: the next scroll step has to notice the
      // change by itself.
      std::thread([&] {
        CSingleLock hold(&list->lock, TRUE);
        TouchChannelItem* row = list->Row(4);
        row->state = row->state ? 0 : RowQueued;
        row->newItemCount += 7;
        FreeItemCache(row);
      }).join();
    };
    // Each change is made with the list at `at` (when set: the top fill in view), then two steps follow.
    const struct {
      const char* what;
      std::function<void()> change;
      // Chooses the offset for the case: V / 4 shows the fill above the first row, otherwise the
      // list stands three pitches down.
      bool overTheTop;
    } changes[] = {
        {"nothing", [] {}, false},
        {"a mark and counts set on the update thread, picture freed, no redraw", markRow4, false},
        {"a row changed and drawn elsewhere before the step", [&] { markRow4(), DrawnWhole(); }, false},
        {"counts set on the update thread with its redraw",
         [&] { std::thread([&] { list->SetItemCounts(inView(), 99, 0); }).join(); }, false},
        {"the row selected", [&] { list->SelectNext(); }, false},
        {"the selection cleared", [&] { list->ClearSelection(); }, false},
        {"the highlight colour", [&] { SetHighlight(RGB(0, 90, 40)); }, true},
        {"a smaller view", [&] { list->OnSize(W, V - p / 2 - 1); }, false},
        {"the whole view again", [&] { list->OnSize(W, V); }, true},
        {"a row inserted", [&] { list->InsertChannel(100, u"Channel 003a", u"", u"", u"", 1, 1); }, false},
        {"a row deleted by the owner",
         [&] {
           // The owner's deletion by hand: the later rows move up one slot, and each gets its new
           // top and bottom, so that row i still starts at i times the pitch. The lock covers it
           // all, as the rows are inconsistent until the count is lowered.
           CSingleLock hold(&list->lock, TRUE);
           delete list->rows[2];
           for (int i = 2; i + 1 < list->count; ++i) {
             list->rows[i] = list->rows[i + 1];
             list->rows[i]->top = i * p;
             list->rows[i]->bottom = i * p + p;
             FreeItemCache(list->rows[i]);
           }
           list->rows[--list->count] = nullptr;
         },
         true},
    };
    for (auto& c : changes) {
      int at = c.overTheTop ? V / 4 : offset;
      // Two moves before the change, so that a scrolled frame exists which the change then makes
      // stale.
      ScrollTo(at + 2);
      ScrollTo(at);
      c.change();
      // No message loop runs in this test, so messages posted by the change are delivered here.
      MSG pending;
      while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&pending);
      ScrollTo(at - 5);
      std::vector<uint32_t> shown = Shown();
      EXPECT_EQ(Differences(shown, DrawnWhole(), W), "") << c.what << ", layout " << layout;
      // The first step may put the change on the screen without keeping it in the stored picture.
      // This second move reuses that picture and would bring the old pixels back.
      ScrollTo(at - 22);
      shown = Shown();
      EXPECT_EQ(Differences(shown, DrawnWhole(), W), "") << c.what << ", the step after, layout " << layout;
    }
    // System colours outlast the list. Without this the next layout and later tests would draw
    // with the changed highlight.
    SetHighlight(highlight);
    list->scroller.scrolling = false;
  }
}

// A glide frame over the top: the fill, its edge line, the rows and the shadow.
TEST_F(TouchListsOnScreen, ChannelsScrolledOverTheTopOnScreen) {
  Channels(30);
  int p = Pitch();
  // The earlier offsets are passed through so that the last frame, a fifth of the screen below the
  // top, is built by scrolling. Only that frame is compared with the stored picture.
  for (int offset : {-2 * p - 3, -p, -p / 2, 3, screen.height / 5}) ScrollTo(offset);
  ExpectGolden("channels-scrolled");
  // Takes back the flag that ScrollTo sets by hand, as no glide is running that could end.
  g_list->scroller.scrolling = false;
}

}  // namespace
