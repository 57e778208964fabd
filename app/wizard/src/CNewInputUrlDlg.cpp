/*
 * Collects the values for a new channel (mode 1) or for the reader account (mode 4); mode 5 passes
 * its rows and commands to the search methods. The values live in m_strUrl, m_strTitle and
 * m_strLabel, and BuildMenu recreates the menu from them after a change. With soft keys,
 * PlaceEditBox lays one edit box over the selected row and TakeEditBox reads it back before Up or
 * Down moves the selection; the touch edition opens CEditorDlg instead. Account values are written
 * to the settings as they change, while Save hands a channel to m_pStore and then closes the page
 * and the wizard.
 */
#include "CNewInputUrlDlg.h"

#include <aygshell.h>

#include "AppFolder.h"
#include "CDownloadDlg.h"
#include "CEditorDlg.h"
#include "COPMLXML.h"
#include "CRSSXML.h"
#include "CTVTFullScreenMenu.h"
#include "CTouchMenuItem.h"
#include "MessageBox.h"
#include "PellumPassword.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "SettingsCatalogue.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

const int kTimerFocus = 1;

// White space alone counts as blank here, unlike with IsEmpty. The optional rows, the left soft
// key and Save all rely on this test.
bool IsBlank(const CString& value) {
  CString trimmed = value;
  trimmed.Trim();
  return trimmed.IsEmpty();
}

CString Trimmed(const CString& value) {
  CString trimmed = value;
  trimmed.Trim();
  return trimmed;
}

CWinApp* App() { return AfxGetApp(); }

// Text and icons of one menu row. The placeholders are null where BuildMenu supplies a fixed text.
struct RowLook {
  int command;
  const WCHAR* touchPlaceholder;
  const WCHAR* keysPlaceholder;
  int icon96, icon192, iconSoftKeys;
};
// BuildMenu picks entries by position, 0 to 3, so the order has to stay as it is in both tables.
// The third row is a command in this table but an editable value in kAccountRows.
const RowLook kAddressRows[] = {
    {kInputRowFirst, u"[ Tap for editing url... ]", u"[ url ]", 396, 394, 395},
    {kInputRowSecond, u"[ Tap for editing title... ]", u"[ title ]", 393, 391, 392},
    {kInputRowThird, nullptr, nullptr, 390, 388, 389},
    {kInputRowAction, nullptr, nullptr, 244, 300, 367},
};
const RowLook kAccountRows[] = {
    {kInputRowFirst, u"[ Tap for editing username... ]", u"[ username ]", 311, 312, 363},
    {kInputRowSecond, u"[ Tap for editing password... ]", u"[ password ]", 313, 314, 364},
    {kInputRowThird, u"[ Tap for editing supported folders... ]", u"[ supported folders ]", 381, 383, 382},
    {kInputRowAction, nullptr, nullptr, 310, 309, 357},
};

// The placeholder is for display only and never gets into the value: edits start from the member
// strings, not from the row's text.
CString ValueOrPlaceholder(const CString& value, const RowLook& row) {
  if (!value.IsEmpty()) return value;
  return Translate(g_bTouchEdition ? row.touchPlaceholder : row.keysPlaceholder);
}

int Icon(const RowLook& row) { return g_bTouchEdition ? PickImage(row.icon96, row.icon192) : row.iconSoftKeys; }

}  // namespace

ToolBarPress CNewInputUrlDlg::s_press;

BEGIN_MESSAGE_MAP(CNewInputUrlDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_ACTIVATE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CNewInputUrlDlg::CNewInputUrlDlg(COPMLXML* store, int mode, CWnd* parent)
    : CDialog(IDD_NEW_INPUT_URL, parent), m_nMode(mode), m_pStore(store) {
  InitDpiScale();
  m_hFont = CreateWizardFont(false);
  m_hBoldFont = CreateWizardFont(true);
  // In mode 4 the channel fields are reused: m_strUrl holds the user name and m_strTitle the
  // password.
  if (mode == 4 && App()) {
    m_strUrl = App()->GetProfileString(kSectionPellum, kPellumUsername, u"");
    m_strTitle = ReadPellumPassword();
    m_strLabel = App()->GetProfileString(kSectionPellum, kPellumLabel, u"");
    m_bSync = App()->GetProfileInt(kSectionPellum, kPellumSync, 0);
  }
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

// The fonts, menu and tool bar belong to the page. m_pStore is only borrowed and is not deleted
// here.
CNewInputUrlDlg::~CNewInputUrlDlg() {
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
  delete m_pMenu;
  delete m_pToolBar;
}

void CNewInputUrlDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_INPUT_EDIT, m_Edit);
}

