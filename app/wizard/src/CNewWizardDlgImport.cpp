// The wizard's OPML import and templates pages.
#include "CNewWizardDlg.h"

void CNewWizardDlg::ShowOpmlPage(const CString&) {}

void CNewWizardDlg::ShowTemplatesPage() {}

void CNewWizardDlg::DeleteImportPages() {}

CWnd* CNewWizardDlg::OpmlPageWindow() const { return nullptr; }

CWnd* CNewWizardDlg::TemplatesPageWindow() const { return nullptr; }

bool CNewWizardDlg::ImportPagesMayFinish() const { return true; }

bool CNewWizardDlg::OpmlPageShowsChosenFile() const { return false; }
