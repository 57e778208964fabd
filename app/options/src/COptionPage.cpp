/*
 * Gives the option pages their common frame (caption, soft-key bar, title strip and font) and
 * opens the page that belongs to a menu command. A page calls InitPage once its window exists and
 * gives up if that fails; its OnSize then renews the caption and title. The constructor reads the
 * edition flag and the screen's dpi, so both must be set before a page is built.
 */
#include <aygshell.h>

#include "OptionPages.h"
#include "OptionSettings.h"
#include "TouchEdition.h"
#include "Translation.h"

COptionPage::COptionPage(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  if (!g_bTouchEdition) {
    LOGFONT face{};
    HDC dc = ::GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ::ReleaseDC(nullptr, dc);
    // A negative height asks for character height instead of cell height: -13 at 96 dpi, -26 at
    // 192.
    face.lfHeight = -(dpi * 13 / 96);
    face.lfWeight = FW_NORMAL;
    wcscpy(face.lfFaceName, u"Tahoma");
    m_font.CreateFontIndirect(&face);
  }
}

COptionPage::~COptionPage() = default;

int COptionPage::ScaleY(int v) const {
  HDC dc = ::GetDC(m_hWnd);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ::ReleaseDC(m_hWnd, dc);
  return v * dpi / 96;
}

int COptionPage::ScaleX(int v) const {
  HDC dc = ::GetDC(m_hWnd);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ::ReleaseDC(m_hWnd, dc);
  return v * dpi / 96;
}

void COptionPage::SetCaption() { SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel"); }

bool COptionPage::InitPage() {
  SetCaption();
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  bar.hwndParent = m_hWnd;
  bar.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
  bar.nToolBarId = IDR_OPTION_MENU_BAR;
  bar.hInstRes = AfxGetResourceHandle();
  if (!SHCreateMenuBar(&bar)) {
    // Nothing read, nothing to write: the page does not open.
    EndDialog(-1);
    return false;
  }
  m_hMenuBar = bar.hwndMB;
  TranslateSoftKeys(m_hMenuBar, {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}});
  return true;
}

void COptionPage::PlaceTitle(CWnd& title) {
  if (!title.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // Two pixels hang over at the left, top and right, so those edges of the title fall outside the
  // page.
  title.MoveWindow(-2, -2, client.Width() + 4, ScaleY(28));
}

void COptionPage::ApplyFont(std::initializer_list<int> ids) {
  // Without a font handle the controls keep the dialog's own font. Those that get m_font only
  // borrow it, so it must outlive their use of it.
  if (g_bTouchEdition || !m_font.m_hObject) return;
  for (int id : ids)
    if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_font, TRUE);
}

// True means the command belongs to an option page, not that the user pressed OK: DoModal's result
// is dropped.
bool RunOptionsCommand(UINT command, CWnd* parent) {
  switch (command) {
    case ID_OPTIONS_AUTO_UPDATE: {
      COptionAutoUpdateDlg page(parent);
      page.DoModal();
      return true;
    }
    case ID_OPTIONS_GENERAL: {
      COptionDownloadDlg page(parent);
      page.DoModal();
      return true;
    }
    case ID_OPTIONS_NETWORK: {
      COptionNetworkDlg page(parent);
      page.DoModal();
      return true;
    }
    case ID_OPTIONS_STORAGE: {
      COptionStorageDlg page(parent);
      page.DoModal();
      return true;
    }
  }
  return false;
}