CString CNewInputUrlDlg::PageTitle() const {
  if (m_nMode == 4) return Translate(u"Google reader account setting");
  if (m_nMode == 5) return SearchPageTitle();
  return Translate(u"Enter channel properties");
}

BOOL CNewInputUrlDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND wizard = ::GetParent(m_hWnd);
  if (g_bTouchEdition) {
    for (HWND window : {m_hWnd, wizard})
      if (window) HideInputButtonAndMenuBar(window);
  } else {
    m_hMenuBar = wizard ? CreateWizardSoftKeys(wizard) : nullptr;
    // Without the soft keys no menu is built, so later handlers must allow for a null m_pMenu.
    if (!m_hMenuBar) return TRUE;
    if (m_nMode == 1 || m_nMode == 4) {
      SetSoftKeyText(m_hMenuBar, IDOK, Translate(u"Add Channel"));
      if (m_nMode == 1) {
        TBBUTTONINFO state{};
        state.cbSize = sizeof state;
        state.dwMask = TBIF_STATE;
        // A state without TBSTATE_ENABLED greys the key. Mode 1 starts with both values empty;
        // UpdateLeftSoftKey enables it later.
        state.fsState = 0;
        ::SendMessage(m_hMenuBar, TB_SETBUTTONINFO, IDOK, reinterpret_cast<LPARAM>(&state));
      }
    } else {
      SetSoftKeyText(m_hMenuBar, IDOK, Translate(u"OK"));
    }
    // The keys are addressed by command id here, so the labels have to be set before TB_SETCMDID
    // replaces the ids.
    SetSoftKeyText(m_hMenuBar, IDCANCEL, Translate(u"Cancel"));
    ::SendMessage(m_hMenuBar, TB_SETCMDID, 1, ID_WIZARD_BACK_TO_FIRST);
    // TB_SETCMDID takes a position, not an id. Only mode 4 changes the first key; in mode 1 it
    // remains IDOK, which UpdateLeftSoftKey needs to find it.
    if (m_nMode == 4) ::SendMessage(m_hMenuBar, TB_SETCMDID, 0, ID_WIZARD_FINISH);
    ::InvalidateRect(m_hMenuBar, nullptr, TRUE);
  }
  // Has to run before PlaceEditBox, which takes its position and text from the selected row.
  BuildMenu(1);
  if (g_bTouchEdition) {
    m_pToolBar = CreateWizardToolBar(2);
    m_pToolBar->SetButton(0, AfxGetResourceHandle(), PickImage(265, 301), 1);
    // The touch edition edits in a separate dialog, so the box over the row stays hidden.
    m_Edit.ShowWindow(SW_HIDE);
    return TRUE;
  }
  PlaceEditBox();
  // Returning TRUE lets the dialog manager set the focus after this method; the timer gives it
  // back to the edit box.
  SetTimer(kTimerFocus, 100);
  return TRUE;
}

