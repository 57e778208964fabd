/*
 * Checks how window objects receive messages: through their own maps, by reflection from the
 * parent, or by passing on what a map leaves unhandled. Small window classes count calls or record
 * them in a shared list, and the tests send messages by hand and compare counters, results and
 * window state. Most of the risk lies in lifetime: some objects live on the stack, frames delete
 * themselves, and some are deleted in the middle of a handler. Later tests cover owner drawing and
 * pen taps, which run on a simulated screen and clock.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "afxcmn.h"

namespace {

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// Works through a list of handles taken beforehand. Destroying one window can take others it owns
// with it, so each handle is tested again before use. The temporary objects go last, so that none
// is still mapped to a handle value that a later test's window might get.
void DestroyTopLevel() {
  for (HWND h : user::TopLevelWindows())
    if (IsWindow(h)) DestroyWindow(h);
  CWnd::DeleteTempMap();
}

// TearDown runs after the test body's locals are gone, and also after a failed ASSERT, so it picks
// up the windows that the body left behind.
class MfcWindows : public ::testing::Test {
protected:
  void TearDown() override { DestroyTopLevel(); }
};

// Window messages: the handlers' results reach the caller as they are; the rest goes to DefWindowProc.
class CResults : public CWnd {
public:
  // Returned from WM_CREATE: 0 lets creation go on, -1 makes CreateEx fail.
  int createResult = 0;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT) { return createResult; }
  afx_msg LRESULT OnMinusOne(WPARAM, LPARAM) { return -1; }
  afx_msg LRESULT OnZero(WPARAM, LPARAM) { return 0; }
  afx_msg LRESULT OnOne(WPARAM, LPARAM) { return 1; }
  // No map entry exists for WM_APP + 9, so it ends up here. The 77 differs from the handlers' -1,
  // 0 and 1, which makes this route recognisable in the result.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return message == WM_APP + 9 ? 77 : CWnd::DefWindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CResults, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_APP, &CResults::OnMinusOne)
  ON_MESSAGE(WM_APP + 1, &CResults::OnZero)
  ON_MESSAGE(WM_APP + 2, &CResults::OnOne)
END_MESSAGE_MAP()

TEST_F(MfcWindows, HandlerResultsAreKeptAndTheRestGoesToDefWindowProc) {
  CResults w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"r", WS_POPUP, Rect(0, 0, 50, 50), nullptr, 0));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  struct Case {
    UINT message;
    LRESULT expected;
  } cases[] = {{WM_APP, -1}, {WM_APP + 1, 0}, {WM_APP + 2, 1}, {WM_APP + 9, 77}};
  for (const Case& c : cases) EXPECT_EQ(w.SendMessage(c.message), c.expected) << c.message;
  WCHAR name[32];
  GetClassName(w.m_hWnd, name, 32);
  EXPECT_EQ(std::u16string(name), u"WCE_AfxWnd");

  CResults refused;
  // Has to be set before CreateEx, because OnCreate runs inside that call. After the refusal
  // m_hWnd must be null again, or the object would go on pointing at a window that no longer
  // exists.
  refused.createResult = -1;
  EXPECT_FALSE(refused.CreateEx(0, nullptr, u"no", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(refused.m_hWnd, nullptr);
}

// A registered class is found under its "WCE_" name, as other programs look for it.
TEST_F(MfcWindows, ClassesRegisterWithThePrefix) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = u"MfcTestMainWnd";
  ASSERT_TRUE(AfxRegisterClass(&wc));
  ASSERT_TRUE(AfxRegisterClass(&wc));  // again: already there
  CWnd w;
  // Creation takes the bare name although the class is registered with the prefix, so both calls
  // have to apply the same naming rule.
  ASSERT_TRUE(w.CreateEx(0, u"MfcTestMainWnd", u"main", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(FindWindow(u"WCE_MfcTestMainWnd", nullptr), w.m_hWnd);
  EXPECT_EQ(FindWindow(u"MfcTestMainWnd", nullptr), nullptr);
}

// Colours: the control's reflected handler first; no brush there leaves the parent's handling or the default.
class CColourChild : public CWnd {
public:
  // Null means that the control declines, and the parent is then asked.
  HBRUSH brush = nullptr;
  int calls = 0;
  HBRUSH CtlColor(CDC*, UINT kind) {
    ++calls;
    lastKind = kind;
    return brush;
  }
  // Starts outside the CTLCOLOR_ values, so a match with CTLCOLOR_STATIC shows that the handler
  // was given the kind.
  UINT lastKind = 99;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourChild, CWnd)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CColourParent : public CWnd {
public:
  HBRUSH brush = nullptr;
  bool handles = true;
  int calls = 0;

protected:
  // Counts the call before choosing, so parentCalls is 1 both when the parent supplies its brush
  // and when it falls back to the base class.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    ++calls;
    return handles ? brush : CWnd::OnCtlColor(dc, window, kind);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourParent, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(MfcWindows, ReflectedCtlColorWithoutABrushIsUnhandled) {
  HBRUSH childBrush = CreateSolidBrush(RGB(1, 2, 3));
  HBRUSH parentBrush = CreateSolidBrush(RGB(4, 5, 6));
  HBRUSH standard = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // parentCalls tells the routes apart: 0 when the child's brush ends the search, 1 when the child
  // returned null and the parent was asked.
  struct Case {
    bool childGives;
    bool parentHandles;
    HBRUSH expected;
    int parentCalls;
  } cases[] = {
      {true, true, childBrush, 0},
      {false, true, parentBrush, 1},
      {false, false, standard, 1},
  };
  for (const Case& c : cases) {
    CColourParent parent;
    parent.brush = parentBrush;
    parent.handles = c.parentHandles;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
    CColourChild child;
    HWND control = CreateWindowEx(0, WC_STATIC, u"s", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent.m_hWnd, nullptr,
                                  nullptr, nullptr);
    // The control starts as a plain system window. Reflection needs a CWnd object behind the
    // handle passed in lParam, so subclassing has to come before the message is sent.
    ASSERT_TRUE(child.SubclassWindow(control));
    child.brush = c.childGives ? childBrush : nullptr;
    HDC dc = GetDC(control);
    // Sent to the parent, as a static control does before it paints. The child's handler runs only
    // because the parent's side reflects the message.
    auto result = reinterpret_cast<HBRUSH>(
        parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    ReleaseDC(control, dc);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(child.calls, 1);
    EXPECT_EQ(child.lastKind, static_cast<UINT>(CTLCOLOR_STATIC));
    EXPECT_EQ(parent.calls, c.parentCalls);
  }
  DeleteObject(childBrush);
  DeleteObject(parentBrush);
}

// Notifications: the control's reflected handler takes them first; otherwise the parent's map.
class CNotifyChild : public CWnd {
public:
  // What OnClick returns: TRUE ends the notification at the control, FALSE lets the parent's map
  // have it too.
  bool reflects = true;
  int calls = 0;

protected:
  // Writes 5 even when it returns FALSE. The parent's 9 then has to replace it, which shows that
  // the result of the last handler is what the sender gets.
  afx_msg BOOL OnClick(NMHDR*, LRESULT* result) {
    ++calls;
    *result = 5;
    return reflects;
  }
  afx_msg void OnDraw(LPDRAWITEMSTRUCT) {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyChild, CWnd)
  ON_NOTIFY_REFLECT_EX(NM_CLICK, &CNotifyChild::OnClick)
END_MESSAGE_MAP()

class CNotifyParent : public CWnd {
public:
  int calls = 0;

protected:
  afx_msg void OnChildClick(NMHDR* header, LRESULT* result) {
    ++calls;
    *result = 9;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyParent, CWnd)
  ON_NOTIFY(NM_CLICK, 42, &CNotifyParent::OnChildClick)
END_MESSAGE_MAP()

TEST_F(MfcWindows, NotificationsReflectBeforeTheParent) {
  for (bool reflects : {true, false}) {
    CNotifyParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
    CNotifyChild child;
    child.reflects = reflects;
    ASSERT_TRUE(child.Create(nullptr, u"c", WS_VISIBLE, Rect(0, 0, 10, 10), &parent, 42));
    // The id has to be 42 as in the parent's ON_NOTIFY entry and in the child's Create, while the
    // window handle leads to the object that reflects.
    NMHDR header{child.m_hWnd, 42, NM_CLICK};
    LRESULT result = parent.SendMessage(WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(child.calls, 1);
    EXPECT_EQ(parent.calls, reflects ? 0 : 1);
    EXPECT_EQ(result, reflects ? 5 : 9);
  }
}

// WM_INITMENUPOPUP runs the update handlers of the menu's commands.
class CUpdating : public CDialog {
public:
  CUpdating() : CDialog(211) {}

protected:
  afx_msg void OnUpdateOff(CCmdUI* ui) { ui->Enable(FALSE); }
  afx_msg void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
  afx_msg void OnUpdateText(CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetCheck(1);
    ui->SetText(u"Renamed");  // keeps the state set before
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CUpdating, CDialog)
  ON_UPDATE_COMMAND_UI(501, &CUpdating::OnUpdateOff)
  ON_UPDATE_COMMAND_UI(502, &CUpdating::OnUpdateChecked)
  ON_UPDATE_COMMAND_UI(503, &CUpdating::OnUpdateText)
END_MESSAGE_MAP()

TEST_F(MfcWindows, InitMenuPopupRunsTheUpdateHandlers) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
  CUpdating dialog;
  ASSERT_TRUE(dialog.Create(211, &host));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 501, u"Off");
  menu.AppendMenu(MF_STRING, 502, u"Checked");
  menu.AppendMenu(MF_STRING, 503, u"Text");
  // No update handler exists for 504, so it shows that the pass leaves such an item neither grayed
  // nor checked.
  menu.AppendMenu(MF_STRING, 504, u"Untouched");
  // The menu belongs to no window here; its handle in wParam is enough. An lParam of 0 means
  // position 0 and not the system menu.
  dialog.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.m_hMenu), 0);
  // FALSE makes the lookup go by command id instead of position, so the checks don't depend on the
  // order of the items.
  auto state = [&](UINT id) {
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    GetMenuItemInfo(menu, id, FALSE, &info);
    return info.fState;
  };
  EXPECT_TRUE(state(501) & MFS_GRAYED);
  EXPECT_TRUE(state(502) & MFS_CHECKED);
  EXPECT_EQ(state(504) & (MFS_GRAYED | MFS_CHECKED), 0u);
  EXPECT_TRUE(state(503) & MFS_GRAYED);
  EXPECT_TRUE(state(503) & MFS_CHECKED);
  WCHAR text[32] = {};
  menu.GetMenuString(503, text, 32, MF_BYCOMMAND);
  EXPECT_EQ(std::u16string(text), u"Renamed");
  // Changing the text must not cost the item its id: 503 was appended third and is still found at
  // position 2.
  EXPECT_EQ(menu.GetMenuItemID(2), 503u);
}

// A frame's commands go to its view first; what the view leaves is the frame's.
std::vector<std::string> g_commands;

// Shares command 100 with the frame and has no entry for 101, so the two commands show both
// routes.
class CTestView : public CWnd {
protected:
  afx_msg void OnShared() { g_commands.push_back("view"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestView, CWnd)
  ON_COMMAND(100, &CTestView::OnShared)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
public:
  // Can be a plain member because a CWnd, unlike a CView, does not delete itself when its window
  // goes.
  CTestView view;
  // Static, since the count is read after the frame object is gone.
  static int destroyed;
  ~CTestFrame() override { ++destroyed; }

protected:
  // The base class runs first, and its -1 is passed on to stop creation. The view starts as a 1 by
  // 1 window with the id of the first pane, so a later match with the client size has to come from
  // the frame's layout.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    return view.Create(nullptr, nullptr, WS_VISIBLE, Rect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST) ? 0 : -1;
  }
  afx_msg void OnShared() { g_commands.push_back("frame 100"); }
  afx_msg void OnOwn() { g_commands.push_back("frame 101"); }
  DECLARE_MESSAGE_MAP()
};
int CTestFrame::destroyed = 0;
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(100, &CTestFrame::OnShared)
  ON_COMMAND(101, &CTestFrame::OnOwn)
END_MESSAGE_MAP()

TEST_F(MfcWindows, FrameCommandsGoToTheViewFirstAndTheViewFillsTheFrame) {
  g_commands.clear();
  CTestFrame::destroyed = 0;
  // Allocated with new because the frame deletes itself once its window is destroyed; on the stack
  // that would free memory that was never allocated.
  auto* frame = new CTestFrame;
  ASSERT_TRUE(frame->Create(nullptr, u"Frame", WS_POPUP | WS_VISIBLE, Rect(0, 0, 120, 90)));
  frame->SendMessage(WM_COMMAND, 100);
  frame->SendMessage(WM_COMMAND, 101);
  EXPECT_EQ(g_commands, (std::vector<std::string>{"view", "frame 101"}));
  // Resizes after creation, so the comparison covers the layout on a size change and not just the
  // first one.
  frame->MoveWindow(0, 0, 150, 110);
  CRect client, pane;
  frame->GetClientRect(&client);
  frame->view.GetClientRect(&pane);
  EXPECT_EQ(pane.Size(), client.Size());
  // CTestFrame never sets an active view itself; the frame has to arrive at its first pane on its
  // own.
  EXPECT_EQ(frame->GetActiveView(), &frame->view);
  // Saved now because frame is a dangling pointer after DestroyWindow.
  HWND window = frame->m_hWnd;
  frame->DestroyWindow();  // the frame deletes itself
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CTestFrame::destroyed, 1);
}

// A child dialog hands the commands it does not handle to its parent.
class CCommandHost : public CWnd {
public:
  // Counts the clicks that reach the host although the button belongs to the page.
  int clicks = 0;

protected:
  afx_msg void OnGo() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCommandHost, CWnd)
  ON_BN_CLICKED(1200, &CCommandHost::OnGo)
END_MESSAGE_MAP()

TEST_F(MfcWindows, DialogPassesUnhandledCommandsToItsParent) {
  CCommandHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, Rect(0, 0, 200, 200), nullptr, 0));
  CDialog page(211, &host);
  ASSERT_TRUE(page.Create(211, &host));
  // The child style comes from template 211, as Create is given no style. It makes host the real
  // parent and not merely an owner, and so the next one to get the page's commands.
  EXPECT_TRUE(page.GetStyle() & WS_CHILD);
  EXPECT_EQ(::GetParent(page.m_hWnd), host.m_hWnd);
  // BM_CLICK makes the button send BN_CLICKED to the page. The page's map has no entry for 1200,
  // so the command goes on to the host's.
  page.GetDlgItem(1200)->SendMessage(BM_CLICK);
  EXPECT_EQ(host.clicks, 1);
}

// An object deleted by its parent inside its own handler is not touched afterwards (AddressSanitizer).
class CDoomed;
// Plays two parts: on WM_APP + 1 it deletes the child whose handler is still running, and it
// counts clicks from id 7 to show that dispatch went on after a child deleted itself.
class CKeeper : public CWnd {
public:
  // Owns the first child only; OnDrop deletes it and clears the pointer. The second child deletes
  // itself and is never stored here.
  CDoomed* doomed = nullptr;
  int afterClick = 0;

protected:
  afx_msg LRESULT OnDrop(WPARAM, LPARAM);
  afx_msg void OnClicked() { ++afterClick; }
  DECLARE_MESSAGE_MAP()
};

// Dies in two ways: deleted by its keeper during WM_APP, or by its own hand during a reflected
// click. In both cases the dispatch code still has to return through frames that were entered with
// this object.
class CDoomed : public CWnd {
public:
  CKeeper* keeper = nullptr;

protected:
  // From the send onwards no member may be read. The 3 is a constant, so it can still be returned,
  // and it must reach the sender unchanged.
  afx_msg LRESULT OnAsk(WPARAM, LPARAM) {
    keeper->SendMessage(WM_APP + 1);  // deletes this
    return 3;
  }
  // FALSE asks for the parent's handler to run as well, so the dispatcher has to go on from this
  // return value without looking at the object.
  afx_msg BOOL OnReflectedClick() {
    delete this;
    return FALSE;  // unhandled, yet nothing more may reach the object
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDoomed, CWnd)
  ON_MESSAGE(WM_APP, &CDoomed::OnAsk)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, &CDoomed::OnReflectedClick)
END_MESSAGE_MAP()

LRESULT CKeeper::OnDrop(WPARAM, LPARAM) {
  // Runs while the doomed object's OnAsk is still on the call stack. Deleting the object takes its
  // window with it, as the test checks through the saved handle.
  delete doomed;
  doomed = nullptr;
  return 0;
}
BEGIN_MESSAGE_MAP(CKeeper, CWnd)
  ON_MESSAGE(WM_APP + 1, &CKeeper::OnDrop)
  ON_BN_CLICKED(7, &CKeeper::OnClicked)
END_MESSAGE_MAP()

TEST_F(MfcWindows, ObjectDeletedInsideItsOwnHandlerIsNotTouchedAgain) {
  CKeeper keeper;
  ASSERT_TRUE(keeper.CreateEx(0, nullptr, u"k", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
  keeper.doomed = new CDoomed;
  keeper.doomed->keeper = &keeper;
  ASSERT_TRUE(keeper.doomed->Create(nullptr, u"d", WS_VISIBLE, Rect(0, 0, 10, 10), &keeper, 6));
  // The handle is copied because the object can't be asked for it after the message.
  HWND first = keeper.doomed->m_hWnd;
  EXPECT_EQ(SendMessage(first, WM_APP, 0, 0), 3);
  EXPECT_EQ(keeper.doomed, nullptr);
  EXPECT_FALSE(IsWindow(first));

  // Deleted while its reflected notification runs, which it left unhandled: the parent's own handler still runs.
  auto* self = new CDoomed;
  // Not assigned to keeper.doomed: this object frees itself, and a pointer kept there would be
  // left dangling.
  self->keeper = &keeper;
  ASSERT_TRUE(self->Create(nullptr, u"d2", WS_VISIBLE, Rect(0, 0, 10, 10), &keeper, 7));
  HWND second = self->m_hWnd;
  // The child is no button, so the click is made up by hand. Id 7 matches the keeper's map entry,
  // and the handle in lParam leads to the object that gets the reflection first.
  keeper.SendMessage(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), reinterpret_cast<LPARAM>(second));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(keeper.afterClick, 1);
}

// Subclassing and temporary objects.
class CSubclassed : public CWnd {
public:
  // Counts the hook that SubclassDlgItem has to call exactly once.
  int presubclass = 0;
  // Holds messages from WM_APP upwards only, so that the system's own traffic to the edit control
  // does not disturb the comparisons.
  std::vector<UINT> seen;
  void PreSubclassWindow() override { ++presubclass; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_APP) seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MfcWindows, SubclassAttachDetachAndTemporaryObjects) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
  HWND edit = CreateWindowEx(0, WC_EDIT, u"text", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent.m_hWnd,
                             reinterpret_cast<HMENU>(77), nullptr, nullptr);
  // The first lookup makes a temporary object and the second has to return the same one. It is not
  // in the permanent map, which lists just the objects really attached to a window.
  CWnd* temporary = CWnd::FromHandle(edit);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(CWnd::FromHandle(edit), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  {
    // The inner scope ends the object's life before the edit's. UnsubclassWindow has to come
    // first, since the destructor of a CWnd that still holds a handle destroys the window.
    CSubclassed sub;
    ASSERT_TRUE(sub.SubclassDlgItem(77, &parent));
    EXPECT_EQ(sub.presubclass, 1);
    // The temporary object for this handle still exists, so the lookup has to prefer the permanent
    // one.
    EXPECT_EQ(CWnd::FromHandle(edit), &sub);
    ::SendMessage(edit, WM_APP + 3, 0, 0);
    EXPECT_EQ(sub.seen, std::vector<UINT>{WM_APP + 3});
    // Still an edit underneath: its own procedure answers.
    CString text;
    sub.GetWindowText(text);
    EXPECT_EQ(std::u16string(text), u"text");
    EXPECT_FALSE(sub.SubclassWindow(edit));  // once only
    EXPECT_EQ(sub.UnsubclassWindow(), edit);
    ::SendMessage(edit, WM_APP + 4, 0, 0);
    // Still 1: WM_APP + 4 went straight to the edit's own procedure.
    EXPECT_EQ(sub.seen.size(), 1u);
  }
  EXPECT_TRUE(IsWindow(edit));
  CWnd attached;
  // Attach ties the object to the handle without the PreSubclassWindow step. As with subclassing,
  // the object has to let go before it is destroyed or it takes the window along.
  ASSERT_TRUE(attached.Attach(edit));
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &attached);
  EXPECT_TRUE(attached.ModifyStyle(0, ES_READONLY));
  // The return value tells whether the style changed, not whether the bit is set.
  EXPECT_FALSE(attached.ModifyStyle(0, ES_READONLY));  // no change
  EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(attached.Detach(), edit);
  EXPECT_TRUE(IsWindow(edit));  // a detached object leaves the window alone
}

// Runtime classes and dynamic creation.
class CMadeLater : public CWnd {
  DECLARE_DYNCREATE(CMadeLater)
};
IMPLEMENT_DYNCREATE(CMadeLater, CWnd)

TEST_F(MfcWindows, RuntimeClassesCreateObjects) {
  // CreateObject gives a heap object that the caller has to delete. It has no window yet, since
  // only the constructor has run.
  CObject* made = RUNTIME_CLASS(CMadeLater)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CMadeLater");
  EXPECT_EQ(CRuntimeClass::FromName("CMadeLater"), RUNTIME_CLASS(CMadeLater));
  EXPECT_EQ(RUNTIME_CLASS(CDialog)->CreateObject(), nullptr);  // not dynamically creatable
  delete made;
}

}  // namespace

namespace {

// Owner-drawn controls draw and measure themselves; other controls' WM_DRAWITEM stays the parent's.
class COwnList : public CListCtrl {
public:
  // Counts draw calls that reach the control's own object instead of the parent's handler.
  int draws = 0;
  void DrawItem(LPDRAWITEMSTRUCT) override { ++draws; }
  // 21 replaces the 0 that the test puts into the structure, so the value proves that this method
  // was called.
  void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 21; }
};

class CDrawParent : public CWnd {
public:
  // Goes up only for a control that has no object of its own to draw it.
  int draws = 0;

protected:
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++draws; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDrawParent, CWnd)
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST_F(MfcWindows, DrawItemAndMeasureItemReachTheControl) {
  CDrawParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, Rect(0, 0, 200, 200), nullptr, 0));
  COwnList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, Rect(0, 0, 100, 100), &parent, 31));
  CStatic label;
  ASSERT_TRUE(label.Create(u"x", WS_VISIBLE, Rect(0, 0, 10, 10), &parent, 32));
  // The visible list may already have drawn items by now, so the test compares with this count and
  // not with zero.
  int listDraws = list.draws;
  DRAWITEMSTRUCT item{ODT_LISTVIEW, 31, 0, ODA_DRAWENTIRE, 0, list.m_hWnd, nullptr, {0, 0, 1, 1}, 0};
  EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 31, reinterpret_cast<LPARAM>(&item)), TRUE);
  EXPECT_EQ(list.draws, listDraws + 1);
  EXPECT_EQ(parent.draws, 0);
  // The structure is used again for the next control, so handle and id have to change together to
  // describe one window.
  item.hwndItem = label.m_hWnd;
  item.CtlID = 32;
  parent.SendMessage(WM_DRAWITEM, 32, reinterpret_cast<LPARAM>(&item));  // CStatic::DrawItem: the label's own
  EXPECT_EQ(parent.draws, 0);
  HWND plain = CreateWindowEx(0, WC_BUTTON, u"b", WS_CHILD | BS_OWNERDRAW, 0, 0, 5, 5, parent.m_hWnd,
                              reinterpret_cast<HMENU>(33), nullptr, nullptr);
  item.hwndItem = plain;
  item.CtlID = 33;
  parent.SendMessage(WM_DRAWITEM, 33, reinterpret_cast<LPARAM>(&item));  // no object: the parent's handler
  EXPECT_EQ(parent.draws, 1);
  // Unlike DRAWITEMSTRUCT, this structure carries no window handle, so the list has to be found by
  // its id, 31.
  MEASUREITEMSTRUCT measure{ODT_LISTVIEW, 31, 0, 0, 0, 0};
  parent.SendMessage(WM_MEASUREITEM, 31, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 21u);
}

// Presses and double taps as the class library's windows receive them.
std::vector<UINT> g_presses;

// Records which of the two messages arrives. The same class serves with and without CS_DBLCLKS, so
// a difference in the record comes from the window class and not from the map.
class CPressWindow : public CWnd {
protected:
  afx_msg void OnLButtonDown(UINT, CPoint) { g_presses.push_back(WM_LBUTTONDOWN); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { g_presses.push_back(WM_LBUTTONDBLCLK); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPressWindow, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

class CPressFrame : public CFrameWnd {
protected:
  afx_msg void OnLButtonDown(UINT, CPoint) { g_presses.push_back(WM_LBUTTONDOWN); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { g_presses.push_back(WM_LBUTTONDBLCLK); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPressFrame, CFrameWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

// Two quick taps at one point: a double tap only for a class registered with CS_DBLCLKS.
TEST_F(MfcWindows, QuickSecondTapIsADoubleTapOnlyWhereTheClassAsksForIt) {
  ScreenDriver driver(240, 320, 96);
  struct Case {
    const char* name;
    // Hands over a heap object. The loop deletes the plain windows, while the frame frees itself.
    std::function<CWnd*()> make;
    std::vector<UINT> expected;
  };
  const std::vector<Case> cases = {
      {"default window class",
       [] {
         auto* w = new CPressWindow;
         w->CreateEx(0, nullptr, u"w", WS_POPUP | WS_VISIBLE, Rect(0, 100, 100, 200), nullptr, 0);
         return w;
       },
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"frame",
       [] {
         auto* f = new CPressFrame;
         f->Create(nullptr, u"f", WS_POPUP | WS_VISIBLE, Rect(0, 100, 100, 200));
         return f;
       },
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"class asking for double taps",
       [] {
         auto* w = new CPressWindow;
         w->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), u"d", WS_POPUP | WS_VISIBLE, Rect(0, 100, 100, 200),
                     nullptr, 0);
         return w;
       },
       {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_presses.clear();
    CWnd* window = c.make();
    ASSERT_NE(window->m_hWnd, nullptr);
    // A point inside each case's window: for the plain popup at (0, 100), client (4, 4) becomes
    // screen (4, 104).
    CPoint p(4, 4);
    window->ClientToScreen(&p);
    // Advancing the clock by 100 ms after each tap puts the second press 100 ms after the first,
    // at the same point, which is close enough for a double tap.
    for (int tap = 0; tap < 2; ++tap) {
      user::InjectPen(user::Pen::Down, p.x, p.y);
      user::InjectPen(user::Pen::Up, p.x, p.y);
      PlatformClock::Advance(100);
    }
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(g_presses, c.expected);
    // Must be found out before DestroyWindow, because a frame object no longer exists afterwards
    // and a cast would read freed memory.
    bool frame = dynamic_cast<CFrameWnd*>(window) != nullptr;
    window->DestroyWindow();
    if (!frame) delete window;  // a frame deletes itself
    // The cases tap the same spot. The last press lies 100 ms back already, so the next case's
    // first press comes 1100 ms after it and can't pair up with it.
    PlatformClock::Advance(1000);
  }
}

}  // namespace
