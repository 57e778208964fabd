/*
 * Carries what the wizard's list pages have in common: layout, painting, key and pen input, the
 * marks, and the adding of channels. A derived page fills its menu with NewMenu, then AddRow, then
 * FinishMenu, and gets the chosen rows back through OnMenuItem and OnMenuCommand. Marks live in
 * the list handed to the constructor, not in the menu, so they outlast a rebuilt menu. To add, a
 * page passes its channels to AddBatch and the outcome to Finish, which closes page and wizard.
 * The touch layout uses the page's own tool bar; the other layout uses a soft key bar on the
 * wizard's window.
 */
#include "ImportPage.h"

#include <algorithm>

#include "CTVTFullScreenMenu.h"
#include "ColourEffects.h"
#include "FeedUrl.h"
#include "MemoryDC.h"
#include "MessageBox.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "TouchToolBar.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

ChannelUrlKnownQuery g_knownQuery = nullptr;
ImportMessageHook g_messageHook = nullptr;

void SetBarText(HWND bar, int command, const WCHAR* text) {
  if (!bar) return;
  SetSoftKeyText(bar, command, Translate(text));
  ::InvalidateRect(bar, nullptr, TRUE);
}

}  // namespace

CString ImportOutcomeText(const ImportOutcome& outcome) {
  if (!outcome.Skipped()) return CString();
  CString text;
  text.Format(Translate(u"%d channels added, %d skipped:"), outcome.added, outcome.Skipped());
  struct {
    int count;
    const WCHAR* reason;
  } reasons[] = {{outcome.known, u"already subscribed"},
                 {outcome.titleTaken, u"title already used in its category"},
                 {outcome.notHttp, u"not an http or https address"},
                 {outcome.failed, u"could not be saved"}};
  // Reasons with a zero count get no line. With 3 added, 2 known and 1 failed, the text is "3
  // channels added, 3 skipped:" followed by "2 already subscribed" and "1 could not be saved".
  for (const auto& reason : reasons) {
    if (!reason.count) continue;
    CString line;
    line.Format(u"\n%d %s", reason.count, Translate(reason.reason).GetString());
    text += line;
  }
  return text;
}

void SetChannelUrlKnownQuery(ChannelUrlKnownQuery query) { g_knownQuery = query; }

void SetImportMessageHook(ImportMessageHook hook) { g_messageHook = hook; }

int ImportMessage(CWnd* owner, const CString& text, UINT type) {
  if (g_messageHook) return g_messageHook(text, type);
  CString caption = Translate((type & MB_ICONERROR) ? u"Error" : u"Tarvel");
  return ::MessageBox(owner ? owner->m_hWnd : nullptr, text, caption, type);
}

BEGIN_MESSAGE_MAP(CImportPage, CDialog)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_ACTIVATE()
  ON_COMMAND(IDCANCEL, &CImportPage::OnCancelCommand)
  ON_COMMAND(32799, &CImportPage::OnCancelCommand)
END_MESSAGE_MAP()

CImportPage::CImportPage(UINT templateId, CList<CString>& selectedUrls, CWnd* parent)
    : CDialog(templateId, parent), m_SelectedUrls(selectedUrls) {
  m_bFullScreen = FALSE;
  InitDpiScale();
  m_dpiX = ScreenDpi(LOGPIXELSX);
  m_dpiY = ScreenDpi(LOGPIXELSY);
  m_hFont = PageFont(m_dpiY);
  m_hBoldFont = PageBoldFont(m_dpiY);
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

// The flag is shared with the copy OnTimer holds, so a timer handler still running can tell that
// the page is gone. The menu, the tool bar and both fonts belong to the page and end with it.
CImportPage::~CImportPage() {
  *m_alive = false;
  delete m_pMenu;
  delete m_pToolBar;
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
}

void CImportPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1003, m_stcTitle);
  DDX_Control(dx, 1004, m_stcPrompt);
  DDX_Control(dx, 1005, m_stcLoading);
}