// Replaces the whole menu, because the set of rows depends on which values are filled in. Item
// pointers taken before the call are invalid afterwards, and the selection has to be set again if
// a certain row should keep it.
void CNewInputUrlDlg::BuildMenu(int selectFirst) {
  // Paint uses m_pMenu, so this drawing has to come before the old menu is deleted.
  HDC dc = ::GetDC(m_hWnd);
  Paint(dc);
  ::ReleaseDC(m_hWnd, dc);
  delete m_pMenu;
  m_pMenu = new CTVTFullScreenMenu(false, selectFirst != 0);
  const RowLook* looks = m_nMode == 4 ? kAccountRows : kAddressRows;
  struct Row {
    const RowLook* look;
    CString text;
  };
  std::vector<Row> rows;
  bool first = !IsBlank(m_strUrl), second = !IsBlank(m_strTitle);
  if (m_nMode == 1) {
    rows.push_back({&looks[0], ValueOrPlaceholder(m_strUrl, looks[0])});
    rows.push_back({&looks[1], ValueOrPlaceholder(m_strTitle, looks[1])});
    // With only an address, mode 1 shows three rows: address, title and download. Once both values
    // are filled in, the touch edition adds Save as a fourth; with soft keys the left key does
    // that job.
    if (first || second) rows.push_back({&looks[2], Translate(u"Download Channel Title")});
    if (first && second && g_bTouchEdition) rows.push_back({&looks[3], Translate(u"Save")});
  } else if (m_nMode == 4) {
    rows.push_back({&looks[0], ValueOrPlaceholder(m_strUrl, looks[0])});
    CString stars;
    // One star for each character, so a six-letter password shows as six stars. An empty one
    // leaves stars empty and gets the placeholder.
    for (int i = 0; i < m_strTitle.GetLength(); ++i) stars += u"*";
    rows.push_back({&looks[1], ValueOrPlaceholder(stars, looks[1])});
    rows.push_back({&looks[2], ValueOrPlaceholder(m_strLabel, looks[2])});
    if (first && second) rows.push_back({&looks[3], Translate(u"Synchronize with Google Reader")});
  }
  UpdateLeftSoftKey();
  RECT client;
  GetClientRect(&client);
  m_pMenu->Create(WizardMenuUserValue(), m_hWnd, 0, WizardMenuTop(), client.right, WizardMenuHeight(m_hWnd),
                  &OnMenuItem);
  m_pMenu->SetCheckAtRight(m_nMode == 4);
  HINSTANCE instance = AfxGetResourceHandle();
  int check = g_bTouchEdition ? PickImage(265, 301) : (m_nMode == 4 ? 378 : 371);
  for (const Row& row : rows) m_pMenu->AddItem(row.text, instance, Icon(*row.look), check, row.look->command);
  // Four rows mean that the synchronize row was added, which needs both user name and password.
  // Its check mark comes from the saved setting.
  if (m_nMode == 4 && rows.size() == 4)
    m_pMenu->SetItemChecked(kInputRowAction, App() && App()->GetProfileInt(kSectionPellum, kPellumSync, 0) != 0);
  if (m_nMode == 5) BuildSearchRows();
  m_pMenu->Refresh(TRUE);
}

void CNewInputUrlDlg::UpdateLeftSoftKey() {
  // Soft keys, mode 1: "Add Channel" only while both values are filled in.
  if (g_bTouchEdition || m_nMode != 1 || !m_hMenuBar) return;
  TBBUTTONINFO state{};
  state.cbSize = sizeof state;
  state.dwMask = TBIF_STATE;
  // A title of two spaces counts as blank, so the key stays disabled.
  state.fsState = !IsBlank(m_strUrl) && !IsBlank(m_strTitle) ? TBSTATE_ENABLED : 0;
  ::SendMessage(m_hMenuBar, TB_SETBUTTONINFO, IDOK, reinterpret_cast<LPARAM>(&state));
}

void CNewInputUrlDlg::Paint(HDC dc) {
  // Refreshed at each paint: mode 4 sets the flag outright, mode 5 leaves it to
  // UpdateSearchFinish.
  if (m_nMode == 4) m_bOkFinishes = 1;
  else if (m_nMode == 5) UpdateSearchFinish();
  PaintWizardBackground(dc, m_hWnd, m_hFont, m_hBoldFont, PageTitle(), m_pMenu, m_pToolBar);
}

BOOL CNewInputUrlDlg::OnEraseBkgnd(CDC* dc) {
  Paint(dc->GetSafeHdc());
  return TRUE;
}

void CNewInputUrlDlg::OnPaint() {
  FollowWizardHighlight(m_hWnd, m_pMenu, m_pToolBar, m_crHighlight);
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  Paint(dc);
  ::EndPaint(m_hWnd, &paint);
}

void CNewInputUrlDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // Sizing during creation comes before there is a menu to resize.
  if (!m_pMenu) return;
  RECT client;
  GetClientRect(&client);
  m_pMenu->Resize(client.right, WizardMenuHeight(m_hWnd));
  // The box is a separate window on top of the menu, so it has to be moved along with the row.
  if (!g_bTouchEdition) PlaceEditBox();
}

void CNewInputUrlDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  Default();
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

void CNewInputUrlDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerFocus) {
    KillTimer(kTimerFocus);
    if (m_Edit.m_hWnd) m_Edit.SetFocus();
    return;
  }
  if (m_pMenu) m_pMenu->OnTimer(m_hWnd, id);
  Default();
}

