/*
 * Creates dialogs from resource templates, and one from memory, and checks their messages, focus,
 * layout, drawing and results. TestDialogProc logs each message in the fixture's Procedure and
 * then hands it to the handler the test has set, both reached through one global pointer. For a
 * modal dialog the steps are queued first, because DialogBoxParam blocks and its own loop plays
 * them; one of them has to end the dialog, or the call does not return. Positions are known only
 * once the dialog exists, so steps that need them are added from inside a running Call step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "commctrl.h"
#include "GdiBitmaps.h"
#include "GdiText.h"
#include "MessageBox.h"
#include "ScreenDriver.h"
#include "Screen.h"
#include "WindowSystem.h"

namespace {

// The dialog procedure of a test: a handler per message, and a log of what reached it.
struct Procedure {
  // Written before the handler runs, so messages the handler consumes are in it too. The lParam is
  // not kept.
  std::vector<std::pair<UINT, WPARAM>> log;
  // When empty, every message is answered FALSE, which leaves it to the dialog's default handling.
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;
};
// One target for all dialogs of a test, nested ones included, so a handler tells them apart by
// window handle.
Procedure* g_procedure = nullptr;

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows destroyed in TearDown still send messages here after the pointer has been cleared.
  if (!g_procedure) return FALSE;
  g_procedure->log.push_back({message, wParam});
  return g_procedure->handler ? g_procedure->handler(dialog, message, wParam, lParam) : FALSE;
}

// A backend that displays nothing and only counts the Show calls in the test's own integer.
class RecordingBackend : public ScreenBackend {
public:
  explicit RecordingBackend(int* shows) : m_shows(shows) {}
  const char* Name() const override { return "recording"; }
  void Show(const std::u16string&) override { ++*m_shows; }
  void Present(const RECT&) override {}
  void Resized() override {}

private:
  int* m_shows;
};

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override { g_procedure = &procedure; }
  // The pointer goes first: handlers capture local variables of the test body, which has ended by
  // now, so the messages of destruction must not reach them.
  void TearDown() override {
    g_procedure = nullptr;
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
  }
  // Ids of the commands received, in order. A zero high word means a button click or a command
  // from the dialog itself; control notifications such as EN_CHANGE have a nonzero code there and
  // are left out.
  std::vector<UINT> Commands() const {
    std::vector<UINT> ids;
    for (const auto& [message, wParam] : procedure.log)
      if (message == WM_COMMAND && HIWORD(wParam) == 0) ids.push_back(LOWORD(wParam));
    return ids;
  }
  static std::string Shot(const std::string& name) {
    return std::string(::testing::TempDir()) + name + ".png";
  }
  Procedure procedure;
};

TEST_F(DialogTest, HiddenDialogOpensNoScreenAndCloseBecomesAPostedCancel) {
  int shows = 0;
  Screen::Get().SetBackend(std::make_unique<RecordingBackend>(&shows));
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(101), nullptr, TestDialogProc, 0x1234);
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(procedure.log.empty());
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
  const UINT kMine = WM_APP + 1;
  PostMessage(dialog, kMine, 0, 0);
  // Sent, not posted, so it is handled at once, while the first kMine still waits. The dialog's
  // default handling then posts IDCANCEL, which lands between the two kMine messages; a cancel
  // sent directly would not show up in the loop at all.
  SendMessage(dialog, WM_CLOSE, 0, 0);
  PostMessage(dialog, kMine, 1, 0);
  MSG message;
  std::vector<std::pair<UINT, WPARAM>> order;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Only messages taken from the queue are noted here; those sent straight to the window appear
    // in procedure.log alone.
    order.push_back({message.message, message.wParam});
    DispatchMessage(&message);
  }
  std::vector<std::pair<UINT, WPARAM>> expected{{kMine, 0}, {WM_COMMAND, IDCANCEL}, {kMine, 1}};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(IsWindow(dialog));  // the procedure did not destroy it
  EXPECT_EQ(Commands(), std::vector<UINT>{IDCANCEL});
  EXPECT_EQ(shows, 0);
  // WM_INITDIALOG brought the creation parameter.
  bool sawInit = false;
  // The log holds no lParam, so this finds the message itself;
  // InitDialogGetsTheParameterAndTheFirstTabStop compares the value.
  for (const auto& [m, w] : procedure.log) sawInit |= m == WM_INITDIALOG;
  EXPECT_TRUE(sawInit);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ProcedureThatDestroysOnCloseLeavesNothing) {
  procedure.handler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) DestroyWindow(dialog);
    return message == WM_COMMAND;
  };
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(101), nullptr, TestDialogProc, 0);
  // Posted this time, so the loop below first takes WM_CLOSE, which posts IDCANCEL, and then takes
  // that one, on which the handler destroys the dialog.
  PostMessage(dialog, WM_CLOSE, 0, 0);
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogTest, InitDialogGetsTheParameterAndTheFirstTabStop) {
  LPARAM seen = 0;
  WPARAM focusCandidate = 0;
  procedure.handler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    // The lParam is the last argument of CreateDialogParam, and the wParam is the control proposed
    // for the focus.
    if (message == WM_INITDIALOG) seen = lParam, focusCandidate = wParam;
    return message == WM_INITDIALOG;
  };
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0x5150);
  EXPECT_EQ(seen, 0x5150);
  EXPECT_EQ(reinterpret_cast<HWND>(focusCandidate), GetDlgItem(dialog, 1002));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));  // TRUE from WM_INITDIALOG: the focus goes there
  DestroyWindow(dialog);
}

TEST_F(DialogTest, MissingTemplateFails) {
  // The failure values differ: the modeless call returns a window, so null, while the modal one
  // returns a number that is normally the value given to EndDialog, so -1.
  EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(999), nullptr, TestDialogProc, 0), nullptr);
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), nullptr, TestDialogProc, 0), -1);
}

// The template font is -MulDiv(points, dpi, 72) high, and every control answers WM_GETFONT with it.
TEST_F(DialogTest, TemplateFontAndDialogUnitsFollowTheDpi) {
  // Both heights come from a font of 9 points: 9 * 96 / 72 = 12 and 9 * 192 / 72 = 24, negative
  // because lfHeight then means character height.
  struct Case {
    int width, height, dpi;
    LONG lfHeight;
  } cases[] = {{240, 320, 96, -12}, {480, 640, 192, -24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    // Made before the dialog, because the template's font and units are converted to pixels at the
    // current dpi during creation.
    ScreenDriver driver(c.width, c.height, c.dpi);
    HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONT lf{};
    ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, c.lfHeight);
    for (int id : {1001, 1002, 1003, 1004, IDOK, IDCANCEL})
      EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessage(dialog, id, WM_GETFONT, 0, 0)), font) << id;
    // The OK button lies where its dialog units say.
    RECT units{5, 130, 75, 144};
    // Converts in place from dialog units to pixels: a horizontal unit is a quarter of the font's
    // average character width, a vertical one an eighth of its height.
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    RECT button;
    GetWindowRect(GetDlgItem(dialog, IDOK), &button);
    // GetWindowRect answers in screen coordinates while the mapped units count from the dialog's
    // client area, so the client origin is subtracted before the two are compared.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    OffsetRect(&button, -origin.x, -origin.y);
    EXPECT_EQ(button.left, units.left);
    EXPECT_EQ(button.top, units.top);
    EXPECT_EQ(button.right, units.right);
    EXPECT_EQ(button.bottom, units.bottom);
    // Twice the dpi, twice the pixels.
    EXPECT_NEAR(units.right - units.left, 70 * LOWORD(GetDialogBaseUnits()) / 4, 70);
    DestroyWindow(dialog);
  }
}

TEST_F(DialogTest, ModelessEndDialogOnlyHides) {
  ScreenDriver driver(240, 320, 96);
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0);
  ASSERT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(EndDialog(dialog, IDOK));
  // No modal loop stands behind this dialog to destroy it after EndDialog, so the window lives
  // until DestroyWindow.
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ClassCopyRegistersAndMakesDialogs) {
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, u"Dialog", &wc));
  // A dialog keeps its own state in these extra window bytes, so a copied class needs at least as
  // many.
  EXPECT_GE(wc.cbWndExtra, DLGWINDOWEXTRA);
  wc.lpszClassName = u"CopiedDialog";
  ASSERT_NE(RegisterClass(&wc), 0);
  // An in-memory template naming the copy, with no controls.
  struct {
    // The members follow the order in which a template is read: header, menu, class name, title.
    // The header's third value, 0, is the number of controls. A zero word stands for no menu and
    // for an empty title, and the 13 characters are the 12 of the name plus its terminator.
    DLGTEMPLATE head;
    WORD menu;
    char16_t cls[13];
    WORD title;
  } t{{WS_POPUP, 0, 0, 0, 0, 100, 100}, 0, u"CopiedDialog", 0};
  HWND dialog = CreateDialogIndirectParam(nullptr, &t.head, nullptr, TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  char16_t name[32];
  GetClassName(dialog, name, 32);
  EXPECT_EQ(std::u16string(name), u"CopiedDialog");
  PostMessage(dialog, WM_CLOSE, 0, 0);
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  // The cancel command shows that the copied class kept the dialog's default procedure, which
  // turns WM_CLOSE into IDCANCEL.
  EXPECT_EQ(Commands(), std::vector<UINT>{IDCANCEL});
  DestroyWindow(dialog);
}

// Enter, Escape and Tab by the control that has the focus.
TEST_F(DialogTest, DialogKeysByFocusControl) {
  struct Case {
    // Id of the control given the focus in WM_INITDIALOG, before the key is pressed.
    int focus;
    BYTE key;
    std::vector<UINT> commands;  // what the dialog procedure receives
    int focusAfter;
  } cases[] = {
      {1002, VK_RETURN, {IDOK}, 1002},       // a single-line edit: the default button
      {1003, VK_RETURN, {}, 1003},           // a multi-line edit keeps Enter
      {1003, VK_ESCAPE, {}, 1003},           // ... and with ES_WANTRETURN Escape too
      {1002, VK_ESCAPE, {IDCANCEL}, 1002},
      {IDCANCEL, VK_RETURN, {IDCANCEL}, IDCANCEL},  // a focused push button is the one pressed
      {1004, VK_TAB, {}, IDOK},
      {IDCANCEL, VK_TAB, {}, 1002},          // Tab wraps to the first stop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focus << " key " << int(c.key));
    // The cases share the fixture's log, so without this a case would also see the commands of the
    // ones before it.
    procedure.log.clear();
    ScreenDriver driver(240, 320, 96);
    HWND dialog = nullptr;
    int focusAfter = 0;
    procedure.handler = [&](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        dialog = d;
        SetFocus(GetDlgItem(d, c.focus));
        // FALSE keeps the focus just set; TRUE would move it to the first tab stop, 1002, and
        // spoil the other cases.
        return FALSE;
      }
      return message == WM_COMMAND;  // commands never end it here
    };
    // The key and the check are queued now because DialogBoxParam does not return until the second
    // step ends the dialog.
    driver.Add(ScreenDriver::Key(c.key));
    driver.Add(ScreenDriver::Call([&] {
      focusAfter = GetDlgCtrlID(GetFocus());
      // 7 is neither IDOK nor IDCANCEL, so getting it back proves that this step ended the dialog
      // and not the key.
      EndDialog(dialog, 7);
    }));
    INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(Commands(), c.commands);
    EXPECT_EQ(focusAfter, c.focusAfter);
  }
}

TEST_F(DialogTest, ModalDialogEndsByItsButtonAndEnablesTheOwnerAgain) {
  ScreenDriver driver(480, 640, 192);
  HWND owner = CreateWindowEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                              nullptr);
  bool ownerDisabled = false;
  procedure.handler = [&](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    // The check box's click arrives while the modal loop runs, which is the moment when the owner
    // has to be disabled.
    if (message == WM_COMMAND && LOWORD(wParam) == 1004) ownerDisabled = !IsWindowEnabled(owner);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      EndDialog(d, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  };
  HWND check = nullptr;
  UINT checked = 0;
  // Runs inside the modal loop, where the dialog is the active window; its handle is not available
  // earlier, as DialogBoxParam has not returned.
  driver.Add(ScreenDriver::Call([&] {
    HWND dialog = GetActiveWindow();
    check = GetDlgItem(dialog, 1004);
    EXPECT_TRUE(ScreenDriver::SaveScreen(Shot("dialog-480x640")));
  }));
  // The added steps run in order: the tap toggles the box, the Call reads its state while the
  // dialog still exists, and Enter presses the default button, which gives IDOK.
  driver.Add(ScreenDriver::Call([&] {
    RECT r;
    GetWindowRect(check, &r);
    driver.Add(ScreenDriver::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    driver.Add(ScreenDriver::Call([&] { checked = static_cast<UINT>(SendMessage(check, BM_GETCHECK, 0, 0)); }));
    driver.Add(ScreenDriver::Key(VK_RETURN));
  }));
  INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(120), owner, TestDialogProc, 0);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(checked, static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(DialogTest, QuitEndsTheModalDialogAndReachesTheLoopOutside) {
  ScreenDriver driver(240, 320, 96);
  // No EndDialog is called here: the quit message alone has to break the modal loop, and the
  // result is then -1.
  driver.Add(ScreenDriver::Call([] { PostQuitMessage(3); }));
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0), -1);
  MSG message;
  // The modal loop must leave WM_QUIT for the loop outside it; the wParam is the exit code given
  // to PostQuitMessage.
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace

namespace {

// A dialog of every control kind, filled and drawn at both screen sizes.
TEST_F(DialogTest, EveryControlKindAtBothSizes) {
  struct Case {
    int width, height, dpi;
  } cases[] = {{480, 640, 192}, {240, 320, 96}};
  for (const auto& c : cases) {
    ScreenDriver driver(c.width, c.height, c.dpi);
    procedure.handler = [](HWND d, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message != WM_INITDIALOG) return FALSE;
      SendDlgItemMessage(d, 1004, CB_ADDSTRING, 0, LPARAM(u"Every hour"));
      SendDlgItemMessage(d, 1004, CB_SETCURSEL, 0, 0);
      HWND list = GetDlgItem(d, 1005);
      LVCOLUMN col{LVCF_WIDTH | LVCF_TEXT, 0, 200, const_cast<LPWSTR>(u"Channel")};
      SendMessage(list, LVM_INSERTCOLUMN, 0, LPARAM(&col));
      for (const char16_t* t : {u"World news", u"Science"}) {
        // Index 99 lies beyond the end, so each row is appended: "World news" becomes row 0 and
        // "Science" row 1.
        LVITEM item{LVIF_TEXT, 99, 0, 0, 0, const_cast<LPWSTR>(t)};
        SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&item));
      }
      // The message's wParam names the row; the structure supplies just the new state and the mask
      // of bits to change.
      LVITEM sel{0, 0, 0, LVIS_SELECTED, LVIS_SELECTED};
      SendMessage(list, LVM_SETITEMSTATE, 1, LPARAM(&sel));
      SYSTEMTIME t{2026, 1, 4, 1, 7, 30, 0, 0};
      SendDlgItemMessage(d, 1007, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
      for (const char16_t* name : {u"General", u"Network"}) {
        TCITEM tab{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(name)};
        // Index 9 is past the last tab, so the tabs keep the order of the list.
        SendDlgItemMessage(d, 1008, TCM_INSERTITEM, 9, LPARAM(&tab));
      }
      CheckDlgButton(d, 1003, BST_CHECKED);
      return TRUE;
    };
    HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(121), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    driver.Add(ScreenDriver::Call([] {}));  // everything paints in the loop
    driver.RunMessageLoop();
    std::string name = "every-control-" + std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_TRUE(ScreenDriver::SaveScreen(Shot(name)));
    // What a person sees of the list's selected row: the highlight.
    RECT row{LVIR_BOUNDS};
    // The rectangle's left goes in as LVIR_BOUNDS, the part asked for, and comes back as a
    // coordinate.
    SendDlgItemMessage(dialog, 1005, LVM_GETITEMRECT, 1, LPARAM(&row));
    POINT p{row.left + 2, (row.top + row.bottom) / 2};
    // The row is measured in the list's client coordinates, but the pixel is read from the
    // screen's device context.
    MapWindowPoints(GetDlgItem(dialog, 1005), nullptr, &p, 1);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, p.x, p.y), GetSysColor(COLOR_HIGHLIGHT));
    ReleaseDC(nullptr, screen);
    DestroyWindow(dialog);
  }
}

// At WM_INITDIALOG nothing of a WS_VISIBLE dialog shows yet, SHInitDialog-style resizing included: the screen
// beneath can be captured then.
TEST_F(DialogTest, ScreenBeneathShowsAtInitDialog) {
  ScreenDriver driver(240, 320, 96);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = CreateSolidBrush(RGB(200, 30, 30));
  wc.lpszClassName = u"RedBack";
  RegisterClass(&wc);
  HWND back = CreateWindowEx(0, u"RedBack", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                             nullptr);
  // Paints the red at once. The dialog's WM_INITDIALOG runs inside CreateDialogParam, before any
  // loop could deliver a paint message.
  UpdateWindow(back);
  COLORREF seen = 0;
  procedure.handler = [&](HWND d, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_INITDIALOG) return FALSE;
    // Stretches the dialog over the whole screen, so the pixel read at (120, 300) lies within it
    // and would lose its red if the dialog were already drawn.
    SetWindowPos(d, nullptr, 0, 0, 240, 320, SWP_NOZORDER);
    HDC screen = GetDC(nullptr);
    seen = GetPixel(screen, 120, 300);
    ReleaseDC(nullptr, screen);
    return TRUE;
  };
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(120), back, TestDialogProc, 0);
  EXPECT_EQ(seen, RGB(200, 30, 30));
  // The dialog is held back only during WM_INITDIALOG; when creation returns it is visible.
  EXPECT_TRUE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
  DestroyWindow(back);
}

}  // namespace

namespace {

// The centre of a control in screen coordinates, as Tap takes them.
POINT CenterOf(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A modal dialog opened from a modal dialog: the outer one is its owner and disabled meanwhile, the outer one's
// timer keeps running, each ends with its own result, and the owner-less outer one leaves nothing disabled.
TEST_F(DialogTest, NestedModalDialogs) {
  ScreenDriver driver(240, 320, 96);
  HWND outer = nullptr, inner = nullptr;
  INT_PTR innerResult = 0;
  bool outerDisabledInside = false, outerEnabledAfter = false;
  // Static because the timer callback is a plain function pointer, so its lambda cannot capture a
  // local. It is reset by assignment, since a static is initialised only on the first run.
  static int s_ticks;
  s_ticks = 0;
  // Holds the tick count when the inner dialog is up, and later the number of ticks since then.
  int ticksInside = 0;
  procedure.handler = [&](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    // One handler serves both dialogs: the first WM_INITDIALOG is taken as the outer one's, the
    // next as the inner one's.
    if (message == WM_INITDIALOG && !outer) {
      outer = d;
      SetTimer(d, 5, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++s_ticks; });
    } else if (message == WM_INITDIALOG) {
      inner = d;
    }
    if (message != WM_COMMAND) return FALSE;
    WORD id = LOWORD(wParam);
    if (d == outer && id == 1004 && !inner) {
      // Blocks inside the outer dialog's command while the inner loop runs, so this handler is
      // entered again for messages of both dialogs. The line after it runs only when the inner
      // dialog has ended.
      innerResult = DialogBoxParam(nullptr, MAKEINTRESOURCE(120), d, TestDialogProc, 0);
      outerEnabledAfter = IsWindowEnabled(outer) != FALSE;
      return TRUE;
    }
    // Different offsets show which dialog gave which result: Enter in the outer one yields 10 + 1
    // = 11, Escape in the inner one 20 + 2 = 22.
    if (id == IDOK || id == IDCANCEL) EndDialog(d, d == outer ? 10 + id : 20 + id);
    return TRUE;
  };
  driver.Add(ScreenDriver::Call([&] {
    POINT p = CenterOf(outer, 1004);
    driver.Add(ScreenDriver::Tap(p.x, p.y));  // opens the inner dialog
    driver.Add(ScreenDriver::Call([&] {
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(GetWindow(inner, GW_OWNER), outer);
      EXPECT_EQ(GetActiveWindow(), inner);
      outerDisabledInside = !IsWindowEnabled(outer);
      ticksInside = s_ticks;
    }));
    // At one tick per 100 ms, 350 ms brings at least three.
    driver.Add(ScreenDriver::Advance(350));
    driver.Add(ScreenDriver::Call([&] { ticksInside = s_ticks - ticksInside; }));
    driver.Add(ScreenDriver::Key(VK_ESCAPE));  // ends the inner one
    driver.Add(ScreenDriver::Call([&] { EXPECT_EQ(GetActiveWindow(), outer); }));
    driver.Add(ScreenDriver::Key(VK_RETURN));  // then the outer one
  }));
  INT_PTR outerResult = DialogBoxParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0);
  EXPECT_EQ(outerResult, 10 + IDOK);
  EXPECT_EQ(innerResult, 20 + IDCANCEL);
  EXPECT_TRUE(outerDisabledInside);
  EXPECT_TRUE(outerEnabledAfter);
  EXPECT_GE(ticksInside, 3);
  EXPECT_FALSE(IsWindow(outer));
  EXPECT_FALSE(IsWindow(inner));
}

// Pen and keys over the dialog of every control kind, as a person would use it, at both sizes.
TEST_F(DialogTest, PenAndKeySessionOnEveryControlKind) {
  struct Case {
    int width, height, dpi;
  } cases[] = {{240, 320, 96}, {480, 640, 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    procedure.log.clear();
    ScreenDriver driver(c.width, c.height, c.dpi);
    std::vector<UINT> notes;  // WM_NOTIFY codes
    HWND dialog = nullptr;
    procedure.handler = [&](HWND d, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        dialog = d;
        for (const char16_t* t : {u"Every hour", u"Every day"}) SendDlgItemMessage(d, 1004, CB_ADDSTRING, 0, LPARAM(t));
        SendDlgItemMessage(d, 1004, CB_SETCURSEL, 0, 0);
        HWND list = GetDlgItem(d, 1005);
        LVCOLUMN col{LVCF_WIDTH, 0, 200};
        SendMessage(list, LVM_INSERTCOLUMN, 0, LPARAM(&col));
        for (const char16_t* t : {u"Science", u"World news"}) {
          LVITEM item{LVIF_TEXT, 99, 0, 0, 0, const_cast<LPWSTR>(t)};
          SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&item));
        }
        // Upper end 10 in the low word, lower end 0 in the high word: this range is not inverted,
        // so the up arrow raises 5 to 6.
        SendDlgItemMessage(d, 1006, UDM_SETRANGE, 0, MAKELONG(10, 0));
        SendDlgItemMessage(d, 1006, UDM_SETPOS, 0, MAKELONG(5, 0));
        for (const char16_t* name : {u"General", u"Network"}) {
          TCITEM tab{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(name)};
          SendDlgItemMessage(d, 1008, TCM_INSERTITEM, 9, LPARAM(&tab));
        }
        return TRUE;
      }
      if (message == WM_NOTIFY) notes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
      // A zero high word accepts the click or key command only, not other notifications that carry
      // these ids.
      if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && HIWORD(wParam) == 0)
        EndDialog(d, LOWORD(wParam));
      return message == WM_COMMAND;
    };
    // Measures the control when called and only queues the tap, so it has to be used after the
    // dialog has been created, as in the Call step below.
    auto tapOn = [&](int id, int dx = 0, int dy = 0) {
      POINT p = CenterOf(dialog, id);
      driver.Add(ScreenDriver::Tap(p.x + dx, p.y + dy));
      driver.Add(ScreenDriver::Advance(600));  // no double taps
    };
    int focusAfterTab = 0;
    driver.Add(ScreenDriver::Call([&] {
      tapOn(1002);  // the edit takes the focus and the typing
      // A selection starting and ending past the text puts the caret at its end, so the "!" is
      // appended wherever the tap had placed the caret.
      driver.Add(ScreenDriver::Call([&] { SendDlgItemMessage(dialog, 1002, EM_SETSEL, 0xFFFF, 0xFFFF); }));
      driver.Add(ScreenDriver::Keys(u"!"));
      tapOn(1003);  // the check box
      tapOn(1004);  // the combo opens its list; its second row chooses
      // A further nested step: the combo's list must have dropped before its state and the place
      // of its rows are used.
      driver.Add(ScreenDriver::Call([&] {
        EXPECT_TRUE(SendDlgItemMessage(dialog, 1004, CB_GETDROPPEDSTATE, 0, 0));
        RECT r;
        GetWindowRect(GetDlgItem(dialog, 1004), &r);
        int row = static_cast<int>(SendDlgItemMessage(dialog, 1004, CB_GETITEMHEIGHT, 0, 0));
        // One pixel gets past the list's border, a whole row skips the first entry and half a row
        // reaches the middle of the second.
        driver.Add(ScreenDriver::Tap((r.left + r.right) / 2, r.bottom + 1 + row + row / 2));
        driver.Add(ScreenDriver::Advance(600));
        RECT item{LVIR_BOUNDS};
        SendDlgItemMessage(dialog, 1005, LVM_GETITEMRECT, 1, LPARAM(&item));
        POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        MapWindowPoints(GetDlgItem(dialog, 1005), nullptr, &p, 1);
        driver.Add(ScreenDriver::Tap(p.x, p.y));  // the list's second row
        driver.Add(ScreenDriver::Advance(600));
        RECT up;
        GetWindowRect(GetDlgItem(dialog, 1006), &up);
        // Two pixels below the control's top edge, which is inside the upper arrow at both sizes.
        driver.Add(ScreenDriver::Tap((up.left + up.right) / 2, up.top + 2));  // up-down: the up arrow
        driver.Add(ScreenDriver::Advance(600));
        RECT tab{};
        SendDlgItemMessage(dialog, 1008, TCM_GETITEMRECT, 1, LPARAM(&tab));
        POINT t{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
        MapWindowPoints(GetDlgItem(dialog, 1008), nullptr, &t, 1);
        driver.Add(ScreenDriver::Tap(t.x, t.y));  // the second tab
        driver.Add(ScreenDriver::Advance(600));
        // The taps before this have moved the focus about, so it is set to a known control before
        // Tab is tried.
        driver.Add(ScreenDriver::Call([&] { SetFocus(GetDlgItem(dialog, 1003)); }));
        driver.Add(ScreenDriver::Key(VK_TAB));
        // The controls are read here because the Enter queued after this step ends the dialog and
        // destroys them.
        driver.Add(ScreenDriver::Call([&] {
          focusAfterTab = GetDlgCtrlID(GetFocus());
          char16_t text[32] = {};
          GetDlgItemText(dialog, 1002, text, 32);
          EXPECT_EQ(std::u16string(text), u"typed!");
          EXPECT_EQ(IsDlgButtonChecked(dialog, 1003), static_cast<UINT>(BST_CHECKED));
          EXPECT_EQ(SendDlgItemMessage(dialog, 1004, CB_GETCURSEL, 0, 0), 1);
          EXPECT_FALSE(SendDlgItemMessage(dialog, 1004, CB_GETDROPPEDSTATE, 0, 0));
          EXPECT_EQ(SendDlgItemMessage(dialog, 1005, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
          EXPECT_EQ(LOWORD(SendDlgItemMessage(dialog, 1006, UDM_GETPOS, 0, 0)), 6);
          EXPECT_EQ(SendDlgItemMessage(dialog, 1008, TCM_GETCURSEL, 0, 0), 1);
          EXPECT_TRUE(ScreenDriver::SaveScreen(
              Shot("every-control-session-" + std::to_string(c.width) + "x" + std::to_string(c.height))));
        }));
        driver.Add(ScreenDriver::Key(VK_RETURN));  // the default button
      }));
    }));
    INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(121), nullptr, TestDialogProc, 0);
    EXPECT_EQ(result, IDOK);
    // And each told its parent.
    EXPECT_NE(std::find(notes.begin(), notes.end(), static_cast<UINT>(LVN_ITEMCHANGED)), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), static_cast<UINT>(NM_CLICK)), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), static_cast<UINT>(UDN_DELTAPOS)), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), static_cast<UINT>(TCN_SELCHANGE)), notes.end());
    // Notification codes of the controls' WM_COMMAND messages, taken from the high word that
    // Commands() only uses as a filter.
    std::vector<WORD> codes;
    for (const auto& [message, wParam] : procedure.log)
      if (message == WM_COMMAND) codes.push_back(HIWORD(wParam));
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_CHANGE), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), BN_CLICKED), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
    EXPECT_EQ(focusAfterTab, 1004);  // the next tab stop after the check box
  }
}

}  // namespace

namespace {

// A message box opened by a modal dialog: the dialog's timer keeps running under it, Escape answers the box only,
// and the dialog goes on afterwards.
TEST_F(DialogTest, TimersRunInAMessageBoxNestedInAModalDialog) {
  ScreenDriver driver(240, 320, 96);
  // Has the box drawn as a window that waits for an answer, which the key steps below then give.
  // The setting is global, so the test turns it off again at its end.
  SetMessageBoxDrawn(true);
  static int s_ticks;
  s_ticks = 0;
  // Starting at -1 makes the final comparison fail if the box was never opened.
  int ticksUnderTheBox = -1, answer = 0;
  HWND dialog = nullptr;
  procedure.handler = [&](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      dialog = d;
      SetTimer(d, 3, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++s_ticks; });
    }
    if (message != WM_COMMAND || HIWORD(wParam) != 0) return FALSE;
    if (LOWORD(wParam) == 1004) {
      int before = s_ticks;
      answer = MessageBox(d, u"Keep the articles?", u"Keep", MB_YESNO | MB_ICONQUESTION);
      // MessageBox returns only after Escape, so the difference is the number of ticks that came
      // while the box was open.
      ticksUnderTheBox = s_ticks - before;
    }
    if (LOWORD(wParam) == IDOK) EndDialog(d, IDOK);
    return TRUE;
  };
  driver.Add(ScreenDriver::Call([&] {
    POINT p = CenterOf(dialog, 1004);
    driver.Add(ScreenDriver::Tap(p.x, p.y));
    driver.Add(ScreenDriver::Call([&] { EXPECT_NE(ActiveMessageBox(), nullptr); }));
    // With a tick each 100 ms, 450 ms covers those at 100, 200, 300 and 400, hence the minimum of
    // four.
    driver.Add(ScreenDriver::Advance(450));
    driver.Add(ScreenDriver::Key(VK_ESCAPE));  // No, for the box only
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(ActiveMessageBox(), nullptr);
      EXPECT_TRUE(IsWindowVisible(dialog));
    }));
    // With the box gone, Enter goes to the dialog again and its default button ends it with IDOK.
    driver.Add(ScreenDriver::Key(VK_RETURN));
  }));
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(120), nullptr, TestDialogProc, 0), IDOK);
  EXPECT_EQ(answer, IDNO);
  EXPECT_GE(ticksUnderTheBox, 4);
  SetMessageBoxDrawn(false);
  TakeMessageBoxCalls();
}

}  // namespace