BOOL CImportPage::OnInitDialog() {
  CDialog::OnInitDialog();
  InitDpiScale();
  CWnd* wizard = GetParent();
  HWND wizardWnd = wizard ? wizard->m_hWnd : nullptr;
  if (g_bTouchEdition) {
    HideInputButtonAndMenuBar(m_hWnd);
    if (wizardWnd) HideInputButtonAndMenuBar(wizardWnd);
    HINSTANCE instance = AfxGetResourceHandle();
    bool large = m_dpiY == 192;
    m_pToolBar = new TouchToolBar();
    m_pToolBar->EnsureImage(instance, large ? 350 : 349);
    // The last arguments, 2 and 1, are the commands WindowProc acts on when the pen is lifted.
    m_pToolBar->SetButton(0, instance, large ? 301 : 265, 2);
    m_pToolBar->SetButton(4, instance, large ? 282 : 261, 1);
  } else {
    HWND bar = NewSoftKeyBar(wizardWnd ? wizardWnd : m_hWnd, 347);
    if (!bar) return -1;
    SetBarText(bar, IDOK, u"Add Selected");
    SetBarText(bar, IDCANCEL, u"Cancel");
  }
  return TRUE;
}

void CImportPage::OnActivate(UINT, CWnd*, BOOL) {
  Default();
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

int CImportPage::BarHeight() const { return m_dpiY * 40 / 96; }

// DrawPage ends the header band just above this value, at 51 scaled or 28 fixed, and fills the gap
// with a white line. Change these numbers together.
int CImportPage::MenuTop() const { return g_bTouchEdition ? m_dpiY * 52 / 96 : 29; }

// The touch layout measures from the screen, less the tool bar, the header and the window's own
// top: at 96 dpi, a screen of 640 and a top of 26 give 640 - 40 - 52 - 26 = 522. The soft key
// layout takes the rest of the client area. Neither goes below zero.
int CImportPage::MenuHeight() const {
  if (!m_hWnd) return 0;
  if (g_bTouchEdition) {
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    return std::max(0, static_cast<int>(GetSystemMetrics(SM_CYSCREEN) - BarHeight() - MenuTop() - window.top));
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  return std::max(0, static_cast<int>(client.bottom - MenuTop()));
}

void CImportPage::NewMenu() {
  // Pointers obtained from Menu() earlier are dead from here on, and the new menu has no rows
  // until AddRow is called.
  delete m_pMenu;
  m_pMenu = new CTVTFullScreenMenu(false, !g_bTouchEdition);
  RECT client;
  GetClientRect(&client);
  HINSTANCE instance = AfxGetResourceHandle();
  // The handle is cut down to a non-negative int; OnMenuItem ignores the value.
  int userValue = static_cast<int>(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF);
  m_pMenu->Create(userValue, m_hWnd, 0, MenuTop(), client.right, MenuHeight(), &CImportPage::OnMenuItem);
}

void CImportPage::AddRow(const CString& text, int imageSmall, int imageLarge, int imageSoftKeys, int commandId) {
  HINSTANCE instance = AfxGetResourceHandle();
  bool large = m_dpiY == 192;
  int image = g_bTouchEdition ? (large ? imageLarge : imageSmall) : imageSoftKeys;
  int check = g_bTouchEdition ? (large ? 301 : 265) : 371;
  m_pMenu->AddItem(text, instance, image, check, commandId);
}

void CImportPage::FinishMenu(const std::vector<CString>& rowKeys) {
  // The position in rowKeys must match the row's command: key 2 belongs to the row added with
  // kImportFirstEntryRow + 2, that is 102. An empty key holds the place of a row that can't be
  // checked.
  for (size_t i = 0; i < rowKeys.size(); ++i)
    if (!rowKeys[i].IsEmpty() && IsMarked(rowKeys[i]))
      m_pMenu->SetItemChecked(kImportFirstEntryRow + static_cast<int>(i), true);
  m_pMenu->Refresh(TRUE);
}

bool CImportPage::IsMarked(const CString& address) const { return m_SelectedUrls.Find(address) != nullptr; }

// Changes the list and the row's check together, so that the menu keeps showing what will be
// added.
void CImportPage::ToggleMark(const CString& address, int commandId) {
  if (POSITION at = m_SelectedUrls.Find(address)) {
    m_SelectedUrls.RemoveAt(at);
    m_pMenu->SetItemChecked(commandId, false);
  } else {
    m_SelectedUrls.AddTail(address);
    m_pMenu->SetItemChecked(commandId, true);
  }
}

bool CImportPage::IsKnown(const CString& address) const {
  // When a query is set its answer is final; the store isn't asked even if the answer is no.
  if (g_knownQuery) return g_knownQuery(address);
  return m_pStore && m_pStore->HoldsChannelAddress(address);
}

void CImportPage::SetOkText(const WCHAR* text) {
  CWnd* wizard = GetParent();
  // The touch layout has no soft keys to rename.
  if (!wizard || g_bTouchEdition) return;
  SetBarText(SHFindMenuBar(wizard->m_hWnd), IDOK, text);
}

void CImportPage::ShowWait(bool on) { SetCursor(on ? LoadCursor(nullptr, IDC_WAIT) : LoadCursor(nullptr, IDC_ARROW)); }

ImportOutcome CImportPage::AddBatch(const std::vector<COPMLXML::NewChannel>& channels, std::vector<int>* numbers) {
  ImportOutcome outcome;
  std::vector<COPMLXML::NewChannel> batch;
  // Position in the batch -> position in channels. If the second of three addresses is not http or
  // https, the batch holds two channels and tried holds 0 and 2, so the second batch number lands
  // in numbers[2] and numbers[1] stays 0.
  std::vector<size_t> tried;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (!IsWebAddress(channels[i].address)) {
      ++outcome.notHttp;
      continue;
    }
    batch.push_back(channels[i]);
    tried.push_back(i);
  }
  if (numbers) numbers->assign(channels.size(), 0);
  std::vector<int> added;
  // Preset to SaveFailed, so that without a store each channel of the batch is counted as failed.
  std::vector<AddRefusal> refusals(batch.size(), AddRefusal::SaveFailed);
  if (m_pStore && !batch.empty()) outcome.added = m_pStore->AddChannels(batch, &added, &refusals);
  for (size_t k = 0; k < batch.size(); ++k) {
    if (refusals[k] == AddRefusal::KnownAddress) ++outcome.known;
    else if (refusals[k] == AddRefusal::TitleTaken) ++outcome.titleTaken;
    else if (refusals[k] == AddRefusal::SaveFailed) ++outcome.failed;
    else if (numbers && k < added.size()) (*numbers)[tried[k]] = added[k];
  }
  return outcome;
}

// The order matters. The summary is shown while the page is still open, and the wizard hears of
// the added channels before it is told to close. m_bClosed is set before WM_CLOSE, because the
// page may be gone once that returns; nothing of the page is touched afterwards. The qualified
// call ends the dialog without entering a derived page's OnOK again.
void CImportPage::Finish(const ImportOutcome& outcome) {
  CWnd* wizard = GetParent();
  CString summary = ImportOutcomeText(outcome);
  if (!summary.IsEmpty()) ImportMessage(this, summary, MB_OK | MB_ICONINFORMATION);
  if (wizard && outcome.added) wizard->SendMessage(WM_WIZARD_CHANNEL_ADDED, 0, 0);
  CDialog::OnOK();
  m_bClosed = true;
  if (wizard) wizard->SendMessage(WM_CLOSE, 0, 0);
}

void CImportPage::Back(bool post) {
  CWnd* wizard = GetParent();
  if (!wizard) return;
  // A posted message waits in the queue until the running handler has returned; a sent one is
  // handled by the wizard at once, inside this call.
  if (post) wizard->PostMessage(BackMessage(), 0, 0);
  else wizard->SendMessage(BackMessage(), 0, 0);
}

void CImportPage::OnMenuItem(HWND owner, int, int commandId, CTouchMenuItem* row) {
  // A window that is not a live page yields null and the command is dropped, as it is for a page
  // without a parent.
  auto* page = dynamic_cast<CImportPage*>(CWnd::FromHandlePermanent(owner));
  if (!page || !page->GetParent()) return;
  page->OnMenuCommand(commandId, row);
}

void CImportPage::OnTimer(UINT_PTR id) {
  m_bClosed = false;
  // OnPageTimer may close or even delete the page. The local copy keeps the flag readable after
  // that, and it has to be tested before m_bClosed, which is a member of the page.
  std::shared_ptr<bool> alive = m_alive;
  OnPageTimer(id);
  if (!*alive || m_bClosed) return;
  if (m_pMenu) m_pMenu->OnTimer(m_hWnd, id);
  Default();
}

// Composes everything in a memory bitmap and copies it over in one go, so no half-drawn state
// shows. The area reaches from the window's top to the bottom of the screen, not just over the
// client area, because the tool bar is placed by the screen's bottom edge. The menu and the bar
// come last, since the gradient would otherwise cover them.
void CImportPage::DrawPage(HDC target) {
  if (!m_hWnd) return;
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  const bool touch = g_bTouchEdition != 0;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN) - window.top;
  if (width <= 0 || height <= 0) return;
  const int dpiX = m_dpiX, dpiY = m_dpiY;
  const int band = touch ? dpiY * 51 / 96 : 28, top = MenuTop();
  const int barTop = GetSystemMetrics(SM_CYSCREEN) - BarHeight() - window.top;
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF dark = MixColor(kBlack, hl, 160), light = MixColor(kBlack, hl, 70);
  MemoryDC memory;
  memory.Create(target, width, height);
  HDC dc = memory.hdc;
  FillSolid(dc, RECT{0, 0, width, height}, light);
  FillSolid(dc, RECT{0, 0, width, band}, dark);
  TRIVERTEX vertices[2];
  SetVertex(vertices[0], 0, top, dark);
  // The gradient ends at the tool bar in the touch layout, otherwise just past the bottom edge.
  SetVertex(vertices[1], width, touch ? barTop : height + 1, light);
  GRADIENT_RECT mesh = {0, 1};
  GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  if (touch) {
    DrawTextIn(dc, Translate(u"Welcome to Tarvel!"),
               RECT{dpiX * 8 / 96, 0, client.right - dpiX * 8 / 96, dpiY * 32 / 96}, m_hBoldFont, kWhite, line);
    DrawTextIn(dc, TouchSubtitle(), RECT{dpiX * 8 / 96, dpiY * 22 / 96, client.right - dpiX * 8 / 96, band}, m_hFont,
               MixColor(kWhite, hl, 225), line);
  } else {
    DrawTextIn(dc, SoftKeyTitle(), RECT{dpiX * 4 / 96, 0, client.right, band}, m_hBoldFont, kWhite, line);
  }
  FillSolid(dc, RECT{0, band, width, top}, kWhite);
  if (m_pMenu) m_pMenu->scroller.Blit(dc);
  if (touch && m_pToolBar) m_pToolBar->Draw(dc, 0, barTop, width, BarHeight());
  BitBlt(target, client.left, client.top, width, height, dc, 0, 0, SRCCOPY);
  memory.Release();
}

