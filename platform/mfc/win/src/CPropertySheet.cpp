/*
 * Shows several dialog pages in one modal sheet with tabs at the bottom. DoModal builds the
 * sheet's template in memory, and OnInitDialog creates the tab control and opens the start page. A
 * page's window is made the first time SetActivePage reaches it, and later only hidden and shown.
 * The active page can refuse to be left, both on a change of page and on OK. Pages send their own
 * OK and Cancel commands to the sheet.
 */
#include "CPropertySheet.h"

#include <cstring>

#include "Resource.h"

namespace {

// Low byte first, the order a dialog template has in memory: 0x1234 is stored as 0x34, 0x12.
void PutWord(std::vector<BYTE>* out, WORD value) {
  out->push_back(static_cast<BYTE>(value & 0xFF));
  out->push_back(static_cast<BYTE>(value >> 8));
}

// A null text writes only the closing zero, like an empty one.
void PutText(std::vector<BYTE>* out, LPCTSTR text) {
  for (; text && *text; ++text) PutWord(out, static_cast<WORD>(*text));
  PutWord(out, 0);
}

// The template's caption (menu and class names skipped); empty when the bytes end first.
CString TemplateCaption(const BYTE* data, size_t size) {
  size_t at = sizeof(DLGTEMPLATE);
  auto word = [&](WORD* w) {
    // Every read is checked against the size, so a template that ends early cannot lead past its
    // bytes.
    if (at + 2 > size) return false;
    std::memcpy(w, data + at, 2);
    at += 2;
    return true;
  };
  WORD w = 0;
  for (int field = 0; field < 2; ++field) {  // menu, class: 0, 0xFFFF + number, or a text
    if (!word(&w)) return CString();
    if (w == 0xFFFF) {
      if (!word(&w)) return CString();
    } else {
      // A field of 0 is already finished and skips this loop; a text is read up to its closing
      // zero.
      while (w != 0)
        if (!word(&w)) return CString();
    }
  }
  CString caption;
  while (word(&w) && w != 0) caption += static_cast<WCHAR>(w);
  return caption;
}

bool LoadTemplateBytes(LPCTSTR name, std::vector<BYTE>* out) {
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  if (!found) return false;
  DWORD size = SizeofResource(instance, found);
  const void* data = LockResource(LoadResource(instance, found));
  // Callers read the fixed header without a check of their own, so a shorter resource is refused
  // here.
  if (!data || size < sizeof(DLGTEMPLATE)) return false;
  out->assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
  ON_COMMAND(IDOK, &CPropertyPage::OnSheetOK)
  ON_COMMAND(IDCANCEL, &CPropertyPage::OnSheetCancel)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  // Otherwise CDialog::OnInitDialog would size the page to the full screen if it were no child;
  // the sheet places it.
  m_bFullScreen = FALSE;
  if (captionId) m_strCaption.LoadString(captionId);
}

CPropertyPage::CPropertyPage(LPCTSTR templateName, UINT captionId) : CDialog(templateName) {
  m_bFullScreen = FALSE;
  if (captionId) m_strCaption.LoadString(captionId);
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet) {
  std::vector<BYTE> bytes;
  if (!LoadTemplateBytes(m_lpszTemplateName, &bytes)) return FALSE;
  // A page is a child of the sheet whatever its template says.
  auto* t = reinterpret_cast<DLGTEMPLATE*>(bytes.data());
  DWORD style = t->style;
  // Without WS_VISIBLE the new page stays hidden until SetActivePage has placed it and OnSetActive
  // has agreed.
  style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_BORDER | WS_DLGFRAME | WS_SYSMENU);
  style |= WS_CHILD | DS_CONTROL;
  // The change goes into the copied bytes; the resource itself stays as it is.
  std::memcpy(&t->style, &style, sizeof style);
  // Set before the window exists, so that the page's OnInitDialog can already reach its sheet.
  m_pSheet = sheet;
  return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), sheet);
}

void CPropertyPage::OnSheetOK() {
  if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->SendMessage(WM_COMMAND, IDOK);
}

void CPropertyPage::OnSheetCancel() {
  if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->SendMessage(WM_COMMAND, IDCANCEL);
}

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
  ON_WM_SIZE()
  ON_NOTIFY(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, &CPropertySheet::OnTabChange)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : m_nStartPage(selectPage) {
  m_pParentWnd = parent;
  m_strCaption.LoadString(captionId);
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption ? caption : u""), m_nStartPage(selectPage) {
  m_pParentWnd = parent;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The sheet keeps the bare pointer and deletes no page, so a page must live as long as the sheet
// uses it.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
  if (m_tab.m_hWnd) {
    CString caption = page->m_strCaption;
    // The page is already in the list, so the count less one is its own index.
    m_tab.InsertItem(GetPageCount() - 1, caption);
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[static_cast<size_t>(i)] == page) return i;
  return -1;
}

