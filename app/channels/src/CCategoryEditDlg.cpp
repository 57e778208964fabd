/*
 * Fills a list from the names given to AddCategory and turns a finished in-place edit into a
 * change of the channel store. New and Rename open the same edit; m_bRename and m_strOldName carry
 * the difference to EditDone, which runs when WM_EDIT_DONE reaches the dialog. For an edit the
 * store is asked first, and the channel list screen's own names follow only when it accepts, so
 * the two stay in step. OK closes through a timer, which reads the selected row into m_strCategory
 * before the dialog ends.
 */
#include "CCategoryEditDlg.h"

#include "CChannelListDlg.h"
#include "CMainFrame.h"
#include "COPMLXML.h"
#include "CategoryNames.h"
#include "ChannelFiles.h"
#include "MessageBox.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

// Scales a length given for 96 dpi to the screen, rounding down: SX(4) is 4 at 96 dpi, 5 at 131
// and 8 at 192.
int SX(int n) { return ScreenDpi(LOGPIXELSX) * n / 96; }
int SY(int n) { return ScreenDpi(LOGPIXELSY) * n / 96; }

}  // namespace

IMPLEMENT_DYNAMIC(CCategoryEditDlg, CDialog)

BEGIN_MESSAGE_MAP(CCategoryEditDlg, CDialog)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_BN_CLICKED(1011, &CCategoryEditDlg::OnNew)
  ON_COMMAND(ID_CATEGORY_NEW, &CCategoryEditDlg::OnNew)
  ON_BN_CLICKED(1013, &CCategoryEditDlg::OnRename)
  ON_COMMAND(ID_CATEGORY_RENAME, &CCategoryEditDlg::OnRename)
  ON_BN_CLICKED(1012, &CCategoryEditDlg::OnDelete)
  ON_COMMAND(ID_CATEGORY_DELETE, &CCategoryEditDlg::OnDelete)
  ON_COMMAND(IDOK, &CCategoryEditDlg::OnOkButton)
  ON_NOTIFY(NM_CLICK, 1010, &CCategoryEditDlg::OnListClick)
  ON_UPDATE_COMMAND_UI(ID_CATEGORY_RENAME, &CCategoryEditDlg::OnUpdateNeedsSelection)
  ON_UPDATE_COMMAND_UI(ID_CATEGORY_DELETE, &CCategoryEditDlg::OnUpdateNeedsSelection)
END_MESSAGE_MAP()

CCategoryEditDlg::CCategoryEditDlg(int mode, COPMLXML* store, CWnd* parent)
    : CDialog(IDD_CATEGORY_EDIT, parent), m_nMode(mode), m_pStore(store) {}

CCategoryEditDlg::~CCategoryEditDlg() = default;

// Keys count up from 0 and the map is walked by key, so the rows keep the order of the calls; a
// name given twice makes two rows.
void CCategoryEditDlg::AddCategory(const CString& name) { m_categories[m_nNextId++] = name; }

void CCategoryEditDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1006, m_stcTitle);
  DDX_Control(dx, 1010, m_list);
  DDX_Control(dx, 1011, m_btnNew);
  DDX_Control(dx, 1013, m_btnRename);
  DDX_Control(dx, 1012, m_btnDelete);
  DDX_Control(dx, IDOK, m_btnOk);
  DDX_Control(dx, IDCANCEL, m_btnCancel);
  DDX_Control(dx, 1025, m_stcChoose);
}

