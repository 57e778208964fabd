/*
 * Exercises dialogs, frames and the message pump against a simulated screen. A test creates a
 * ScreenDriver, queues calls and key presses on it, then enters DoModal or Run, whose loop plays
 * them; steps must be queued first because those calls block. Small window classes record what
 * reaches them in public members, which the test compares afterwards. Tests without a loop create
 * modeless dialogs and check them directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "afxwin.h"

namespace {

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

class MfcDialogs : public ::testing::Test {
protected:
  void TearDown() override {
    // The list is taken before the loop, and destroying one window can take windows it owns with
    // it, so each handle is tested again.
    for (HWND h : user::TopLevelWindows())
      if (IsWindow(h)) DestroyWindow(h);
    // Temporary wrappers are dropped last, once the windows they refer to are gone.
    CWnd::DeleteTempMap();
  }
};

// A control bound by DDX_Control: PreSubclassWindow sees the template's size, WM_SIZE the full-screen one.
class CMeasured : public CWnd {
public:
  // In both fields -1 means the event has not happened, which the tests tell apart from a real
  // width.
  int widthAtSubclass = -1;
  int lastWidth = -1;
  void PreSubclassWindow() override {
    // It measures the parent's client area, not its own, to learn how large the dialog is at the
    // moment of binding.
    CRect r;
    ::GetClientRect(::GetParent(m_hWnd), &r);
    widthAtSubclass = r.Width();
  }

protected:
  afx_msg void OnSize(UINT, int cx, int) { lastWidth = cx; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMeasured, CWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CSmall : public CDialog {
public:
  // The flag has to be set before Create, since the full-screen fit happens during creation.
  explicit CSmall(BOOL fullScreen) : CDialog(210) { m_bFullScreen = fullScreen; }
  CMeasured m_measured;

protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1300, m_measured); }
  afx_msg void OnSize(UINT, int cx, int cy) {
    // WM_SIZE can arrive before DDX_Control has bound the control, when there is no window to
    // move. Once bound, the control fills the client area, so its lastWidth follows the dialog's
    // width.
    if (m_measured.m_hWnd) m_measured.MoveWindow(0, 0, cx, cy);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSmall, CDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(MfcDialogs, FullScreenFlagAndDataExchangeBeforeTheResize) {
  struct Case {
    int width, height, dpi;
  } screens[] = {{480, 640, 192}, {240, 320, 96}};
  for (const Case& s : screens) {
    ScreenDriver driver(s.width, s.height, s.dpi);
    for (BOOL fullScreen : {TRUE, FALSE}) {
      CSmall dialog(fullScreen);
      ASSERT_TRUE(dialog.Create(210));
      CRect r;
      dialog.GetWindowRect(&r);
      CRect client;
      dialog.GetClientRect(&client);
      EXPECT_LT(dialog.m_measured.widthAtSubclass, s.width / 2) << s.width;  // the template's size then
      if (fullScreen) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, GetSystemMetrics(SM_CYMENU));  // below the task bar
        EXPECT_EQ(r.Width(), s.width);
        EXPECT_EQ(r.bottom, s.height);
        EXPECT_EQ(dialog.m_measured.lastWidth, client.Width());  // the resize reached the subclassed control
      } else {
        EXPECT_LT(r.Width(), s.width / 2);
        // No size change came after the binding, so the control never received a WM_SIZE of its
        // own.
        EXPECT_EQ(dialog.m_measured.lastWidth, -1);
      }
      dialog.DestroyWindow();
    }
    if (HWND bar = shell::TaskBar()) DestroyWindow(bar);  // made again at the next screen's size
  }
}

// Keys inside a modal dialog pass the pre-translate walk first: the edit keeps Enter, Escape ends the dialog.
class CKeyEdit : public CWnd {
public:
  std::vector<WPARAM> consumed;
  BOOL PreTranslateMessage(MSG* message) override {
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
      consumed.push_back(message->wParam);
      // TRUE marks the key as handled, so the dialog does not turn Enter into OnOK.
      return TRUE;
    }
    return FALSE;
  }
};

class CKeys : public CDialog {
public:
  CKeys() : CDialog(212) { m_bFullScreen = FALSE; }
  CKeyEdit m_edit;
  int oks = 0;

protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1400, m_edit); }
  void OnOK() override {
    // Counted before the base call, which ends the dialog.
    ++oks;
    CDialog::OnOK();
  }
};

TEST_F(MfcDialogs, DoModalRunsThePreTranslateWalk) {
  ScreenDriver driver(240, 320, 96);
  CWinApp app(u"MfcTest");
  CKeys dialog;
  bool open = false;
  // The lambda captures by reference because dialog.m_hWnd is null until DoModal creates the
  // window.
  driver.Add(ScreenDriver::Call([&] {
    open = IsWindowVisible(dialog.m_hWnd);
    dialog.m_edit.SetFocus();
  }));
  driver.Add(ScreenDriver::Key(VK_RETURN));
  // Runs between the two keys to show that Enter left the dialog open.
  driver.Add(ScreenDriver::Call([&] { EXPECT_TRUE(IsWindow(dialog.m_hWnd)); }));
  driver.Add(ScreenDriver::Key(VK_ESCAPE));
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(open);
  EXPECT_EQ(dialog.m_edit.consumed, std::vector<WPARAM>{VK_RETURN});
  EXPECT_EQ(dialog.oks, 0);
  // Both objects outlive their windows, so the destroyed dialog and its bound edit must each have
  // let go of their handles.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_edit.m_hWnd, nullptr);
}

TEST_F(MfcDialogs, EndDialogFromInitDialogNeverShows) {
  ScreenDriver driver(240, 320, 96);
  struct CQuick : CDialog {
    CQuick() : CDialog(212) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      EndDialog(55);
      return TRUE;
    }
  } dialog;
  // No step is queued, so the EndDialog(55) made during initialisation is what has to end the loop
  // and supply the result.
  EXPECT_EQ(dialog.DoModal(), 55);
}

// The application pump: each message walks from its window up to the top-level window; the MSG may be changed.
class CWalkView : public CWnd {
public:
  std::vector<WPARAM> keys;

protected:
  afx_msg void OnKeyDown(UINT key, UINT, UINT) { keys.push_back(key); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWalkView, CWnd)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class CWalkFrame : public CFrameWnd {
public:
  CWalkView view;
  int escapes = 0;
  BOOL PreTranslateMessage(MSG* message) override {
    // The message is rewritten in place, so the view receives Up although Left was pressed. This
    // works because the frame sees the message before it is dispatched.
    if (message->message == WM_KEYDOWN && message->wParam == VK_LEFT) message->wParam = VK_UP;
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
      ++escapes;
      return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(message);
  }
  // CFrameWnd's own version deletes the object, which would be fatal for a local variable.
  void PostNcDestroy() override {}  // on the stack here

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    // The pane id makes this view the one the frame lays out, so its 1 by 1 starting size does not
    // matter. Returning -1 makes the frame's creation fail.
    return view.Create(nullptr, nullptr, WS_VISIBLE, Rect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST) ? 0 : -1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWalkFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(MfcDialogs, PumpWalksPreTranslateFromTheTargetUp) {
  ScreenDriver driver(240, 320, 96);
  struct CApp : CWinApp {
    CApp() : CWinApp(u"MfcTest") {}
    int exits = 0;
    // The comma expression counts the call and returns 4, which Run passes on as its own result.
    int ExitInstance() override { return ++exits, 4; }
  } app;
  CWalkFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, u"Walk", WS_POPUP | WS_VISIBLE, Rect(0, 0, 200, 200)));
  app.m_pMainWnd = &frame;
  EXPECT_EQ(AfxGetMainWnd(), &frame);
  driver.Add(ScreenDriver::Call([&] { frame.view.SetFocus(); }));
  driver.Add(ScreenDriver::Key(VK_LEFT));
  driver.Add(ScreenDriver::Key(VK_ESCAPE));
  driver.Add(ScreenDriver::Key(VK_DOWN));
  EXPECT_EQ(app.Run(), 4);
  EXPECT_EQ(app.exits, 1);
  // Left arrives as Up, Escape is swallowed by the frame, and Down passes unchanged.
  EXPECT_EQ(frame.view.keys, (std::vector<WPARAM>{VK_UP, VK_DOWN}));
  EXPECT_EQ(frame.escapes, 1);
  // The frame is declared after the app and so destroyed before it; clearing the pointer keeps the
  // app from holding a dead window.
  app.m_pMainWnd = nullptr;
}

}  // namespace

namespace {

// F1 in a frame's pump presses the left soft key of the frame's menu bar; the key reaches no window.
class CSoftKeyFrame : public CWalkFrame {
public:
  int lefts = 0;

protected:
  afx_msg void OnLeft() { ++lefts; }
  DECLARE_MESSAGE_MAP()
};
// Naming CWalkFrame as the base keeps its WM_CREATE handler in the chain, which is what creates
// the view.
BEGIN_MESSAGE_MAP(CSoftKeyFrame, CWalkFrame)
  ON_COMMAND(10, &CSoftKeyFrame::OnLeft)
END_MESSAGE_MAP()

TEST_F(MfcDialogs, PumpPressesTheFramesSoftKeys) {
  ScreenDriver driver(240, 320, 96);
  CWinApp app(u"MfcTest");
  CSoftKeyFrame frame;
  ASSERT_TRUE(frame.LoadFrame(300, WS_POPUP | WS_VISIBLE));
  CString title;
  frame.GetWindowText(title);
  EXPECT_EQ(std::u16string(title), u"Frame title");  // up to the '\n'
  SHMENUBARINFO mb{};
  mb.cbSize = SHMENUBARINFO_SIZE;
  mb.hwndParent = frame.m_hWnd;
  mb.nToolBarId = 330;
  mb.hInstRes = AfxGetResourceHandle();
  ASSERT_TRUE(SHCreateMenuBar(&mb));
  driver.Add(ScreenDriver::Call([&] { frame.view.SetFocus(); }));
  driver.Add(ScreenDriver::Key(VK_F1));
  // An ordinary key after F1 shows that the view has focus and still receives input, so the
  // missing F1 in its list means something.
  driver.Add(ScreenDriver::Key(VK_DOWN));
  app.Run();
  EXPECT_EQ(frame.lefts, 1);
  EXPECT_EQ(frame.view.keys, std::vector<WPARAM>{VK_DOWN});
}

}  // namespace

namespace {

// Enter ends the modal dialog through OnOK; a rotation re-fits only the full-screen dialog.
TEST_F(MfcDialogs, EnterEndsThroughOnOKAndRotationRefitsFullScreen) {
  ScreenDriver driver(240, 320, 96);
  CKeys keys;
  // Focus moves off the edit, whose PreTranslateMessage would otherwise consume Enter before the
  // dialog could act on it.
  driver.Add(ScreenDriver::Call([&] { keys.GetDlgItem(IDOK)->SetFocus(); }));
  driver.Add(ScreenDriver::Key(VK_RETURN));
  EXPECT_EQ(keys.DoModal(), IDOK);
  EXPECT_EQ(keys.oks, 1);

  CSmall full(TRUE), kept(FALSE);
  ASSERT_TRUE(full.Create(210));
  ASSERT_TRUE(kept.Create(210));
  CRect before;
  kept.GetWindowRect(&before);
  // The 240 by 320 screen becomes 320 by 240, hence the full-screen width of 320 and bottom of 240
  // below. The other dialog is compared by size alone, leaving its position free.
  user::RotateScreen();
  CRect r;
  full.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 320);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_EQ(full.m_measured.lastWidth, r.Width());
  kept.GetWindowRect(&r);
  EXPECT_EQ(r.Size(), before.Size());
  // A second turn undoes the first, so the screen is not left rotated.
  user::RotateScreen();
}

}  // namespace

namespace {

TEST_F(MfcDialogs, EndDialogHidesAModelessDialog) {
  ScreenDriver driver(240, 320, 96);
  CSmall dialog(FALSE);
  ASSERT_TRUE(dialog.Create(210));
  dialog.ShowWindow(SW_SHOW);
  dialog.EndDialog(5);
  // For a dialog opened with Create, EndDialog stores the result and hides the window but does not
  // destroy it.
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_EQ(dialog.m_nModalResult, 5);
}

}  // namespace