void CPropertySheet::SetTitle(LPCTSTR title) {
  m_strCaption = title ? title : u"";
  // Before the window exists the title is only stored, and DoModal writes it into the template.
  if (m_hWnd) SetWindowText(m_strCaption);
}

INT_PTR CPropertySheet::DoModal() {
  // The sheet's own template: a captioned pop-up without controls, in the pages' font.
  m_template.assign(sizeof(DLGTEMPLATE), 0);
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  header.cx = 100;
  header.cy = 100;
  std::memcpy(m_template.data(), &header, sizeof header);
  PutWord(&m_template, 0);  // no menu
  PutWord(&m_template, 0);  // the dialog class
  PutText(&m_template, m_strCaption);
  // DS_SETFONT makes the point size and the face name a required part of the template, right after
  // the title.
  PutWord(&m_template, 9);
  PutText(&m_template, u"Tahoma");
  m_lpDialogTemplate = reinterpret_cast<LPCDLGTEMPLATE>(m_template.data());
  // The page windows of an earlier run are gone, so no page counts as active and SetActivePage
  // will open one anew.
  m_nActive = -1;
  INT_PTR result = CDialog::DoModal();
  m_nActive = -1;
  return result;
}

BOOL CPropertySheet::OnInitDialog() {
  // The base class may resize the sheet, so the client area is measured afterwards.
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (!m_tab.Create(WS_CHILD | WS_VISIBLE | TCS_BOTTOM, client, this, AFX_IDC_TAB_CONTROL)) return TRUE;
  m_tab.SetFont(GetFont(), FALSE);
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = m_pages[static_cast<size_t>(i)];
    // A page without a caption of its own takes the one from its template.
    if (page->m_strCaption.IsEmpty()) {
      std::vector<BYTE> bytes;
      if (LoadTemplateBytes(page->m_lpszTemplateName, &bytes))
        page->m_strCaption = TemplateCaption(bytes.data(), bytes.size());
    }
    m_tab.InsertItem(i, page->m_strCaption);
  }
  Layout();
  // A start page beyond the last falls back to the first: 5 with three pages gives 0.
  int start = static_cast<int>(m_nStartPage) < GetPageCount() ? static_cast<int>(m_nStartPage) : 0;
  SetActivePage(start);
  return TRUE;
}

RECT CPropertySheet::PageArea() const {
  CRect client;
  GetClientRect(&client);
  CRect area = client;
  // AdjustRect turns the tab control's outer rectangle into the area its tabs leave free.
  if (m_tab.m_hWnd) const_cast<CTabCtrl&>(m_tab).AdjustRect(FALSE, &area);
  return area;
}

void CPropertySheet::Layout() {
  if (!m_tab.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  CRect area = PageArea();
  // The tab control covers only the strip below the page: a client height of 268 and an area
  // ending at 245 put it at 245, 23 high.
  m_tab.MoveWindow(0, area.bottom, client.Width(), client.bottom - area.bottom);
  if (CPropertyPage* page = GetActivePage())
    if (page->m_hWnd) page->MoveWindow(&area);
}

BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* next = GetPage(index);
  if (!next) return FALSE;
  // Before the sheet is shown, the call only chooses the page to start with.
  if (!m_hWnd) {
    m_nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == m_nActive) return TRUE;
  CPropertyPage* current = GetActivePage();
  if (current && current->m_hWnd && !current->OnKillActive()) {
    // A tap has already moved the tab selection, so a refused change must put it back.
    m_tab.SetCurSel(m_nActive);
    return FALSE;
  }
  if (!next->m_hWnd && !next->CreatePage(this)) return FALSE;
  CRect area = PageArea();
  next->MoveWindow(&area);
  if (!next->OnSetActive()) {
    m_tab.SetCurSel(m_nActive);
    return FALSE;
  }
  if (current && current->m_hWnd) current->ShowWindow(SW_HIDE);
  // Changed only after both pages have agreed; until then GetActivePage still gives the old page.
  m_nActive = index;
  if (m_tab.GetCurSel() != index) m_tab.SetCurSel(index);
  next->ShowWindow(SW_SHOW);
  if (HWND first = ::GetNextDlgTabItem(next->m_hWnd, nullptr, FALSE)) ::SetFocus(first);
  return TRUE;
}

void CPropertySheet::OnTabChange(NMHDR*, LRESULT* result) {
  SetActivePage(m_tab.GetCurSel());
  *result = 0;
}

void CPropertySheet::OnSize(UINT, int, int) {
  Default();
  // WM_SIZE can come before OnInitDialog has made the tab control; Layout then does nothing.
  Layout();
}

void CPropertySheet::OnOK() {
  CPropertyPage* current = GetActivePage();
  // A refusal by the active page keeps the whole sheet open, before any page has had its OnOK.
  if (current && current->m_hWnd && !current->OnKillActive()) return;
  // Pages never opened have no window and so no input to take over.
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd) page->OnOK();
  EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd) page->OnCancel();
  EndDialog(IDCANCEL);
}
