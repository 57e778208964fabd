/*
 * Shows the categories as rows of a full-screen menu and stores the chosen one as the main view's
 * filter. BuildCategoryItems makes the menu and the map from row id to category together, and
 * OnCategoryItem looks the pressed id up in that map. WindowProc offers each message to the pen
 * handler first once the menu exists. The dialog's result code does not carry the choice:
 * RunCategoryPicker compares the view's filter before and after, and also checks whether the
 * editor was opened.
 */
#include "CCategoryMenuDlg.h"

#include <climits>

#include "CCategoryEditDlg.h"
#include "CChannelListDlg.h"
#include "CChildView.h"
#include "COPMLXML.h"
#include "CTVTFullScreenMenu.h"
#include "CategoryNames.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "TouchMenuKeys.h"
#include "TouchMenuPaint.h"
#include "TouchMenuPen.h"
#include "TouchToolBar.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

bool Large() { return ScreenDpi(LOGPIXELSY) == 192; }

// Tool-bar press of the picker.
TouchMenuPen g_pen;

}  // namespace

BEGIN_MESSAGE_MAP(CCategoryMenuDlg, CXTHtmlDialog)
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_COMMAND(IDOK, &CCategoryMenuDlg::OnAddDelete)
  ON_COMMAND(IDCANCEL, &CCategoryMenuDlg::OnCancelCommand)
END_MESSAGE_MAP()

CCategoryMenuDlg::CCategoryMenuDlg(CWnd* parent) : CXTHtmlDialog(IDD_CATEGORY_MENU, parent, 0) {
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

// OnDestroy normally has deleted the tool bar and nulled its pointer, so the second delete then
// does nothing; the menu lives until here.
CCategoryMenuDlg::~CCategoryMenuDlg() {
  delete m_pMenu;
  delete m_pToolBar;
}

// Height of the tool bar: 40 at 96 dpi, 80 at 192. It is 0 in the soft-key layout, so that
// client.bottom - Bar() is right in both.
int CCategoryMenuDlg::Bar() const { return g_bTouchEdition ? 40 * ScreenDpi(LOGPIXELSY) / 96 : 0; }

BOOL CCategoryMenuDlg::OnInitDialog() {
  CXTHtmlDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  if (g_bTouchEdition) {
    FillScreenBelowTop(m_hWnd);
  } else {
    HWND bar = NewSoftKeyBar(m_hWnd, 347);
    if (!bar) return -1;
    TranslateSoftKeys(bar, {{IDOK, u"Add/Delete"}, {IDCANCEL, u"Cancel"}});
  }
  BuildCategoryItems();
  if (g_bTouchEdition) {
    HINSTANCE instance = AfxGetResourceHandle();
    m_pToolBar = new TouchToolBar();
    m_pToolBar->EnsureImage(instance, Large() ? 350 : 349);
    m_pToolBar->SetButton(0, instance, Large() ? 283 : 262, 3);
    m_pToolBar->SetButton(4, instance, Large() ? 282 : 261, 1);
  }
  return TRUE;
}

// Starts over on each call, as the ids depend on positions in the screen's list, which the editor
// can change. A category's id is 101 plus its position, skipped entries counted. With News, Google
// Reader, Google Reader - Tech and Others, the rows are All Categories (2), News (101), Google
// Reader (102), Tech (103) and Others (104).
void CCategoryMenuDlg::BuildCategoryItems() {
  InitDpiScale();
  delete m_pMenu;
  m_rowCategories.clear();
  m_pMenu = new CTVTFullScreenMenu(true, !g_bTouchEdition);
  RECT client;
  GetClientRect(&client);
  HINSTANCE instance = AfxGetResourceHandle();
  // Masked to 31 bits to give a non-negative int; OnCategoryItem ignores the value.
  int userValue = static_cast<int>(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF);
  m_pMenu->Create(userValue, m_hWnd, 0, 0, client.right, client.bottom - Bar(), &CCategoryMenuDlg::OnCategoryItem);
  CChildView* view = MainView();
  CChannelListDlg* screen = view ? view->m_pChannelList : nullptr;
  CString all = Translate(u"All Categories");
  CString filter = view ? view->GetCategoryFilter() : CString(u"N/A");
  // "N/A" means no filter. Turned into the first row's text, it lets the comparison in add check
  // that row.
  if (filter == u"N/A") filter = all;
  int check = g_bTouchEdition ? (Large() ? 301 : 265) : 378;
  auto add = [&](const CString& text, int id, const CString& category) {
    m_pMenu->AddItem(text, instance, category == filter ? check : -1, -1, id);
    m_rowCategories[id] = category;
  };
  add(all, 2, all);
  if (screen) {
    CString others = Translate(u"Others");
    int othersId = 0;
    int index = 0;
    for (POSITION pos = screen->m_categories.GetHeadPosition(); pos; ++index) {
      CString entry = screen->m_categories.GetNext(pos);
      int id = 101 + index;
      if (entry == others) {
        // Held back so that it comes last wherever it stands in the list; 0 can mean "none"
        // because real ids start at 101.
        othersId = id;
        continue;
      }
      // Label categories get their rows below, directly under Google Reader and in the order of
      // m_labels.
      if (IsLabelCategory(entry)) continue;
      add(entry, id, entry);
      if (entry != u"Google Reader") continue;
      for (POSITION label = screen->m_labels.GetHeadPosition(); label;) {
        CString name = screen->m_labels.GetNext(label);
        CString category = CString(u"Google Reader - ") + name;
        int at = 0;
        // Finds the label's own position, so that its id follows the same rule as the others; a
        // label without a category entry gets no row.
        for (POSITION find = screen->m_categories.GetHeadPosition(); find; ++at)
          if (screen->m_categories.GetNext(find) == category) {
            add(CString(u"-  ") + name, 101 + at, category);
            break;
          }
      }
    }
    if (othersId) add(others, othersId, others);
  }
  m_pMenu->Refresh(0);
}

void CCategoryMenuDlg::OnCategoryItem(HWND owner, int, int id, CTouchMenuItem*) {
  if (id != 2 && id <= 99) return;
  CCategoryMenuDlg* dialog = dynamic_cast<CCategoryMenuDlg*>(CWnd::FromHandlePermanent(owner));
  if (!dialog) return;
  auto found = dialog->m_rowCategories.find(id);
  if (found == dialog->m_rowCategories.end()) return;
  // Copied out of the map before the dialog goes. The WM_CLOSE below is posted, not sent, so the
  // dialog closes only after this callback has returned to the menu.
  CString choice = id == 2 ? CString(u"N/A") : found->second;
  ::PostMessage(owner, WM_CLOSE, 0, 0);
  if (CChildView* view = MainView()) view->SetDefaultCategory(choice);
}

void CCategoryMenuDlg::OnAddDelete() {
  CChannelListDlg* screen = ChannelListScreen();
  CCategoryEditDlg editor(0, screen ? screen->m_pStore : nullptr, nullptr);
  if (screen) {
    CString others = Translate(u"Others");
    bool hasOthers = false;
    for (POSITION pos = screen->m_categories.GetHeadPosition(); pos;) {
      CString entry = screen->m_categories.GetNext(pos);
      // Moved to the end, as in the picker; label categories are not offered for editing, but
      // Google Reader itself is.
      if (entry == others) hasOthers = true;
      else if (!IsLabelCategory(entry)) editor.AddCategory(entry);
    }
    if (hasOthers) editor.AddCategory(others);
  }
  editor.DoModal();
  // The window may have gone while the editor was open; then there is no menu to rebuild.
  if (!m_hWnd) return;
  // Set however the editor was closed, since its changes take effect at once and Cancel does not
  // undo them.
  m_bCategoriesEdited = 1;
  BuildCategoryItems();
  Invalidate();
}

LRESULT CCategoryMenuDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pMenu) {
    RECT client;
    GetClientRect(&client);
    // Pen and timers reach the list in both layouts; the bar and its band exist in the touch layout only.
    int bandTop = m_pToolBar ? client.bottom - Bar() : INT_MAX;
    LRESULT result = 0;
    int command = -1;
    if (g_pen.Route(m_pMenu, m_pToolBar, m_hWnd, message, wParam, lParam, bandTop, client.bottom - Bar(), Bar(),
                    &result, &command)) {
      // Command 1 closes the picker and leaves the filter as it is.
      if (command == 1)
        EndDialog(IDOK);
      else if (command == 3)
        OnAddDelete();
      return result;
    }
  }
  return CXTHtmlDialog::WindowProc(message, wParam, lParam);
}