// Lays the edit box over the selected row and loads that row's value, or hides the box when the
// row has no editable text. TakeEditBox must run first if typed text is to be kept, since the box
// is refilled from the members.
void CNewInputUrlDlg::PlaceEditBox() {
  if (!m_Edit.m_hWnd) return;
  CTouchMenuItem* row = m_pMenu ? m_pMenu->ValidSelected() : nullptr;
  if (!row) {
    m_Edit.ShowWindow(SW_HIDE);
    return;
  }
  RECT client;
  GetClientRect(&client);
  int dpiX = WizardDpiX(), dpiY = WizardDpiY();
  // The scroll offset turns the row's place in the menu into its place on screen.
  int rowTop = row->top + m_pMenu->scroller.offset;
  // At 96 dpi, a row from 40 to 80 with no scrolling in a 240-pixel client area gives left 32, top
  // 72, width 205 and height 34.
  int left = 24 + 8 * dpiX / 96, top = rowTop + 3 * dpiY / 96 + 29;
  int right = client.right - 3 * dpiX / 96;
  int height = (row->bottom - row->top) - 6 * dpiY / 96;
  m_Edit.MoveWindow(left, top, right - left, height);
  // One box serves all rows, so the mask left by the password row is removed before another value
  // is shown.
  m_Edit.SendMessage(EM_SETPASSWORDCHAR, 0, 0);
  CString text;
  switch (row->commandId) {
    case kInputRowFirst:
      // Only an empty address gets the prefix; one already entered is left alone.
      if (m_nMode == 1 && m_strUrl.IsEmpty()) m_strUrl = u"http://";
      text = m_strUrl;
      break;
    case kInputRowSecond:
      text = m_strTitle;
      if (m_nMode == 4) m_Edit.SendMessage(EM_SETPASSWORDCHAR, u'*', 0);
      break;
    case kInputRowThird:
      if (m_nMode == 4) {
        text = m_strLabel;
        break;
      }
      // In mode 1 this row downloads the title, so there is nothing to type.
      m_Edit.ShowWindow(SW_HIDE);
      return;
    default:
      m_Edit.ShowWindow(SW_HIDE);
      return;
  }
  m_Edit.SetWindowText(text);
  m_Edit.SendMessage(EM_SETSEL, 0xFFFF, 0xFFFF);
  m_Edit.SendMessage(EM_SCROLLCARET, 0, 0);
  m_Edit.ShowWindow(SW_SHOW);
  m_Edit.SetFocus();
}

// Saves one account value as soon as it is accepted, so closing the page needs no save step. Other
// modes write nothing here.
void CNewInputUrlDlg::StoreAccountValue(int row) {
  if (m_nMode != 4 || !App()) return;
  switch (row) {
    case kInputRowFirst:
      App()->WriteProfileString(kSectionPellum, kPellumUsername, m_strUrl);
      break;
    case kInputRowSecond:
      WritePellumPassword(m_strTitle);
      break;
    case kInputRowThird:
      App()->WriteProfileString(kSectionPellum, kPellumLabel, m_strLabel);
      break;
    default:
      break;
  }
}

// Reads the box back into the member behind the selected row, the reverse of PlaceEditBox. Rows
// without a value are left as they are, with no rebuild.
void CNewInputUrlDlg::TakeEditBox() {
  CTouchMenuItem* row = m_pMenu ? m_pMenu->ValidSelected() : nullptr;
  if (!row || !m_Edit.m_hWnd) return;
  // Copied now because BuildMenu deletes the menu that row belongs to.
  int command = row->commandId;
  CString text;
  m_Edit.GetWindowText(text);
  text.Trim();
  if (command == kInputRowFirst) m_strUrl = text;
  else if (command == kInputRowSecond) m_strTitle = text;
  else if (command == kInputRowThird && m_nMode == 4) m_strLabel = text;
  else return;
  BuildMenu(0);
  StoreAccountValue(command);
  // The rebuild dropped the selection. Finding the row by id also works when rows were added or
  // removed.
  m_pMenu->SelectById(command, false);
}

bool CNewInputUrlDlg::EditValue(CString& value, BOOL password) {
  CEditorDlg editor(password, value, this);
  bool saved = editor.DoModal() == IDOK;
  // The editor's window is gone by now; GetText relies on the copy made in its OnOK. After a
  // cancel, value keeps its old content.
  if (saved) value = Trimmed(editor.GetText());
  return saved;
}

