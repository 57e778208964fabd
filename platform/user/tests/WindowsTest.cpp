/*
 * Tests window behaviour inside one program: creation and destruction, window data, stacking
 * order, text, enumeration and painting. Most tests create recording windows through the shared
 * helpers, make a call, then compare the logged messages, the returned state or the screen pixels
 * with what is expected. Several clear the log after setup so that only the call under test is
 * counted. The last test uses a window class of its own, whose procedure handles WM_PAINT in the
 * way g_painting selects.
 */
#include "WindowTestSupport.h"

using namespace testwin;

namespace {

class WindowsTest : public WindowTest {};

TEST_F(WindowsTest, CreationFailsOnMinusOneAndChildrenTakeDefaults) {
  Handlers()[WM_CREATE] = [](HWND, WPARAM, LPARAM) -> LRESULT { return -1; };
  EXPECT_EQ(Top(u"refused", RECT{0, 0, 10, 10}), nullptr);
  // The refused window's handle was never returned, so the search covers all windows. It shows
  // that the half-made window was still torn down once.
  EXPECT_EQ(Of(nullptr, WM_NCDESTROY).size(), 1u);
  // Without this the creations below would be refused as well.
  Handlers().erase(WM_CREATE);
  EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND child = CreateWindowEx(0, ClassName(), u"", WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, main, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  RECT r;
  GetWindowRect(child, &r);
  // A child has no default placement: CW_USEDEFAULT becomes a width of 0 instead of a huge number.
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(GetDlgItem(main, 7), child);
  EXPECT_EQ(GetParent(child), main);
  EXPECT_TRUE(IsChild(main, child));
  // The low bit must stay free, because callers may set it on a handle passed to
  // SetForegroundWindow, as ProgramLinkTest does.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(main) % 2, 0u);
  EXPECT_NE(main, child);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(main, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  WCHAR name[32];
  // The nine letters of "Recording", without the terminator. The search below shows that class
  // names match in any case.
  EXPECT_EQ(GetClassName(main, name, 32), 9);
  EXPECT_EQ(FindWindow(u"RECORDING", u"main"), main);
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(nullptr, u"Recording", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &RecordingProc);
}

TEST_F(WindowsTest, LongsArePointerWide) {
  HWND w = Top(u"w", RECT{0, 0, 10, 10});
  // Needs more than 32 bits; storage cut to 32 would give back 0x56789ABC.
  LONG_PTR big = static_cast<LONG_PTR>(0x123456789ABCLL);
  EXPECT_EQ(SetWindowLong(w, GWL_USERDATA, big), 0);
  EXPECT_EQ(GetWindowLong(w, GWL_USERDATA), big);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VISIBLE);
  SetWindowLong(w, GWL_ID, 42);
  EXPECT_EQ(GetWindowLong(w, GWL_ID), 42);
  EXPECT_EQ(GetWindowLong(w, 0), 0);  // no extra bytes
}

TEST_F(WindowsTest, DestroyTakesOwnedAndChildWindowsWithNcDestroyLast) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND child = Child(main, RECT{0, 0, 10, 10});
  HWND grandchild = Child(child, RECT{0, 0, 5, 5});
  HWND owned = Top(u"owned", RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, main);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(main));
  for (HWND h : {main, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Received& r : Log())
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.push_back({r.window, r.message});
  // The owned window goes first and completely. Then WM_DESTROY travels down from parent to child
  // while the windows still exist, and WM_NCDESTROY comes back up, so a parent hears its last
  // message after its children.
  std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},      {owned, WM_NCDESTROY},
                                              {main, WM_DESTROY},       {child, WM_DESTROY},
                                              {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                              {child, WM_NCDESTROY},    {main, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(DestroyWindow(main));
}

TEST_F(WindowsTest, ZOrderAndPlacement) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND first = Child(main, RECT{0, 0, 100, 100}, 1);
  HWND second = Child(main, RECT{0, 0, 100, 100}, 2);
  EXPECT_EQ(GetWindow(main, GW_CHILD), first);  // a new child goes below its siblings
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  POINT p{50, 50};
  // Both children cover this point, so the answer depends on the stacking order alone.
  EXPECT_EQ(WindowFromPoint(p), first);
  SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(p), second);
  Log().clear();
  // Negative y and taller than the parent stay as asked.
  EXPECT_TRUE(SetWindowPos(first, nullptr, 10, -50, 100, 500, SWP_NOZORDER | SWP_NOACTIVATE));
  RECT r;
  GetWindowRect(first, &r);
  EXPECT_EQ(r.top, -50);
  EXPECT_EQ(r.bottom - r.top, 500);
  auto sizes = Of(first, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 500);
  EXPECT_EQ(Of(first, WM_WINDOWPOSCHANGED).size(), 1u);
  // The same rectangle again. The log was not cleared in between, so the count staying at 1 proves
  // that no second WM_SIZE came.
  SetWindowPos(first, nullptr, 10, -50, 100, 500, SWP_NOZORDER);
  EXPECT_EQ(Of(first, WM_SIZE).size(), 1u);  // nothing changed, no WM_SIZE
  POINT q{0, 0};
  ClientToScreen(first, &q);
  // The parent's client area starts at the screen's origin, so the child's own offset of -50 is
  // the whole result.
  EXPECT_EQ(q.y, -50);
  ScreenToClient(first, &q);
  EXPECT_EQ(q.y, 0);
  HWND bordered = Child(main, RECT{0, 0, 50, 50}, 3, WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  RECT client;
  GetClientRect(bordered, &client);
  // A one-pixel border on both sides and a bar 13 wide leave 35 of 50. The height loses only the
  // border, leaving 48.
  EXPECT_EQ(client.right, 50 - 2 - 13);
  EXPECT_EQ(client.bottom, 50 - 2);
  // ShowWindow returns whether the window was visible before, not whether the call worked.
  EXPECT_TRUE(ShowWindow(second, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(second));
  EXPECT_EQ(Of(second, WM_SHOWWINDOW).size(), 1u);
}

TEST_F(WindowsTest, OwnedWindowsStayInFrontOfTheirOwner) {
  HWND owner = Top(u"owner", RECT{0, 0, 100, 100});
  HWND owned = Top(u"owned", RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, owner);
  HWND other = Top(u"other", RECT{0, 0, 100, 100});
  // A new top-level window goes above the others, unlike a new child, which goes below its
  // siblings.
  EXPECT_EQ(GetTopWindow(nullptr), other);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);
  SetForegroundWindow(owner);
  // Raising the owner lifts its owned window with it, giving the order owned, owner, other.
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(owner);
  EXPECT_EQ(GetTopWindow(nullptr), other);  // a topmost window stays above
}

TEST_F(WindowsTest, FrameHookDrawsIntoTheScrollBarRoom) {
  // Static, so the hook's lambda can reach it without a capture.
  static HWND drawn;
  drawn = nullptr;
  user::SetFrameHook([](HWND window, HDC dc) {
    drawn = window;
    RECT r;
    GetWindowRect(window, &r);
    // The hook draws in window coordinates: in this window, 100 wide, the bar covers x from 87 to
    // 100.
    RECT bar{r.right - r.left - 13, 0, r.right - r.left, r.bottom - r.top};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT everything{0, 0, 1000, 1000};
    FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));  // clipped to the frame
  });
  HWND w = Top(u"scrolled", RECT{20, 20, 120, 120}, WS_VISIBLE | WS_VSCROLL);
  Pump();
  // The hook is shared by all windows, so it is removed before the checks and cannot draw in later
  // tests.
  user::SetFrameHook(nullptr);
  EXPECT_EQ(drawn, w);
  Surface s = Screen::Get().Pixels();
  // Screen x 115 is 95 within the window, inside the bar. The grey fill covers the black one
  // there, while x 50 lies in the client and keeps the class colour.
  EXPECT_EQ(s.Row(50)[115], PixelFromColor(RGB(128, 128, 128)));    // the bar's room, drawn last by the hook
  EXPECT_EQ(s.Row(50)[50], PixelFromColor(GetSysColor(COLOR_WINDOW)));  // the client is not the frame's
}

