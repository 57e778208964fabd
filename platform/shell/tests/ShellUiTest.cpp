/*
 * Drives dialogs, menu bars, soft keys, gestures, the task bar and file icons on simulated
 * screens, and compares rectangles, messages and captured pixels. Most tests make a ScreenDriver
 * for the screen size, queue pen and key steps on it, and let a message loop play them. The dialog
 * and frame procedures append what they see to one shared log, and a test may install a handler
 * that answers for the dialog. The fixture empties the log before a test and afterwards destroys
 * the top-level windows and resets the shell's test switches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Controls.h"
#include "commctrl.h"
#include "Files.h"
#include "Screen.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

// Pairs of message and command id; the second value is 0 for anything but WM_COMMAND. Both Proc
// and FrameProc write here, so the order of entries is the order of arrival.
std::vector<std::pair<UINT, WPARAM>> g_log;
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_handler;

// Logs before it calls the handler, so a command is recorded even when the handler ends the dialog
// on it. With no handler, FALSE leaves the message to the default dialog handling.
INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_INITMENUPOPUP || message == WM_SIZE)
    g_log.push_back({message, message == WM_COMMAND ? LOWORD(wParam) : 0});
  if (g_handler) return g_handler(dialog, message, wParam, lParam);
  return FALSE;
}

class ShellUiTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    g_handler = nullptr;
  }
  void TearDown() override {
    // Dropped before the windows are destroyed, so the messages sent by their destruction no
    // longer run a test's handler.
    g_handler = nullptr;
    // This takes the task bar as well, which is a top-level window and would otherwise be found by
    // the next test.
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    shell::SetMenuBarFailure(false);
    shell::SetGestureAnswer(-1);
  }
  // The dialog gets its full-screen size from SHInitDialog before it is shown, so a caller can
  // read its rectangle at once.
  static HWND FullScreenDialog() {
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(150), nullptr, Proc, 0);
    SHINITDLGINFO info{SHIDIM_FLAGS, d, SHIDIF_SIZEDLGFULLSCREEN};
    EXPECT_TRUE(SHInitDialog(&info));
    ShowWindow(d, SW_SHOW);
    return d;
  }
  static RECT Rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  // Returns null when the bar can't be made. With SHCMBF_HMENU in flags the id names a menu
  // instead of a menu bar resource.
  static HWND Bar(HWND owner, UINT id = 300, DWORD flags = 0) {
    SHMENUBARINFO mb{};
    mb.cbSize = SHMENUBARINFO_SIZE;
    mb.hwndParent = owner;
    mb.nToolBarId = id;
    mb.dwFlags = flags;
    return SHCreateMenuBar(&mb) ? mb.hwndMB : nullptr;
  }
  std::vector<UINT> Commands() const {
    std::vector<UINT> ids;
    for (const auto& [m, w] : g_log)
      if (m == WM_COMMAND) ids.push_back(static_cast<UINT>(w));
    return ids;
  }
};

// Full-screen dialogs: below the task bar when it shows, above a shown menu bar, at both sizes and orientations.
TEST_F(ShellUiTest, TaskBarAndFullScreenGeometry) {
  struct Case {
    int width, height, dpi;
    bool rotated;
  } cases[] = {{480, 640, 192, false}, {480, 640, 192, true}, {240, 320, 96, false}, {240, 320, 96, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.rotated ? " rotated" : ""));
    ScreenDriver driver(c.width, c.height, c.dpi);
    if (c.rotated) user::RotateScreen();
    // Read after the turn, so width and height are already swapped: 240x320 rotated gives w = 320
    // and h = 240.
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN), bar = GetSystemMetrics(SM_CYMENU);
    // The bar is 26 lines at 96 dpi and scales with it: 26 * 192 / 96 = 52 on the larger screens.
    EXPECT_EQ(bar, 26 * c.dpi / 96);
    HWND dialog = FullScreenDialog();
    HWND taskBar = FindWindow(u"HHTaskBar", nullptr);
    ASSERT_NE(taskBar, nullptr);
    EXPECT_EQ(taskBar, shell::TaskBar());
    EXPECT_EQ(Rect(taskBar).bottom, bar);
    EXPECT_EQ(Rect(taskBar).right, w);
    RECT r = Rect(dialog);
    EXPECT_EQ(r.top, bar);
    EXPECT_EQ(r.bottom, h);
    EXPECT_EQ(r.right - r.left, w);
    // A menu bar takes the bottom; hiding it gives the room back, showing takes it again, destroying gives it back.
    HWND menuBar = Bar(dialog);
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(SHFindMenuBar(dialog), menuBar);
    EXPECT_EQ(Rect(menuBar).top, h - bar);
    // At 240x320 the bar is 26 high, so the dialog's bottom moves from 320 up to 294 and returns
    // to 320 when the bar is hidden or destroyed.
    EXPECT_EQ(Rect(dialog).bottom, h - bar);
    ShowWindow(menuBar, SW_HIDE);
    EXPECT_EQ(Rect(dialog).bottom, h);
    ShowWindow(menuBar, SW_SHOWNA);
    EXPECT_EQ(Rect(dialog).bottom, h - bar);
    DestroyWindow(menuBar);
    EXPECT_EQ(Rect(dialog).bottom, h);
    // Without the task bar a full-screen dialog starts at the top.
    SHFullScreen(dialog, SHFS_HIDETASKBAR);
    EXPECT_FALSE(IsWindowVisible(taskBar));
    HWND second = FullScreenDialog();
    EXPECT_EQ(Rect(second).top, 0);
    SHFullScreen(dialog, SHFS_SHOWTASKBAR);
    EXPECT_TRUE(IsWindowVisible(taskBar));
    // With the task bar gone, a re-fit takes the whole screen.
    DestroyWindow(taskBar);
    EXPECT_EQ(FindWindow(u"HHTaskBar", nullptr), nullptr);
    // Called by hand because no handler is installed here that would pass a WM_SETTINGCHANGE on to
    // the shell.
    SHHandleWMSettingChange(dialog, 0, 0, nullptr);
    r = Rect(dialog);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, h);
    EXPECT_EQ(r.right - r.left, w);
    // TearDown runs only after the last case, so each case clears its own windows; the next one
    // then builds its task bar and dialog for its own screen.
    for (HWND hw : user::TopLevelWindows()) DestroyWindow(hw);
    EXPECT_EQ(shell::TaskBar(), nullptr);
  }
}

TEST_F(ShellUiTest, RotationRefitsOnlyFullScreenDialogs) {
  ScreenDriver driver(240, 320, 96);
  // Both dialogs below share this handler, so both ask for the re-fit. Only the one that went
  // through SHInitDialog with the full-screen flag may be resized.
  g_handler = [](HWND d, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_SETTINGCHANGE) SHHandleWMSettingChange(d, wParam, lParam, nullptr);
    return FALSE;
  };
  HWND full = FullScreenDialog();
  HWND fixed = CreateDialogParam(nullptr, MAKEINTRESOURCE(150), nullptr, Proc, 0);
  SetWindowPos(fixed, nullptr, 10, 50, 100, 80, SWP_NOZORDER);
  RECT before = Rect(fixed);
  // Creating and placing the dialogs may log WM_SIZE too; after this, an entry can only come from
  // the rotation.
  g_log.clear();
  user::RotateScreen();
  RECT r = Rect(full);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_EQ(r.top, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(Rect(shell::TaskBar()).right, 320);
  RECT after = Rect(fixed);
  EXPECT_TRUE(EqualRect(&before, &after));
  bool sized = false;
  for (const auto& [m, w] : g_log) sized |= m == WM_SIZE;
  EXPECT_TRUE(sized);
}

TEST_F(ShellUiTest, MenuBarFailures) {
  ScreenDriver driver(240, 320, 96);
  HWND dialog = FullScreenDialog();
  EXPECT_EQ(Bar(dialog, 999), nullptr);                  // no such menu bar
  EXPECT_EQ(Bar(dialog, 300, SHCMBF_HMENU), nullptr);   // no menu 300
  EXPECT_NE(Bar(dialog, 400, SHCMBF_HMENU), nullptr);   // menu 400's top items as keys
  SHMENUBARINFO small{};
  // A size that doesn't fit the structure must be refused, although the owner and the id are ones
  // that work elsewhere.
  small.cbSize = 20;
  small.hwndParent = dialog;
  small.nToolBarId = 300;
  EXPECT_FALSE(SHCreateMenuBar(&small));
  // The switch is global to the shell and outlasts this test's windows; TearDown turns it off
  // again.
  shell::SetMenuBarFailure(true);
  EXPECT_EQ(Bar(dialog), nullptr);
}

TEST_F(ShellUiTest, ToolBarMessages) {
  ScreenDriver driver(240, 320, 96);
  HWND dialog = FullScreenDialog();
  HWND bar = Bar(dialog);
  ASSERT_NE(bar, nullptr);
  // Buttons are looked up by command id. The message answers with the button's index or -1, so the
  // test is for >= 0: index 0, the left key, is a success.
  auto text = [&](int id) {
    char16_t buffer[32] = {};
    TBBUTTONINFO info{sizeof info, TBIF_TEXT};
    info.pszText = buffer;
    info.cchText = 32;
    return SendMessage(bar, TB_GETBUTTONINFO, id, reinterpret_cast<LPARAM>(&info)) >= 0 ? std::u16string(buffer)
                                                                                         : u"(none)";
  };
  auto state = [&](int id) {
    TBBUTTONINFO info{sizeof info, TBIF_STATE};
    SendMessage(bar, TB_GETBUTTONINFO, id, reinterpret_cast<LPARAM>(&info));
    return info.fsState;
  };
  EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 2);
  EXPECT_EQ(text(1), u"OK");
  EXPECT_EQ(text(32797), u"Menu");
  char16_t renamed[] = u"Done";
  // The mask names only the text, so the button's id and state stay as they were.
  TBBUTTONINFO set{sizeof set, TBIF_TEXT};
  set.pszText = renamed;
  EXPECT_TRUE(SendMessage(bar, TB_SETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(text(1), u"Done");
  EXPECT_FALSE(SendMessage(bar, TB_SETBUTTONINFO, 77, reinterpret_cast<LPARAM>(&set)));
  TBBUTTONINFO disable{sizeof disable, TBIF_STATE};
  // A state without TBSTATE_ENABLED disables the key; the later hide and show messages use the
  // other button.
  disable.fsState = 0;
  SendMessage(bar, TB_SETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&disable));
  EXPECT_EQ(state(1), 0);
  SendMessage(bar, TB_HIDEBUTTON, 32797, TRUE);
  EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONHIDDEN, 32797, 0));
  SendMessage(bar, TB_HIDEBUTTON, 32797, FALSE);
  EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONHIDDEN, 32797, 0));
  // This message, like TB_DELETEBUTTON below, takes a button's index and not its id. Button 0 goes
  // from id 1 to 41 and keeps the text it was given above.
  SendMessage(bar, TB_SETCMDID, 0, IDOK + 40);
  EXPECT_EQ(text(IDOK + 40), u"Done");
  EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 0, 0));
  EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 1);
  EXPECT_EQ(text(IDOK + 40), u"(none)");
  // Strings, then buttons naming them by index.
  LRESULT first = SendMessage(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(u"Cancel\0Select\0"));
  // The strings lie end to end, and the literal's own terminator supplies the second zero that
  // ends the list. The result is the index of the first one added, so "Cancel" is 0 and "Select"
  // is 1.
  EXPECT_EQ(first, 0);
  TBBUTTON add[2] = {};
  // The two buttons take their strings in the opposite order to the one they were added in, so the
  // texts come out right only if the index is followed.
  add[0] = TBBUTTON{I_IMAGENONE, IDOK, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, first + 1};
  add[1] = TBBUTTON{I_IMAGENONE, IDCANCEL, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, first};
  EXPECT_TRUE(SendMessage(bar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(add)));
  EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 3);
  EXPECT_EQ(text(IDOK), u"Select");
  EXPECT_EQ(text(IDCANCEL), u"Cancel");
}

// Soft keys by pen and by F1/F2: a command to the owner, or the popup after WM_INITMENUPOPUP.
TEST_F(ShellUiTest, SoftKeysSendCommandsAndDropThePopup) {
  ScreenDriver driver(240, 320, 96);
  // The bar is made during WM_INITDIALOG because DialogBoxParam returns only after the dialog has
  // ended. IDCANCEL must end it here, or the modal loop would go on.
  g_handler = [](HWND d, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      SHINITDLGINFO info{SHIDIM_FLAGS, d, SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&info);
      SHMENUBARINFO mb{};
      mb.cbSize = SHMENUBARINFO_SIZE;
      mb.hwndParent = d;
      mb.nToolBarId = 300;
      SHCreateMenuBar(&mb);
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(d, 0);
    return message == WM_COMMAND;
  };
  int bar = GetSystemMetrics(SM_CYMENU);
  // The bar is 26 high, so the pen lands at y = 320 - 13 = 307, the middle of the bar, and at x =
  // 40 on its left key.
  driver.Add(ScreenDriver::Tap(40, 320 - bar / 2));  // left key: command 1
  driver.Add(ScreenDriver::Key(VK_F1));
  driver.Add(ScreenDriver::Key(VK_F2));  // right key: its popup
  // The popup's place is known only once it is open, so the tap on its row is worked out and
  // queued from inside this step.
  driver.Add(ScreenDriver::Call([&] {
    HWND popup = ActivePopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + "softkey-popup-240x320.png"));
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.bottom, 320 - bar);
    EXPECT_EQ(r.right, 240);
    // One line of border, one whole row and half of the next: top + 1 + 26 + 13 hits the middle of
    // the second row, which sends command 22.
    driver.Add(ScreenDriver::Tap((r.left + r.right) / 2, r.top + 1 + bar + bar / 2));
    driver.Add(ScreenDriver::Call([] {}));
    driver.Add(ScreenDriver::Key(VK_ESCAPE));
  }));
  DialogBoxParam(nullptr, MAKEINTRESOURCE(150), nullptr, Proc, 0);
  // In order: the tap, F1, the popup's second row, and Escape, which reaches the dialog as
  // IDCANCEL once the popup has gone.
  std::vector<UINT> expected{1, 1, 22, IDCANCEL};
  EXPECT_EQ(Commands(), expected);
  // Positions are stored plus one, so that 0 can mean "not seen". The first popup message must
  // come before the popup's command.
  size_t init = 0, second = 0;
  for (size_t i = 0; i < g_log.size(); ++i) {
    if (g_log[i].first == WM_INITMENUPOPUP && !init) init = i + 1;
    if (g_log[i].first == WM_COMMAND && g_log[i].second == 22) second = i + 1;
  }
  EXPECT_TRUE(init && init < second);
}

TEST_F(ShellUiTest, SipPreferenceFollowsTheEditsOfItsDialog) {
  ScreenDriver driver(240, 320, 96);
  ASSERT_TRUE(SHInitExtraControls());
  // Starts with the panel down, so the first step proves that focus raised it.
  SipShowIM(SIPF_OFF);
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(151), nullptr, Proc, 0);
  ASSERT_NE(dialog, nullptr);
  // The focus values are control ids in dialog 151. Going from 1 to 2 must keep the panel up, 3
  // puts it down, and going back to 2 raises it again.
  struct Step {
    int focus;
    bool up;
  } steps[] = {{1, true}, {2, true}, {3, false}, {2, true}, {1, true}};
  for (const auto& s : steps) {
    SetFocus(GetDlgItem(dialog, s.focus));
    EXPECT_EQ(SipIsUp(), s.up) << s.focus;
  }
}

// Tap-and-hold under virtual time; the pen messages stay queued for the window to handle next.
TEST_F(ShellUiTest, GestureReleaseMoveAndHold) {
  // A far move of 40 pixels gives 0 even though the release comes late, while a drift of 4 and 2
  // pixels still counts as holding still.
  struct Case {
    const char* what;
    std::vector<ScreenDriver::Step> after;  // the steps after the press
    DWORD expected;
  };
  std::vector<Case> cases = {
      {"release", {ScreenDriver::Release(100, 100, 200)}, 0},
      {"move far", {ScreenDriver::Move(140, 100, 100), ScreenDriver::Release(140, 100, 600)}, 0},
      {"small move then hold", {ScreenDriver::Move(104, 102, 100), ScreenDriver::Release(104, 102, 700)}, GN_CONTEXTMENU},
      {"hold", {ScreenDriver::Release(100, 100, 800)}, GN_CONTEXTMENU},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenDriver driver(240, 320, 96);
    HWND window = CreateWindowEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                 nullptr);
    // A value that is neither of the expected answers. It also marks "not asked yet", so only the
    // first press starts a recognition.
    DWORD result = 12345;
    size_t queuedAfter = 0;
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLong(window, GWL_WNDPROC));
    // A window procedure is a plain function pointer and can't capture, so the small lambda
    // installed below reaches this case's locals through a static. It is assigned anew in each
    // case because it holds references to them.
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> s_proc;
    s_proc = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == WM_LBUTTONDOWN && result == 12345) {
        SHRGINFO info{sizeof info, h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, SHRG_RETURNCMD};
        // Runs inside the handling of the press and returns only when later pen input or the
        // passing of time has decided the gesture.
        result = SHRecognizeGesture(&info);
        MSG peek;
        // PM_NOREMOVE only looks: the message stays for the loop to deliver, so the check doesn't
        // alter what it measures.
        queuedAfter = PeekMessage(&peek, h, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) ? 1 : 0;
        return 0;
      }
      return CallWindowProc(old, h, m, wp, lp);
    };
    SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) {
      return s_proc(h, m, wp, lp);
    }));
    driver.Add(ScreenDriver::Press(100, 100));
    driver.Add(c.after);
    driver.RunMessageLoop();
    EXPECT_EQ(result, c.expected);
    if (c.expected == 0) EXPECT_EQ(queuedAfter, 1u);  // what decided it is still there
    // Destroying the window still sends messages through s_proc, so it has to happen while the
    // locals it refers to exist.
    DestroyWindow(window);
  }
  // With an answer set, the call returns it without any pen input. TearDown puts back -1.
  shell::SetGestureAnswer(GN_CONTEXTMENU);
  SHRGINFO info{sizeof info, GetDesktopWindow(), POINT{0, 0}, SHRG_RETURNCMD};
  EXPECT_EQ(SHRecognizeGesture(&info), static_cast<DWORD>(GN_CONTEXTMENU));
}

// The task bar and the system's small icons follow a change of the screen while the bar stays up.
TEST_F(ShellUiTest, TaskBarAndSmallIconsFollowTheScreen) {
  // The last case returns to the first size, so the bar has to shrink as well as grow.
  struct Case {
    int width, height, dpi;
    bool rotated;
  } cases[] = {{240, 320, 96, false}, {480, 640, 192, false}, {480, 640, 192, true}, {240, 320, 96, false}};
  // Kept across the cases, so that each one can compare its bar with the one before; it is null
  // only in the first.
  HWND taskBar = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.rotated ? " rotated" : ""));
    ScreenDriver driver(c.width, c.height, c.dpi);
    if (c.rotated) user::RotateScreen();
    int w = GetSystemMetrics(SM_CXSCREEN), bar = GetSystemMetrics(SM_CYMENU);
    HWND dialog = FullScreenDialog();
    if (taskBar) EXPECT_EQ(shell::TaskBar(), taskBar);  // the same bar throughout
    taskBar = shell::TaskBar();
    ASSERT_NE(taskBar, nullptr);
    RECT r = Rect(taskBar);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, w);
    EXPECT_EQ(r.bottom, bar);
    EXPECT_EQ(Rect(dialog).top, bar);
    // No message loop runs here, so pending painting is forced before the pixels are read.
    UpdateWindow(taskBar);
    UpdateWindow(dialog);
    // Drawn to the screen's right edge, its full height.
    auto corner = ScreenDriver::Capture(RECT{w - 1, bar - 1, w, bar});
    // A single pixel, the bar's last column and last line: (479, 51) at 480x640. A bar still drawn
    // at an earlier, smaller size would miss it. The mask keeps the three colour bytes.
    EXPECT_EQ(corner[0] & 0xFFFFFF, 0x203060u);
    if (!c.rotated)
      EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + "taskbar-after-screen-change-" +
                                           std::to_string(c.width) + "x" + std::to_string(c.height) + ".png"));
    SHFILEINFO info{};
    // SHGFI_SYSICONINDEX returns the system's image list itself, which is not the caller's to
    // destroy. SHGFI_USEFILEATTRIBUTES lets the path be one that doesn't exist.
    auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(
        u"\\x.opml", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(cy, GetSystemMetrics(SM_CYSMICON));
    info = SHFILEINFO{};
    // Unlike the list above, the icon from SHGFI_ICON belongs to the caller and is destroyed
    // below.
    SHGetFileInfo(u"\\x.opml", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                  SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    ICONINFO icon{};
    ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
    BITMAP bitmap{};
    GetObject(icon.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXSMICON));
    // GetIconInfo makes new bitmaps for the caller, so they are deleted apart from the icon.
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    DestroyIcon(info.hIcon);
    DestroyWindow(dialog);  // the bar stays
    if (c.rotated) user::RotateScreen();
  }
}

TEST_F(ShellUiTest, FileInfoGivesSmallIconsOfFoldersAndFiles) {
  SHFILEINFO info{};
  DWORD_PTR list = SHGetFileInfo(u"\\x.opml", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                 SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
  EXPECT_NE(list, 0u);
  EXPECT_EQ(info.iIcon, 1);
  // The same list must come back for a folder, or the two indexes could not be used together. The
  // structure is reused, so the change from 1 to 0 shows that the index was written again.
  EXPECT_EQ(SHGetFileInfo(u"\\folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                          SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES),
            list);
  EXPECT_EQ(info.iIcon, 0);
}

}  // namespace

namespace {

WNDPROC g_listProc = nullptr;
// Starts at a value no gesture returns, so the 0 expected later proves that the press was seen and
// asked about.
DWORD g_gesture = 12345;
std::vector<UINT> g_listNotes;

// Waits for the gesture's answer first and then passes the press on whatever it was, so the list
// still does its own selecting.
LRESULT CALLBACK GestureList(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    SHRGINFO info{sizeof info, list, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, SHRG_RETURNCMD};
    g_gesture = SHRecognizeGesture(&info);
  }
  return CallWindowProc(g_listProc, list, message, wParam, lParam);
}

// Keeps just the two notifications the test compares in order; the others a list view sends would
// upset an exact match.
LRESULT CALLBACK ListOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == LVN_ITEMCHANGED || code == NM_CLICK) g_listNotes.push_back(code);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// A list whose press first asks for the gesture: on a tap (0) the press selects and the release still clicks.
TEST_F(ShellUiTest, ListClickAfterAGesturesZero) {
  ScreenDriver driver(240, 320, 96);
  WNDCLASS wc{};
  wc.lpfnWndProc = ListOwner;
  wc.lpszClassName = u"GestureListOwner";
  RegisterClass(&wc);
  int top = GetSystemMetrics(SM_CYMENU);  // below the task bar the first shown window brings
  HWND owner = CreateWindowEx(0, u"GestureListOwner", u"", WS_POPUP | WS_VISIBLE, 0, top, 240, 320 - top, nullptr,
                              nullptr, nullptr, nullptr);
  HWND list = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 240,
                             300, owner, nullptr, nullptr, nullptr);
  LVCOLUMN col{LVCF_WIDTH, 0, 240};
  SendMessage(list, LVM_INSERTCOLUMN, 0, LPARAM(&col));
  LVITEM item{LVIF_TEXT, 0, 0, 0, 0, const_cast<LPWSTR>(u"row")};
  SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&item));
  // The list's own procedure comes back as the return value and is kept, since GestureList hands
  // every message on to it.
  g_listProc = reinterpret_cast<WNDPROC>(SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GestureList)));
  // Emptied after the row is in place, so that what follows comes from the pen alone.
  g_listNotes.clear();
  // Pen positions are screen coordinates. The owner starts at top and the list has no header, so
  // top + 5 lies inside the first row.
  driver.Add(ScreenDriver::Press(50, top + 5));
  driver.Add(ScreenDriver::Release(50, top + 5, 100));
  driver.RunMessageLoop();
  EXPECT_EQ(g_gesture, 0u);
  // The order matters: the press changes the item, then the release makes the click.
  EXPECT_EQ(g_listNotes, (std::vector<UINT>{LVN_ITEMCHANGED, NM_CLICK}));
  DestroyWindow(owner);
}

}  // namespace

namespace {

// The soft keys send commands with lParam 0, while the edit control's notifications carry its
// window handle. Without that test, its focus messages would show up in Commands().
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_COMMAND && !lParam) || message == WM_INITMENUPOPUP)  // not the view's notifications
    g_log.push_back({message, message == WM_COMMAND ? LOWORD(wParam) : 0});
  return DefWindowProc(window, message, wParam, lParam);
}

// A frame window's pump presses its soft keys through TranslateSoftKey; the key then reaches no window.
TEST_F(ShellUiTest, FrameSoftKeysThroughThePump) {
  ScreenDriver driver(240, 320, 96);
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = u"SoftKeyFrame";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, u"SoftKeyFrame", u"Frame", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                              nullptr, nullptr);
  HWND view = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 30, 240, 100, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(Bar(frame), nullptr);
  // The keys are now addressed to the view, so any that don't arrive there were taken by the pump.
  SetFocus(view);
  std::vector<std::pair<UINT, WPARAM>> keysAtView;
  driver.Add(ScreenDriver::Key(VK_F1));
  driver.Add(ScreenDriver::Key(VK_F2));
  driver.Add(ScreenDriver::Call([&] { EXPECT_NE(ActivePopupMenu(), nullptr); }));
  driver.Add(ScreenDriver::Key(VK_ESCAPE));
  // Not a soft key: it has to pass through, which shows that the pump doesn't swallow everything.
  driver.Add(ScreenDriver::Key(VK_F3));
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // Has to come before translation and dispatch: true means the key is used up. The record below
    // is made after it and so holds only the keys that got past.
    if (user::TranslateSoftKey(&msg)) continue;
    if (msg.hwnd == view && msg.message == WM_KEYDOWN) keysAtView.push_back({msg.message, msg.wParam});
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Only F1 sends a command; F2 opens the popup and Escape closes it without choosing.
  EXPECT_EQ(Commands(), std::vector<UINT>{1});
  bool dropped = false;
  for (const auto& [m, w] : g_log) dropped |= m == WM_INITMENUPOPUP;
  EXPECT_TRUE(dropped);
  // F1/F2 never reached the view; F3 did.
  EXPECT_EQ(keysAtView, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_F3}}));
  // Built by hand, since the loop has ended: the same F1 must be left alone once the frame has
  // lost its menu bar.
  MSG f1{view, WM_KEYDOWN, VK_F1, 0};
  DestroyWindow(SHFindMenuBar(frame));
  EXPECT_FALSE(user::TranslateSoftKey(&f1));  // no menu bar
  DestroyWindow(frame);
}

// The highlighted band of a popup (its first and last line, screen coordinates), {-1, -1} when no row is.
std::pair<int, int> HotBand(HWND popup) {
  RECT r;
  GetWindowRect(popup, &r);
  COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF keeps red in its lowest byte, while a captured pixel has it above green and blue,
  // so the colour is put together again in that order.
  uint32_t hot = static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  // A strip one pixel wide, just inside the left border, is enough to find a highlighted row.
  std::vector<uint32_t> column = ScreenDriver::Capture(RECT{r.left + 2, r.top, r.left + 3, r.bottom});
  std::pair<int, int> band{-1, -1};
  for (size_t i = 0; i < column.size(); ++i)
    if (column[i] == hot) {
      // Set once, while the end moves with each match. Both ends belong to the band, so its height
      // is second - first + 1.
      if (band.first < 0) band.first = r.top + static_cast<int>(i);
      band.second = r.top + static_cast<int>(i);
    }
  return band;
}

// A soft-key menu taller than the room above the bar: kept above the bar, scrolled to the row the keys reach,
// opened by a key on its first row (by the pen on none), its submenu beside it; the pen chooses the rows shown.
TEST_F(ShellUiTest, TallSoftKeyMenuStaysAboveTheBarAndScrolls) {
  struct Case {
    int width, height, dpi;
  } cases[] = {{240, 320, 96}, {480, 640, 192}};
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = u"TallMenuFrame";
  RegisterClass(&wc);
  for (const auto& c : cases) {
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    // The commands are compared as a whole at the end, so each size needs an empty log.
    g_log.clear();
    ScreenDriver driver(c.width, c.height, c.dpi);
    HWND frame = CreateWindowEx(0, u"TallMenuFrame", u"Frame", WS_POPUP | WS_VISIBLE, 0, 0, c.width, c.height,
                                nullptr, nullptr, nullptr, nullptr);
    HWND bar = Bar(frame);
    ASSERT_NE(bar, nullptr);
    TBBUTTON right{};
    // The right key is asked for by index 1, and its command id then leads to its menu. The rows
    // are added to the bar's own menu, so pressing the key shows them.
    ASSERT_TRUE(SendMessage(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&right)));
    HMENU popup = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETSUBMENU, 0, right.idCommand));
    ASSERT_NE(popup, nullptr);
    // Its own rows first, then twelve more with two separators; the sixth added opens a submenu.
    int own = GetMenuItemCount(popup);
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, 201, u"First of more");
    AppendMenu(more, MF_STRING, 202, u"Second of more");
    // Plain rows get the ids 101 to 112, "Exit" being 112. Separators go in before the fifth and
    // tenth, and the sixth opens the submenu instead of having a command.
    for (int i = 1; i <= 12; ++i) {
      if (i == 5 || i == 10) AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
      std::u16string text = u"Added row " + std::u16string(1, static_cast<char16_t>(u'a' + i - 1));
      if (i == 6) AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More rows");
      else AppendMenu(popup, MF_STRING, 100 + i, i == 12 ? u"Exit" : text.c_str());
    }
    int menu = GetSystemMetrics(SM_CYMENU), sep = std::max(3, menu / 3);
    int barTop = c.height - menu;
    // Holds at both sizes even without the menu's own rows: 11 * 26 + 2 * 8 = 302 against 294, and
    // 11 * 52 + 2 * 17 = 606 against 588.
    ASSERT_GT((own + 11) * menu + 2 * sep, barTop);  // taller than the room
    UINT firstOwn = GetMenuItemID(popup, 0);
    std::string dir = std::string(::testing::TempDir());
    RECT parent{};
    auto inRoom = [&](const RECT& r) {
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, barTop);
      EXPECT_GE(r.left, 0);
      EXPECT_LE(r.right, c.width);
    };
    // Declared ahead so that the second check can queue it. That check copies it when it runs, by
    // which time the loop has started and the body below has been assigned.
    std::function<void()> rest;
    // Opened by the key: on the first row; Up wraps to "Exit", shown whole above the bar; the pen chooses it.
    driver.Add(ScreenDriver::Key(VK_F2));
    driver.Add(ScreenDriver::Call([&] {
      HWND p = ActivePopupMenu();
      ASSERT_NE(p, nullptr);
      // Kept for later steps: the check after Up and the one on the submenu's place both measure
      // against it.
      GetWindowRect(p, &parent);
      inRoom(parent);
      // The first row begins under one line of border and is menu lines high, so at 26 it covers
      // top + 1 to top + 26.
      EXPECT_EQ(HotBand(p), std::make_pair(static_cast<int>(parent.top) + 1, static_cast<int>(parent.top) + menu));
      EXPECT_TRUE(ScreenDriver::SaveScreen(dir + "softkey-tall-menu-" + size + ".png"));
    }));
    driver.Add(ScreenDriver::Key(VK_UP));
    driver.Add(ScreenDriver::Call([&] {
      // A full row's height, clear of both borders, means that the last row was scrolled
      // completely into view.
      auto band = HotBand(ActivePopupMenu());
      EXPECT_EQ(band.second - band.first + 1, menu);
      EXPECT_GT(band.first, parent.top);
      EXPECT_LT(band.second, parent.bottom - 1);
      EXPECT_TRUE(ScreenDriver::SaveScreen(dir + "softkey-tall-menu-end-" + size + ".png"));
      // The row's place depends on the scrolling, so the tap is aimed at the band found in the
      // pixels. It chooses "Exit".
      driver.Add(ScreenDriver::Tap((parent.left + parent.right) / 2, (band.first + band.second) / 2));
      driver.Add(ScreenDriver::Call(rest));
    }));
    // The rest once the tap chose (steps added by a check run after those already queued).
    rest = [&] {
      // Down to "More rows", Right: the submenu beside its parent, on its first row; Enter chooses that.
      driver.Add(ScreenDriver::Key(VK_F2));
      // Starts at -1 because the key already opens the menu on its first row. With two choosable
      // rows of its own and five added before "More rows", it ends at 6, and the loop below
      // presses Down 7 times.
      int downs = -1;  // from the first row to "More rows", over the rows that can be chosen
      for (int i = 0; GetSubMenu(popup, i) != more; ++i) {
        MENUITEMINFO info{sizeof info, MIIM_TYPE | MIIM_STATE};
        GetMenuItemInfo(popup, static_cast<UINT>(i), TRUE, &info);
        // Separators and greyed rows are left out of the count, as Down passes over them.
        if (!(info.fType & MFT_SEPARATOR) && !(info.fState & MFS_GRAYED)) ++downs;
      }
      for (int i = 0; i <= downs; ++i) driver.Add(ScreenDriver::Key(VK_DOWN));
      driver.Add(ScreenDriver::Key(VK_RIGHT));
      driver.Add(ScreenDriver::Call([&] {
        HWND sub = ActivePopupMenu();
        ASSERT_NE(sub, nullptr);
        RECT r;
        GetWindowRect(sub, &r);
        inRoom(r);
        // Beside the parent where there is room, else as far from it as the screen allows.
        if (parent.left >= r.right - r.left) EXPECT_LE(r.right, parent.left);
        else EXPECT_EQ(r.left, 0);
        // The submenu was opened with a key too, so its first row is highlighted, and Enter sends
        // 201.
        EXPECT_EQ(HotBand(sub).first, r.top + 1);
        EXPECT_TRUE(ScreenDriver::SaveScreen(dir + "softkey-tall-submenu-" + size + ".png"));
      }));
      driver.Add(ScreenDriver::Key(VK_RETURN));
      // Menu then Enter chooses the first row.
      driver.Add(ScreenDriver::Key(VK_F2));
      driver.Add(ScreenDriver::Key(VK_RETURN));
      // Opened by the pen: no row.
      driver.Add(ScreenDriver::Tap(c.width - 10, c.height - menu / 2));
      driver.Add(ScreenDriver::Call([&] {
        ASSERT_NE(ActivePopupMenu(), nullptr);
        EXPECT_EQ(HotBand(ActivePopupMenu()).first, -1);
      }));
      driver.Add(ScreenDriver::Key(VK_RETURN));  // nothing to choose: stays open
      driver.Add(ScreenDriver::Call([&] { EXPECT_NE(ActivePopupMenu(), nullptr); }));
      driver.Add(ScreenDriver::Key(VK_ESCAPE));
      // The frame doesn't end the pump by itself; this step makes GetMessage return 0 after the
      // last check.
      driver.Add(ScreenDriver::Quit());
    };
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
      if (user::TranslateSoftKey(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // "Exit" by pen, the submenu's first row, then the menu's first row by Enter. The Enter with
    // no row highlighted and the closing Escape must add nothing.
    EXPECT_EQ(Commands(), (std::vector<UINT>{112, 201, firstOwn}));
    DestroyWindow(bar);
    DestroyWindow(frame);
  }
}

}  // namespace

namespace {

// The task bar shows the caption of whichever window becomes active, without a shell call.
TEST_F(ShellUiTest, TaskBarCaptionFollowsActivation) {
  ScreenDriver driver(240, 320, 96);
  int top = GetSystemMetrics(SM_CYMENU);
  // The windows begin below the task bar, so they never cover the strip that is captured.
  auto make = [&](const char16_t* caption) {
    return CreateWindowEx(0, u"Static", caption, WS_POPUP | WS_VISIBLE, 0, top, 240, 320 - top, nullptr, nullptr,
                          nullptr, nullptr);
  };
  HWND first = make(u"First window");
  HWND second = make(u"Second");
  ASSERT_NE(shell::TaskBar(), nullptr);
  RECT bar{0, 0, 240, top};
  // Activates the window and then runs the loop until the queued quit, which gives the bar the
  // chance to redraw before its pixels are read.
  auto captionAfter = [&](HWND front) {
    SetForegroundWindow(front);
    driver.Add(ScreenDriver::Quit());
    driver.RunMessageLoop();
    return ScreenDriver::Capture(bar);
  };
  std::vector<uint32_t> a = captionAfter(first);
  EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + "taskbar-caption-240x320.png"));
  std::vector<uint32_t> b = captionAfter(second);
  EXPECT_NE(a, b);
  // The same caption must give the same pixels again; otherwise the difference above could come
  // from drawing that varies each time.
  EXPECT_EQ(captionAfter(first), a);
  // The active window's end leaves the next one's caption.
  DestroyWindow(first);
  // The loop is run directly here, because captionAfter would activate a window itself and hide
  // whether the bar followed the destruction.
  driver.Add(ScreenDriver::Quit());
  driver.RunMessageLoop();
  EXPECT_EQ(ScreenDriver::Capture(bar), b);
  DestroyWindow(second);
}

// The task bar's OK closes a dialog that asked for it on the touch platform; a soft-key device's shell has none.
TEST_F(ShellUiTest, DoneButtonOnlyOnTheTouchPlatform) {
  // The platform type belongs to the shared Screen and not to the driver, so it is chosen before
  // each driver and dialog is made and put back after the loop.
  for (auto [type, shown] : {std::pair{u"pocketpc", true}, {u"smartphone", false}}) {
    SCOPED_TRACE(std::string(type[0] == u'p' ? "pocketpc" : "smartphone"));
    ::Screen::Get().SetPlatformType(type);
    g_log.clear();
    ScreenDriver driver(240, 320, 96);
    HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(150), nullptr, Proc, 0);
    SHINITDLGINFO info{SHIDIM_FLAGS, d, SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_DONEBUTTON};
    EXPECT_TRUE(SHInitDialog(&info));
    ShowWindow(d, SW_SHOW);
    SetForegroundWindow(d);
    int top = GetSystemMetrics(SM_CYMENU);
    // The middle of a square at the bar's right end: (227, 13) with a bar of 26. The same tap is
    // made on both platforms, so only the presence of the button decides the result.
    driver.Add(ScreenDriver::Tap(240 - top / 2, top / 2));
    driver.Add(ScreenDriver::Quit());
    driver.RunMessageLoop();
    std::vector<UINT> commands = Commands();
    // Counts just IDOK, so other commands in the log don't matter.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), static_cast<UINT>(IDOK)), shown ? 1 : 0);
    DestroyWindow(d);
  }
  ::Screen::Get().SetPlatformType(u"pocketpc");
}

}  // namespace

namespace {

// A hidden owner-less dialog (the background programs' kind) never brings up the task bar.
TEST_F(ShellUiTest, HiddenDialogMakesNoTaskBar) {
  // The test proves something only if no bar is left from before, so this is made sure of first.
  ASSERT_EQ(FindWindow(u"HHTaskBar", nullptr), nullptr);
  HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(150), nullptr, Proc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  // PeekMessage empties the queue without waiting, where GetMessage would block. Anything posted
  // that might bring up the bar has then run before the second look.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(FindWindow(u"HHTaskBar", nullptr), nullptr);
  DestroyWindow(dialog);
}

}  // namespace
