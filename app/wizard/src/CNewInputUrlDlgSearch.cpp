// The keyword search of the input page (mode 5).
#include "CNewInputUrlDlg.h"

#include "Translation.h"

void CNewInputUrlDlg::BuildSearchRows() {}

void CNewInputUrlDlg::OnSearchCommand(int) {}

bool CNewInputUrlDlg::OnSearchOK() { return false; }

void CNewInputUrlDlg::AddChosenResults() {}

CString CNewInputUrlDlg::SearchPageTitle() const { return Translate(u"Enter channel properties"); }

void CNewInputUrlDlg::UpdateSearchFinish() {}