TEST_F(WindowsTest, TextAndEnumeration) {
  HWND a = Top(u"first", RECT{0, 0, 10, 10});
  // Style 0 leaves this window hidden; enumeration and FindWindow must still find it.
  HWND b = Top(u"second", RECT{0, 0, 10, 10}, 0);
  EXPECT_TRUE(SetWindowText(a, u"renamed"));
  WCHAR text[4];
  // Room for four characters holds three and the terminator. The length asked for next is that of
  // the full text.
  EXPECT_EQ(GetWindowText(a, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"ren");
  EXPECT_EQ(GetWindowTextLength(a), 7);
  std::vector<HWND> seen;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), b), seen.end());
  EXPECT_EQ(FindWindow(nullptr, u"second"), b);
}

TEST_F(WindowsTest, PaintingErasesWithTheClassBrushInsideTheUpdateRegion) {
  HWND w = Top(u"paint", RECT{10, 10, 110, 110});
  Pump();
  // The surface shows the live screen, so later drawing is seen through it without fetching it
  // again.
  Surface s = Screen::Get().Pixels();
  EXPECT_EQ(s.Row(50)[50], PixelFromColor(GetSysColor(COLOR_WINDOW)));
  HDC screen = GetDC(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 240, 320};
  FillRect(screen, &all, red);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(s.Row(50)[50], 0xFF0000u);  // the screen DC draws over the window until it repaints
  // In client coordinates: it covers the screen from 10 to 30, which includes (15, 15) but not
  // (50, 50).
  RECT part{0, 0, 20, 20};
  InvalidateRect(w, &part, TRUE);
  Log().clear();
  // Paints before returning, so the counts below need no message loop.
  UpdateWindow(w);
  EXPECT_EQ(Of(w, WM_PAINT).size(), 1u);
  EXPECT_EQ(Of(w, WM_ERASEBKGND).size(), 1u);
  EXPECT_EQ(s.Row(15)[15], PixelFromColor(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(s.Row(50)[50], 0xFF0000u);  // outside the update region
  MSG m;
  // WM_PAINT is made from the update region, not stored as a post; finding none shows that the
  // region is empty.
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // Calls that change nothing repaint nothing: the screen DC's drawing stays.
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  // The same place and size as at creation, so no part of the window becomes invalid.
  SetWindowPos(w, HWND_TOP, 10, 10, 100, 100, 0);
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(s.Row(50)[50], 0xFF0000u);
  DeleteObject(red);
}

}  // namespace

namespace {

// A window's paint handling, as its procedure does it.
enum class Painting { BeginEnd, ValidateOnly, Nothing };
// Read by PaintingProc at each WM_PAINT, so it must be set before the window is created and
// pumped.
Painting g_painting = Painting::BeginEnd;

LRESULT CALLBACK PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    if (g_painting == Painting::BeginEnd) {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
    } else if (g_painting == Painting::ValidateOnly) {
      // Empties the update region without BeginPaint, so the frame has to be drawn by some other
      // step on the way. The remaining mode leaves the region as it is.
      ValidateRect(window, nullptr);
    }
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Draining the queue with PeekMessage ends once every window is validated, however it was; a window that nobody
// validates keeps asking for WM_PAINT.
TEST_F(WindowsTest, DrainingEndsOnceEveryWindowIsValidated) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintingProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = u"Painting";
  RegisterClass(&wc);
  struct Case {
    Painting painting;
    DWORD style;
    bool ends;
  } cases[] = {{Painting::BeginEnd, 0, true},           {Painting::BeginEnd, WS_BORDER, true},
               {Painting::ValidateOnly, 0, true},       {Painting::ValidateOnly, WS_BORDER, true},
               {Painting::ValidateOnly, WS_VSCROLL, true}, {Painting::Nothing, WS_BORDER, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "painting " << static_cast<int>(c.painting) << " style " << std::hex << c.style);
    g_painting = c.painting;
    HWND window = CreateWindowEx(0, u"Painting", u"", WS_POPUP | WS_VISIBLE | c.style, 10, 10, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    int paints = 0;
    MSG m;
    // PM_REMOVE does not take WM_PAINT away while the update region remains. The window that
    // validates nothing therefore yields a paint on all 100 rounds, while the others yield one and
    // the queue runs dry.
    for (int i = 0; i < 100 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_PAINT) ++paints;
      DispatchMessage(&m);
    }
    if (c.ends) EXPECT_EQ(paints, 1);
    else EXPECT_EQ(paints, 100);
    if (c.ends && (c.style & WS_BORDER)) {  // the frame was drawn on the way
      RECT r;
      GetWindowRect(window, &r);
      Surface screen = Screen::Get().Pixels();
      // The window's top left pixel belongs to its border. The masks below compare the colour
      // without the top byte.
      uint32_t corner = screen.Row(r.top)[r.left];
      EXPECT_EQ(corner & 0xFFFFFFu, PixelFromColor(GetSysColor(COLOR_WINDOWFRAME)) & 0xFFFFFFu);
    }
    // A window left alive and unvalidated would add its paints to the next case's count.
    DestroyWindow(window);
  }
}

}  // namespace