BOOL CImportPage::OnEraseBkgnd(CDC* dc) {
  // Non-zero tells Windows the background is done, so it isn't filled again over the drawn page.
  DrawPage(dc->GetSafeHdc());
  return 1;
}

void CImportPage::OnPaint() {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The system's highlight colour can change while the page is open. The menu and the tool bar are
  // refreshed before painting starts, and the new colour is stored so that this happens once per
  // change.
  if (highlight != m_crHighlight) {
    if (m_pMenu) {
      RECT client;
      GetClientRect(&client);
      m_pMenu->Resize(client.right, MenuHeight());
      m_pMenu->Refresh(0);
    }
    if (m_pToolBar) m_pToolBar->ResetBackground();
    m_crHighlight = highlight;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(&paint);
  DrawPage(dc);
  EndPaint(&paint);
}

void CImportPage::OnSize(UINT, int, int) {
  Default();
  RECT client;
  GetClientRect(&client);
  // WM_SIZE can arrive before the menu and the controls exist, hence the tests here and below.
  if (m_pMenu) m_pMenu->Resize(client.right, MenuHeight());
  const int header = m_dpiY * 28 / 96, label = m_dpiY * 16 / 96;
  // Two pixels wider than the client area on each side, which keeps the control's left and right
  // edges out of sight.
  if (m_stcTitle.m_hWnd) m_stcTitle.MoveWindow(-2, -2, client.right + 4, header);
  if (m_stcPrompt.m_hWnd) m_stcPrompt.MoveWindow(4, header + 4, client.right - 8, label);
  if (m_stcLoading.m_hWnd) m_stcLoading.MoveWindow(0, header - 2, client.right, label);
}

// Takes Return and the up and down arrows for the menu once there is one. Returning TRUE stops the
// message there, so Return activates the selected row and doesn't press the dialog's default
// button.
BOOL CImportPage::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN && m_pMenu) {
    switch (message->wParam) {
      case VK_RETURN:
        m_pMenu->InvokeCallback(m_hWnd);
        return TRUE;
      case VK_UP:
        m_pMenu->SelectPrevious();
        return TRUE;
      case VK_DOWN:
        m_pMenu->SelectNext();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(message);
}

void CImportPage::RedrawBar() {
  if (m_pToolBar) DrawBarAtScreenBottom(this, m_pToolBar, BarHeight());
}

// Splits the pen between tool bar and menu in the touch layout; until both exist, and in the soft
// key layout, everything goes to the dialog. x and y are worked out for every message but mean
// something only for the mouse ones.
LRESULT CImportPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_bTouchEdition || !m_pToolBar || !m_pMenu) return CDialog::WindowProc(message, wParam, lParam);
  RECT client;
  GetClientRect(&client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  bool inBar = y > client.bottom - BarHeight();
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!inBar) return m_pMenu->OnLButtonDown(m_hWnd, wParam, lParam);
      // From here until release the bar owns the pen, even when it slides off the bar, so the menu
      // sees neither the moves nor the release.
      m_bBarPressed = true;
      m_nBarCommand = m_pToolBar->PressAt(x, y);
      RedrawBar();
      return 0;
    case WM_MOUSEMOVE:
      if (m_bBarPressed) {
        int command = m_pToolBar->PressAt(x, y);
        // Redraws only when the pen enters or leaves a button, not on every move.
        if (command != m_nBarCommand) {
          m_nBarCommand = command;
          RedrawBar();
        }
        return 0;
      }
      if (!inBar) return m_pMenu->OnMouseMove(m_hWnd, wParam, lParam);
      return 0;
    case WM_LBUTTONUP: {
      if (!m_bBarPressed) return m_pMenu->OnLButtonUp(m_hWnd, wParam, lParam);
      int command = m_pToolBar->ReleaseAt(x, y);
      // The pressed state is cleared and the bar redrawn before the command runs, because OnOK or
      // OnCancel may end the page.
      m_bBarPressed = false;
      m_nBarCommand = -1;
      RedrawBar();
      // Here 1 cancels and 2 accepts, the reverse of IDOK (1) and IDCANCEL (2).
      if (command == 1) OnCancel();
      else if (command == 2) OnOK();
      return 0;
    }
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