BOOL CCategoryEditDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; everything below that
  // touches a control needs it done.
  CDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  // The soft-key layout takes its commands from a menu bar, the touch layout from buttons; both
  // lead to the same handlers.
  if (!g_bTouchEdition) {
    m_hMenuBar = NewSoftKeyBar(m_hWnd, m_nMode ? IDR_CATEGORY_CHANGE_MENU : IDR_CATEGORY_EDIT_MENU);
    if (!m_hMenuBar) return -1;
    if (m_nMode)
      TranslateSoftKeys(m_hMenuBar, {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}});
    else
      TranslateSoftKeys(m_hMenuBar, {{ID_MENU, u"Menu"}, {IDCANCEL, u"Cancel"}});
  }
  m_btnOk.SetWindowText(Translate(u"OK"));
  m_btnCancel.SetWindowText(Translate(u"Cancel"));
  m_btnNew.SetWindowText(Translate(u"New"));
  m_btnRename.SetWindowText(Translate(u"Rename"));
  m_btnDelete.SetWindowText(Translate(u"Delete"));
  m_stcTitle.SetWindowText(Translate(u"Add/Delete Categories"));
  m_stcChoose.SetWindowText(Translate(u"Choose the new category for this channel:"));
  bool change = m_nMode == 1;
  int okShow = g_bTouchEdition && change ? SW_SHOW : SW_HIDE;
  int editShow = g_bTouchEdition && !change ? SW_SHOW : SW_HIDE;
  m_btnOk.ShowWindow(okShow);
  m_btnCancel.ShowWindow(okShow);
  m_btnNew.ShowWindow(editShow);
  m_btnRename.ShowWindow(editShow);
  m_btnDelete.ShowWindow(editShow);

  bool large = ScreenDpi(LOGPIXELSY) == 192;
  // The first argument is a bitmap resource, the second the width of one image: 32 pixels at 192
  // dpi, else 16. White is the transparent colour.
  m_imageList.Create(large ? 182 : 163, large ? 32 : 16, 1, RGB(255, 255, 255));
  m_list.SetImageList(&m_imageList, LVSIL_SMALL);
  m_list.SetTwoLineMode(0);
  m_list.m_bGradient = 0;
  m_list.InsertColumn(0, u"");
  for (const auto& entry : m_categories) {
    int row = m_list.InsertItem(m_list.GetItemCount(), entry.second, 0);
    m_list.SetItemData(row, static_cast<DWORD_PTR>(entry.first));
  }
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Under the list in the soft-key layout.
  m_stcChoose.ShowWindow(change && g_bTouchEdition ? SW_SHOW : SW_HIDE);
  int row = SelectedRow();
  // The first row is the choice until the user picks another; without rows SelectedRow gives -1
  // and m_strCategory stays empty.
  if (row >= 0) m_strCategory = m_list.GetItemText(row, 0);
  Layout();
  return TRUE;
}

void CCategoryEditDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  Layout();
}

void CCategoryEditDlg::Layout() {
  // WM_SIZE can arrive while the dialog is being created, before the list is attached.
  if (!m_hWnd || !m_list.m_hWnd) return;
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  CRect client;
  GetClientRect(&client);
  int W = client.Width(), H = client.Height();
  // Three buttons with four gaps: at 96 dpi and W = 240, s is 4 and bw is 224 / 3 = 74, so the
  // buttons start at 4, 82 and 160.
  int s = SX(4), bw = (W - 4 * s) / 3;
  bool change = m_nMode == 1;
  m_stcTitle.SetWindowText(Translate(change ? u"Change Category" : u"Add/Delete Categories"));
  m_stcTitle.MoveWindow(-2, -2, W + 4, SY(28));
  if (!change) {
    m_btnNew.MoveWindow(s, SY(30), bw, SY(24));
    m_btnRename.MoveWindow(bw + 2 * s, SY(4) + SY(28) - 2, bw, SY(24));
    m_btnDelete.MoveWindow(2 * bw + 3 * s, SY(30), bw, SY(24));
    // Pushes the list's border out of view: at 96 dpi the top is 58 and the height H - 56, so the
    // bottom lies at H + 2.
    if (g_bTouchEdition) m_list.MoveWindow(-2, SY(60) - 2, W + 4, H - SY(60) + 4);
    else m_list.MoveWindow(-2, SY(28) - 4, W + 4, H - SY(28) + 6);
  } else {
    CRect label;
    m_stcChoose.GetWindowRect(&label);
    int lh = label.Height();
    m_stcChoose.MoveWindow(s, SY(32), label.Width(), lh);
    // At 96 dpi this list ends at H - 32, 4 pixels above the buttons at H - 28.
    if (g_bTouchEdition) m_list.MoveWindow(s, SY(32) + lh, W - 2 * s, H - SY(68) - lh + 4);
    else m_list.MoveWindow(-2, SY(28) - 4, W + 4, H - SY(28) + 6);
    m_btnOk.MoveWindow(W / 2 - SX(12) - bw, H - SY(28), bw, SY(24));
    m_btnCancel.MoveWindow(W / 2 + SX(12), H - SY(28), bw, SY(24));
  }
  CRect list;
  m_list.GetWindowRect(&list);
  // Leaves room for the vertical scroll bar, so that its appearance does not call for a horizontal
  // one.
  m_list.SetColumnWidth(0, list.Width() - GetSystemMetrics(SM_CXVSCROLL) - 2);
}