void CNewInputUrlDlg::OnMenuItem(HWND owner, int, int command, CTouchMenuItem*) {
  auto* page = dynamic_cast<CNewInputUrlDlg*>(CWnd::FromHandlePermanent(owner));
  if (page) page->OnCommand(command);
}

void CNewInputUrlDlg::OnCommand(int command) {
  if (m_nMode == 5) {
    OnSearchCommand(command);
    return;
  }
  const bool touch = g_bTouchEdition != 0;
  switch (command) {
    case kInputRowFirst:
      // With soft keys the value is edited in the box over the row, so choosing the row does
      // nothing.
      if (!touch) return;
      if (m_nMode == 1 && m_strUrl.IsEmpty()) m_strUrl = u"http://";
      if (EditValue(m_strUrl, FALSE)) {
        BuildMenu(1);
        StoreAccountValue(kInputRowFirst);
      }
      // Gives the focus back to the page whether or not the edit was saved, so Up, Down and Enter
      // reach it again.
      SetFocus();
      return;
    case kInputRowSecond:
      if (!touch) return;
      if (EditValue(m_strTitle, m_nMode == 4)) {
        BuildMenu(1);
        StoreAccountValue(kInputRowSecond);
      }
      SetFocus();
      return;
    case kInputRowAction:
      if (m_nMode == 4) {
        m_bSync = !m_bSync;
        // Written at once, because BuildMenu takes the check mark from the setting and would
        // otherwise bring back the old state.
        if (App()) App()->WriteProfileInt(kSectionPellum, kPellumSync, m_bSync);
        m_pMenu->SetItemChecked(kInputRowAction, m_bSync != 0);
        HDC dc = ::GetDC(m_hWnd);
        // Copies the menu straight to the screen, so the new check mark shows without waiting for
        // a paint.
        m_pMenu->scroller.Blit(dc);
        ::ReleaseDC(m_hWnd, dc);
      } else if (m_nMode == 1) {
        Save();
      }
      return;
    case kInputRowThird:
      if (m_nMode == 1) {
        DownloadTitle();
      } else if (m_nMode == 4 && touch) {
        if (EditValue(m_strLabel, FALSE)) {
          BuildMenu(1);
          StoreAccountValue(kInputRowThird);
        }
        SetFocus();
      }
      return;
    default:
      return;
  }
}

// Gives the path of the temporary download and makes its folder. The result of CreateDirectory is
// ignored, as the folder may already exist. The name is fixed, so each download uses the same
// file.
CString CNewInputUrlDlg::DownloadFile() {
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString folder = CString(root) + u"\\ChannelData";
  CreateDirectory(folder, nullptr);
  return folder + u"\\Validate~.xml";
}

// Downloads the address to a temporary file, takes the channel title from it and selects the title
// row. A cancelled or failed download leaves the title unchanged.
void CNewInputUrlDlg::DownloadTitle() {
  CString file = DownloadFile();
  CDownloadDlg download(this);
  download.SetUrlFile(m_strUrl, file);
  download.DoModal();
  if (!download.m_bCancelled && !download.m_bFailed) {
    CString title;
    {
      // The inner block destroys the reader before DeleteFile runs, so it can't still be holding
      // the file.
      CRSSXML reader(nullptr, nullptr, this, 1);
      if (reader.LoadFile(file)) reader.GetChannelTitle(title);
    }
    m_strTitle = Trimmed(title);
    BuildMenu(1);
    SetFocus();
    m_pMenu->SelectById(kInputRowSecond, true);
    // The box still holds what it showed before the download; this moves it to the title row and
    // loads the new title.
    if (!g_bTouchEdition) PlaceEditBox();
  }
  // Runs on every path, so a partial file from a cancelled download is removed too.
  DeleteFile(file);
}

