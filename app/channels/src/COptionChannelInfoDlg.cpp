/*
 * Shows a channel's properties, in a two-page sheet or a single dialog depending on the layout.
 * ShowChannelProperties passes the values by name before DoModal, and the sheet hands each one to
 * both pages, which pick out the names they know. The details page holds the description page as a
 * child window and gives it the channel number. From that number the child finds the feed file and
 * builds its HTML while it is being created.
 */
#include "COptionChannelInfoDlg.h"

#include "AppFolder.h"
#include "CRSSXML.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

const WCHAR* Caption() { return g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel"; }

void SetTabText(CTabCtrl* tab, int index, const CString& text) {
  TCITEM item{};
  item.mask = TCIF_TEXT;
  // The cast is needed because TCITEM serves for reading and writing; setting an item only reads
  // the text.
  item.pszText = const_cast<LPWSTR>(text.GetString());
  tab->SetItem(index, &item);
}

}  // namespace

// The HTML dialog base keeps no class record of its own: the chain goes on at CDialog.
IMPLEMENT_DYNCREATE(COptionChannelInfoDescDlg, CDialog)

BEGIN_MESSAGE_MAP(COptionChannelInfoDescDlg, CXTHtmlDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

COptionChannelInfoDescDlg::COptionChannelInfoDescDlg() : CXTHtmlDialog(IDD_CHANNEL_DESCRIPTION, nullptr, 1) {}

COptionChannelInfoDescDlg::~COptionChannelInfoDescDlg() = default;

BOOL COptionChannelInfoDescDlg::OnInitDialog() {
  CXTHtmlDialog::OnInitDialog();
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString file;
  // %03d pads to at least three digits: channel 7 gives Ch007\Ch007.xml, channel 1234 gives
  // Ch1234\Ch1234.xml.
  file.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d.xml", root, m_nChannel, m_nChannel);
  // Emptied first, so that a missing file leaves an empty page and not earlier text.
  m_strHtml.Empty();
  if (FileExists(file)) {
    CRSSXML reader(nullptr, nullptr, this, 1);
    reader.LoadFile(file);
    reader.BuildChannelInfoHtml(m_strHtml);
  }
  SetHtml(m_strHtml);
  return TRUE;
}

void COptionChannelInfoDescDlg::OnSize(UINT type, int cx, int cy) {
  CXTHtmlDialog::OnSize(type, cx, cy);
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // The viewers' borders lie outside the page.
  for (HWND view : m_hViews)
    if (view) ::MoveWindow(view, -2, -2, client.Width() + 4, client.Height() + 4, TRUE);
}

IMPLEMENT_DYNAMIC(COptionChannelInfoDetailsDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(COptionChannelInfoDetailsDlg, CPropertyPage)
  ON_WM_SIZE()
END_MESSAGE_MAP()

COptionChannelInfoDetailsDlg::COptionChannelInfoDetailsDlg() : CPropertyPage(IDD_CHANNEL_DETAILS) {}

COptionChannelInfoDetailsDlg::~COptionChannelInfoDetailsDlg() = default;

void COptionChannelInfoDetailsDlg::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, 1006, m_stcTitle);
}

void COptionChannelInfoDetailsDlg::SetProperty(const CString& name, const CString& value) {
  if (name.CompareNoCase(u"UniqueID") != 0) return;
  // Text that is not a number gives 0. Set the number before the page is created, since the
  // description reads its file only in its OnInitDialog.
  m_nChannel = _wtoi(value);
  if (m_desc.m_hWnd) m_desc.m_nChannel = m_nChannel;
}

BOOL COptionChannelInfoDetailsDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetWindowText(Caption());
  InitDpiScale();
  m_stcTitle.SetWindowText(Translate(u"Channel Properties"));
  // Must come before Create, which runs the child's OnInitDialog before it returns.
  m_desc.m_nChannel = m_nChannel;
  m_desc.Create(IDD_CHANNEL_DESCRIPTION, this);
  m_desc.ShowWindow(SW_SHOW);
  Layout();
  return TRUE;
}

void COptionChannelInfoDetailsDlg::OnSize(UINT, int, int) {
  Default();
  Layout();
}

void COptionChannelInfoDetailsDlg::Layout() {
  if (!m_hWnd) return;
  SetWindowText(Caption());
  CRect client;
  GetClientRect(&client);
  // At 96 dpi T is 28: the title spans -2 to 26 and the description starts at 26. With H = 240 it
  // is 216 high and ends at 242, just past the page's bottom edge.
  int W = client.Width(), H = client.Height(), T = ScreenDpi(LOGPIXELSY) * 28 / 96;
  // Either window can still be missing when the first WM_SIZE arrives.
  if (m_stcTitle.m_hWnd) m_stcTitle.MoveWindow(-2, -2, W + 4, T);
  if (m_desc.m_hWnd) m_desc.MoveWindow(0, T - 2, W, H - T + 4);
}

IMPLEMENT_DYNAMIC(COptionChannelInfoDlg, CPropertySheet)

BEGIN_MESSAGE_MAP(COptionChannelInfoDlg, CPropertySheet)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

COptionChannelInfoDlg::COptionChannelInfoDlg(CWnd* parent) : CPropertySheet(IDS_TOUCH_CAPTION, parent, 0) {
  // The order of these calls sets the tab indices that OnInitDialog relies on: 0 for the title, 1
  // for the details. The pages are members, so they last as long as the sheet.
  AddPage(&m_pageTitle);
  AddPage(&m_pageDetails);
}

COptionChannelInfoDlg::~COptionChannelInfoDlg() = default;

void COptionChannelInfoDlg::SetValue(const CString& name, const CString& value) {
  m_pageTitle.SetValue(name, value);
  m_pageDetails.SetProperty(name, value);
}

int COptionChannelInfoDlg::OnCreate(LPCREATESTRUCT create) { return CPropertySheet::OnCreate(create); }

void COptionChannelInfoDlg::OnSize(UINT type, int cx, int cy) {
  CPropertySheet::OnSize(type, cx, cy);
  if (m_hWnd) SetWindowText(Caption());
}

BOOL COptionChannelInfoDlg::OnInitDialog() {
  BOOL result = CPropertySheet::OnInitDialog();
  SetWindowText(Caption());
  // Done after the base call, once the sheet has its tabs; without a tab control the texts are
  // left alone.
  if (CTabCtrl* tab = GetTabControl()) {
    SetTabText(tab, 0, Translate(u"Title"));
    SetTabText(tab, 1, Translate(u"Details"));
  }
  return result;
}

void ShowChannelProperties(CWnd* parent, int channel, const CString& url, const CString& title) {
  CString number;
  // Properties travel as text: 12 becomes "12" here and a number again in SetProperty.
  number.Format(u"%d", channel);
  if (g_bTouchEdition) {
    COptionChannelInfoDlg sheet(parent);
    sheet.SetValue(u"UniqueID", number);
    sheet.SetValue(u"URL", url);
    sheet.SetValue(u"Title", title);
    sheet.DoModal();
    return;
  }
  COptionChannelInfoMainDialog dialog;
  // The form takes only "URL" and "Title", so the number has no effect in this layout.
  dialog.SetValue(u"UniqueID", number);
  dialog.SetValue(u"URL", url);
  dialog.SetValue(u"Title", title);
  dialog.DoModal();
}