int CCategoryEditDlg::SelectedRow() const {
  if (!m_list.m_hWnd) return -1;
  return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CCategoryEditDlg::OnNew() {
  m_list.InsertItem(0, Translate(u"New Category"), 0);
  // A new row has no key in m_categories, hence -1.
  m_list.SetItemData(0, static_cast<DWORD_PTR>(-1));
  // SelectedRow returns the first selected row and OnRename edits that one, so the other
  // selections are cleared before row 0 is selected.
  for (int i = SelectedRow(); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) m_list.SetItemState(i, 0, LVIS_SELECTED);
  m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  OnRename();
  // Must follow OnRename, which sets the flag: with 0, EditDone adds the text as a new category
  // instead of renaming one.
  m_bRename = 0;
}

void CCategoryEditDlg::OnRename() {
  int row = SelectedRow();
  if (row < 0) return;
  m_list.SetFocus();
  SipShowIM(SIPF_ON);
  m_list.BeginEditItem(row);
  m_bRename = 1;
  // Read while the row still shows the name the store knows; RenameOutline finds the category by
  // it.
  m_strOldName = m_list.GetItemText(row, 0);
}

void CCategoryEditDlg::ShowError(const WCHAR* text) {
  ::MessageBox(m_hWnd, Translate(text), Translate(u"Error"), MB_OK | MB_ICONERROR);
}

void CCategoryEditDlg::EditDone() {
  SipShowIM(SIPF_OFF);
  int row = SelectedRow();
  bool rename = m_bRename != 0;
  CString oldName = m_strOldName;
  // Reset before the early returns below, so that an edit given up there leaves no rename pending.
  m_bRename = 0;
  m_strOldName.Empty();
  if (row < 0) return;
  CString text = m_list.GetItemText(row, 0);
  text.Trim();
  // A blank name falls back to the default, in a rename too: "Sport" edited to spaces becomes "New
  // Category" in the store.
  if (text.IsEmpty()) text = Translate(u"New Category");
  m_list.SetItemText(row, 0, text);
  if (!m_pStore) return;
  CChannelListDlg* screen = ChannelListScreen();
  if (IsReservedCategoryName(text)) {
    ShowError(u"This name cannot be given to a category.");
    // A refused rename gets its old text back; a refused new row has none and is removed.
    if (rename) m_list.SetItemText(row, 0, oldName);
    else m_list.DeleteItem(row);
    return;
  }
  if (rename) {
    int result = m_pStore->RenameOutline(oldName, text);
    if (result == COPMLXML::kRenamed) {
      if (screen) ReplaceCategoryName(screen->m_categories, oldName, text);
    } else if (result == COPMLXML::kRenameNameTaken || result == COPMLXML::kRenameFailed) {
      ShowError(result == COPMLXML::kRenameNameTaken ? u"A category of this name exists already."
                                                     : u"The category could not be saved.");
      m_list.SetItemText(row, 0, oldName);
    }
    return;
  }
  int result = m_pStore->AddCategory(text);
  if (result == COPMLXML::kCategoryFailed) {
    ShowError(u"The category could not be saved.");
    m_list.DeleteItem(row);
    return;
  }
  if (result == COPMLXML::kCategoryExisted) {
    // The category is there already: the new row goes when another row shows it.
    for (int i = 0; i < m_list.GetItemCount(); ++i)
      if (i != row && m_list.GetItemText(i, 0).CompareNoCase(text) == 0) {
        m_list.DeleteItem(row);
        // Selects the row that already shows the name. Deleting moves later rows up: with the new
        // row at 0 and its twin at 3, the twin is now at 2.
        m_list.SetItemState(i < row ? i : i - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
      }
  }
  // Also reached when the store had the category but no other row showed it; the check keeps the
  // screen's list free of a second entry.
  if (screen && !HasCategoryName(screen->m_categories, text, true)) screen->m_categories.AddTail(text);
}

LRESULT CCategoryEditDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message map has no entry for WM_EDIT_DONE, so it falls through to here.
  if (message == WM_EDIT_DONE) EditDone();
  return CDialog::DefWindowProc(message, wParam, lParam);
}

void CCategoryEditDlg::OnDelete() {
  int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
  if (row < 0) return;
  CString name = m_list.GetItemText(row, 0);
  CChildView* view = MainView();
  // Refused while an update runs: its workers write the channels' files.
  if (view && view->m_bDownloading) {
    ShowError(u"The data cannot be deleted while channels are updated.");
    return;
  }
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete this category?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES || !m_hWnd) return;
  // The question box runs its own message loop, so an update may have started since the first
  // check; the view is fetched anew for the same reason.
  view = MainView();
  if (view && view->m_bDownloading) {
    ShowError(u"The data cannot be deleted while channels are updated.");
    return;
  }
  // The row may have moved while the box was open.
  row = -1;
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetItemText(i, 0) == name) row = i;
  if (row < 0) return;
  name.Trim();
  CChannelListDlg* screen = ChannelListScreen();
  // Without a screen there is nothing to compare with and the name counts as known. A name the
  // screen lacks, in this exact case, loses only its row.
  bool known = !screen || HasCategoryName(screen->m_categories, name, false);
  if (m_pStore && known) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The store gets DeleteChannelFiles as a callback for the channels' files. If it reports
    // failure, the row and the screen's name both stay.
    int deleted = m_pStore->DeleteOutline(name, &DeleteChannelFiles);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (!deleted) {
      ShowError(u"The category could not be deleted.");
      return;
    }
  }
  m_list.DeleteItem(row);
  if (screen) RemoveCategoryName(screen->m_categories, name);
}

void CCategoryEditDlg::OnOkButton() {
  // Tells the list to finish an open edit. Closing waits half a second, so that messages arriving
  // meanwhile are handled before OnTimer reads the row's text.
  m_list.SendMessage(WM_EDIT_DONE, 1, 0);
  SetTimer(1, 500);
}

void CCategoryEditDlg::OnTimer(UINT_PTR id) {
  if (id != 1) {
    Default();
    return;
  }
  // A window timer repeats until it is killed; this one must close the dialog once.
  KillTimer(1);
  int row = SelectedRow();
  if (row >= 0) m_strCategory = m_list.GetItemText(row, 0);
  CDialog::OnOK();
}

void CCategoryEditDlg::OnListClick(NMHDR*, LRESULT* result) {
  int row = SelectedRow();
  // A click that leaves no row selected keeps the previous choice.
  if (row >= 0) m_strCategory = m_list.GetItemText(row, 0);
  *result = 0;
}

void CCategoryEditDlg::OnUpdateNeedsSelection(CCmdUI* cmd) { cmd->Enable(SelectedRow() >= 0); }