void CNewInputUrlDlg::Save() {
  // A value of white space only counts as empty: nothing to add, nothing reported, the page stays.
  if (IsBlank(m_strUrl) || IsBlank(m_strTitle) || !m_pStore) return;
  // When the store refuses the channel, the user is told and the page stays open with the values
  // kept.
  if (!m_pStore->AddChannel(Translate(u"Others"), m_strTitle, m_strUrl)) {
    MessageBox(m_hWnd, Translate(u"Insert Channel failed. Please check whether the channel exists or not."),
               Translate(u"Error"), MB_ICONERROR);
    return;
  }
  // Both handles are taken before the first close, because the page may not outlive these messages
  // and its members can't be read after them.
  HWND self = m_hWnd, wizard = ::GetParent(m_hWnd);
  // Both closes queue a Cancel: this page's first (back to the first page), then the wizard's (which ends it).
  ::SendMessage(self, WM_CLOSE, 0, 0);
  if (wizard) {
    ::SendMessage(wizard, WM_WIZARD_CHANNEL_ADDED, 0, 0);
    ::SendMessage(wizard, WM_CLOSE, 0, 0);
  }
}

bool CNewInputUrlDlg::HandleKey(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      if (m_pMenu) m_pMenu->InvokeCallback(m_hWnd);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (!m_pMenu) return true;
      // The typed text has to be taken while its row is still selected; after the move it would be
      // stored under the wrong row. PlaceEditBox then loads the value of the new row.
      if (!g_bTouchEdition) TakeEditBox();
      if (key == VK_UP) m_pMenu->SelectPrevious();
      else m_pMenu->SelectNext();
      if (!g_bTouchEdition) PlaceEditBox();
      return true;
    default:
      return false;
  }
}

BOOL CNewInputUrlDlg::PreTranslateMessage(MSG* message) {
  // Handles keys from the message loop. Returning TRUE ends their dispatch, so WindowProc doesn't
  // act on them again.
  if (message->message == WM_KEYDOWN && HandleKey(message->wParam)) return TRUE;
  return CDialog::PreTranslateMessage(message);
}

LRESULT CNewInputUrlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The wizard hands its keys on as sent messages.
  if (message == WM_KEYDOWN && HandleKey(wParam)) return 0;
  if (message == WM_TIMER && m_pToolBar && m_pMenu) {
    m_pMenu->OnTimer(m_hWnd, wParam);
    return CDialog::WindowProc(message, wParam, lParam);
  }
  LRESULT result = 0;
  int released = 0;
  if (RouteTouchInput(m_hWnd, m_pToolBar, m_pMenu, s_press, message, wParam, lParam, &result, &released)) {
    // Tool bar button 1 confirms, 2 cancels and 3 opens the on-screen keyboard.
    if (released == 1) OnOK();
    else if (released == 2) OnCancel();
    else if (released == 3) SipShowIM(SIPF_ON);
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CNewInputUrlDlg::OnOK() {
  if (!g_bTouchEdition) {
    if (m_nMode == 5 && OnSearchOK()) return;
    if (m_nMode == 1 || m_nMode == 4) {
      if (m_Edit.m_hWnd && m_Edit.IsWindowVisible()) {
        TakeEditBox();
        // Hidden before Save for a reason: Save closes the page through Cancel, and OnCancel
        // treats a visible box as a request to delete a character instead of leaving.
        m_Edit.ShowWindow(SW_HIDE);
      }
      if (m_nMode == 1) Save();
      else OnCommand(kInputRowThird);
      // Leaves without CDialog::OnOK. In mode 1 Save closes the page itself, and after a refused
      // channel the page has to stay open.
      return;
    }
  }
  // The chosen results are added while the page is still open, before it and the wizard are
  // closed.
  if (m_nMode == 5) AddChosenResults();
  HWND wizard = ::GetParent(m_hWnd);
  CDialog::OnOK();
  if (wizard) ::SendMessage(wizard, WM_CLOSE, 0, 0);
}

// With soft keys and a visible edit box, Cancel acts as Backspace and the page stays. Otherwise
// the wizard is asked to go back; the base method isn't called, so the page doesn't end itself.
void CNewInputUrlDlg::OnCancel() {
  if (!g_bTouchEdition && m_Edit.m_hWnd && m_Edit.IsWindowVisible()) {
    // Builds the key data of a real Backspace press: repeat count 1 in the low word and scan code
    // 0x0E from bit 16, together 0xE0001.
    LPARAM press = 1 | (0x0E << 16);
    m_Edit.SendMessage(WM_KEYDOWN, VK_BACK, press);
    m_Edit.SendMessage(WM_CHAR, 8, press);
    m_Edit.SendMessage(WM_KEYUP, VK_BACK, press);
    return;
  }
  HWND wizard = ::GetParent(m_hWnd);
  if (wizard) ::SendMessage(wizard, WM_WIZARD_BACK_INPUT, 0, 0);
}
