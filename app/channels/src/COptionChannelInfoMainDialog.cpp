/*
 * Shows a channel's address and title in two windows, a dialog and a property page, which share
 * their work through the ChannelInfoForm base. Both bind their controls during data exchange, fill
 * and place them when the window is initialised, and place them again on a size change. Each
 * window procedure offers a message to the form first and passes it to the MFC base unless the
 * form has consumed it. The dialog adds its own font, a caption and, outside the touch edition, a
 * soft-key bar.
 */
#include "COptionChannelInfoMainDialog.h"

#include <mutex>

#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

// Both locks have static storage because a detached worker takes its lock through a raw pointer,
// perhaps after the window that started it is gone.
std::mutex g_dialogWorkers;  // one title worker of the dialog at a time
std::mutex g_pageWorkers;    // and of the page

}  // namespace

IMPLEMENT_DYNAMIC(COptionChannelInfoMainDialog, CDialog)

BEGIN_MESSAGE_MAP(COptionChannelInfoMainDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_GET_TITLE, &COptionChannelInfoMainDialog::OnGetTitle)
  ON_COMMAND(ID_GET_TITLE, &COptionChannelInfoMainDialog::OnGetTitle)
  ON_BN_CLICKED(IDC_RENAME_CHANNEL, &COptionChannelInfoMainDialog::OnRename)
  ON_COMMAND(ID_RENAME_CHANNEL, &COptionChannelInfoMainDialog::OnRename)
  ON_EN_CHANGE(1023, &COptionChannelInfoMainDialog::OnTitleChange)
  ON_COMMAND(IDCANCEL, &COptionChannelInfoMainDialog::OnCancel)
  ON_COMMAND(ID_INFO_CANCEL, &COptionChannelInfoMainDialog::OnCancelKey)
  ON_EN_SETFOCUS(1023, &COptionChannelInfoMainDialog::OnTitleSetFocus)
  ON_EN_KILLFOCUS(1023, &COptionChannelInfoMainDialog::OnTitleKillFocus)
END_MESSAGE_MAP()

COptionChannelInfoMainDialog::COptionChannelInfoMainDialog()
    : CDialog(IDD_CHANNEL_INFO, nullptr), ChannelInfoForm(false, &g_dialogWorkers) {
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  font.lfWeight = FW_NORMAL;
  // 13 pixels at 96 dpi, scaled with the screen: at 192 dpi this gives 192 * 13 / 96 = 26.
  font.lfHeight = ScreenDpi(LOGPIXELSY) * 13 / 96;
  m_font.CreateFontIndirect(&font);
}

COptionChannelInfoMainDialog::~COptionChannelInfoMainDialog() = default;

void COptionChannelInfoMainDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  BindControls(dx);
}

BOOL COptionChannelInfoMainDialog::OnInitDialog() {
  // The base call runs DoDataExchange, so the controls are bound before InitControls and Layout
  // use them.
  CDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  if (!g_bTouchEdition) {
    m_hMenuBar = NewSoftKeyBar(m_hWnd, IDR_CHANNEL_INFO_MENU);
    if (!m_hMenuBar) return -1;
    TranslateSoftKeys(m_hMenuBar, {{ID_MENU, u"Menu"}, {ID_INFO_CANCEL, u"Cancel"}});
  }
  // The controls only borrow the font handle; m_font keeps owning it and has to live as long as
  // they do.
  for (CWnd* control : {static_cast<CWnd*>(&m_edtUrl), static_cast<CWnd*>(&m_edtTitle),
                        static_cast<CWnd*>(&m_stcUrlLabel), static_cast<CWnd*>(&m_stcTitleLabel)})
    control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), TRUE);
  InitControls();
  Layout();
  return FALSE;  // the focus is set
}

void COptionChannelInfoMainDialog::OnSize(UINT, int, int) {
  // Lets the default handling of this same message run before the controls are moved.
  Default();
  Layout();
}

void COptionChannelInfoMainDialog::Layout() {
  // A call without a window does nothing; LayoutControls makes the same kind of check for the
  // controls, which are bound later than the window is created.
  if (!m_hWnd) return;
  LayoutControls(*this);
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
}

void COptionChannelInfoMainDialog::OnPaint() {
  PAINTSTRUCT paint;
  // The BeginPaint and EndPaint pair validates the update region; without it Windows would keep
  // sending WM_PAINT.
  BeginPaint(&paint);
  EndPaint(&paint);
}

LRESULT COptionChannelInfoMainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (FormMessage(m_hWnd, message, wParam, lParam)) return 0;
  return CDialog::WindowProc(message, wParam, lParam);
}

void COptionChannelInfoMainDialog::OnCancel() {
  if (!g_bTouchEdition && m_bTitleFocus) {
    // The device's Back key erases the character before the caret.
    const LPARAM down = 0x000E0001, up = static_cast<LPARAM>(0xC00E0001u);
    // The bit fields carry scan code 0x0E and a repeat count of 1; the release also sets bits 30
    // and 31, as WM_KEYUP expects.
    m_edtTitle.SendMessage(WM_KEYDOWN, VK_BACK, down);
    // Sent by hand, because a directly sent WM_KEYDOWN does not go through TranslateMessage, which
    // would otherwise produce the character.
    m_edtTitle.SendMessage(WM_CHAR, 8, down);
    m_edtTitle.SendMessage(WM_KEYUP, VK_BACK, up);
    return;
  }
  EndDialog(IDCANCEL);
}

IMPLEMENT_DYNAMIC(COptionChannelInfoMainDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(COptionChannelInfoMainDlg, CPropertyPage)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_GET_TITLE, &COptionChannelInfoMainDlg::OnGetTitle)
  ON_BN_CLICKED(IDC_RENAME_CHANNEL, &COptionChannelInfoMainDlg::OnRename)
  ON_EN_CHANGE(1023, &COptionChannelInfoMainDlg::OnTitleChange)
  ON_EN_SETFOCUS(1023, &COptionChannelInfoMainDlg::OnTitleSetFocus)
  ON_EN_KILLFOCUS(1023, &COptionChannelInfoMainDlg::OnTitleKillFocus)
END_MESSAGE_MAP()

COptionChannelInfoMainDlg::COptionChannelInfoMainDlg()
    : CPropertyPage(IDD_CHANNEL_INFO_PAGE), ChannelInfoForm(true, &g_pageWorkers) {}

COptionChannelInfoMainDlg::~COptionChannelInfoMainDlg() = default;

void COptionChannelInfoMainDlg::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  BindControls(dx);
}

BOOL COptionChannelInfoMainDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  InitDpiScale();
  // Needs the controls bound by the base call above; it also sets the focus, hence the FALSE at
  // the end.
  InitControls();
  LayoutControls(*this);
  return FALSE;  // the focus is set
}

void COptionChannelInfoMainDlg::OnSize(UINT, int, int) {
  Default();
  LayoutControls(*this);
}

void COptionChannelInfoMainDlg::OnPaint() {
  PAINTSTRUCT paint;
  BeginPaint(&paint);
  EndPaint(&paint);
}

LRESULT COptionChannelInfoMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (FormMessage(m_hWnd, message, wParam, lParam)) return 0;
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