BOOL CCategoryMenuDlg::PreTranslateMessage(MSG* message) {
  // The menu sees keys before the dialog's own keyboard handling can use them up.
  if (HandleTouchMenuKey(m_pMenu, m_hWnd, message)) return TRUE;
  return CXTHtmlDialog::PreTranslateMessage(message);
}

void CCategoryMenuDlg::OnPaint() {
  RECT client;
  GetClientRect(&client);
  PaintTouchMenu(m_hWnd, m_crHighlight, {m_pMenu}, {m_pToolBar}, m_pMenu, m_pToolBar, client.bottom - Bar(),
                 client.bottom - Bar(), Bar());
}

// Claims the background is erased, so that Windows does not fill it before OnPaint draws.
BOOL CCategoryMenuDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCategoryMenuDlg::OnSize(UINT type, int cx, int cy) {
  CXTHtmlDialog::OnSize(type, cx, cy);
  if (m_pMenu) {
    RECT client;
    GetClientRect(&client);
    m_pMenu->Resize(client.right - client.left, client.bottom - Bar() - client.top);
  }
}

void CCategoryMenuDlg::OnDestroy() {
  CDialog::OnDestroy();
  delete m_pToolBar;
  // Messages still reach WindowProc after WM_DESTROY, and the destructor deletes this pointer
  // again; both need it null.
  m_pToolBar = nullptr;
}

int RunCategoryPicker(CChannelListDlg* screen) {
  CChildView* view = MainView();
  CString before = view ? view->GetCategoryFilter() : CString();
  CCategoryMenuDlg picker(screen);
  picker.DoModal();
  // Fetched again because the modal loop may have outlived the view. Going from "N/A" to "News"
  // gives nonzero; choosing the current filter again gives 0 unless the editor was opened.
  view = MainView();
  return picker.m_bCategoriesEdited || (view && view->GetCategoryFilter() != before);
}
