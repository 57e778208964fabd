// The wizard's OPML import and templates pages.
#include "CNewWizardDlg.h"
#include "OpmlDisplayDlg.h"
#include "TemplatesDisplayDlg.h"

void CNewWizardDlg::ShowOpmlPage(const CString& path) {
  CString file = path;  // the first page, which holds it, goes first
  DeleteCurrentPage();
  // Emptied before the new page gets the list, so that selections from an earlier import are not
  // carried over.
  m_SelectedUrls.RemoveAll();
  m_pOpmlPage = new COpmlDisplayDlg(file, m_SelectedUrls, this);
  m_pOpmlPage->Create(IDD_OPML_DISPLAY, this);
  m_pOpmlPage->SetStore(m_pStore);
  PlacePage(m_pOpmlPage);
}

void CNewWizardDlg::ShowTemplatesPage() {
  DeleteCurrentPage();
  m_SelectedUrls.RemoveAll();
  // Takes an empty path, as the templates page is not opened for one chosen file.
  m_pTemplatesPage = new CTemplatesDisplayDlg(CString(), m_SelectedUrls, this);
  m_pTemplatesPage->Create(IDD_TEMPLATES_DISPLAY, this);
  m_pTemplatesPage->SetStore(m_pStore);
  PlacePage(m_pTemplatesPage);
}

// Null pointers make a second call harmless, as when the destructor runs after a page change.
void CNewWizardDlg::DeleteImportPages() {
  delete m_pOpmlPage;
  m_pOpmlPage = nullptr;
  delete m_pTemplatesPage;
  m_pTemplatesPage = nullptr;
}

CWnd* CNewWizardDlg::OpmlPageWindow() const { return m_pOpmlPage; }

CWnd* CNewWizardDlg::TemplatesPageWindow() const { return m_pTemplatesPage; }

// A page that does not exist raises no objection; one that does can keep the wizard open.
bool CNewWizardDlg::ImportPagesMayFinish() const {
  if (m_pOpmlPage && !m_pOpmlPage->OkMayFinish()) return false;
  if (m_pTemplatesPage && !m_pTemplatesPage->OkMayFinish()) return false;
  return true;
}

bool CNewWizardDlg::OpmlPageShowsChosenFile() const { return m_pOpmlPage && m_pOpmlPage->IsStartMenuOfChosenFile(); }
