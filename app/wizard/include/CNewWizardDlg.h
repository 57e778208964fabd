// The new-channel wizard: a modal dialog that shows one page at a time as a child filling it (the first page,
// the OPML import page, the templates page, the address and account page), swaps them on the pages' WM_WIZARD_*
// messages, runs the online download between two pages, and tells its creator whether channels were added.
#pragma once

#include <afxwin.h>

#include <vector>

#include "CList.h"
#include "WizardLook.h"

class COPMLXML;
class CNewChannelDlg;
class CNewInputUrlDlg;
class COpmlDisplayDlg;
class CTemplatesDisplayDlg;
struct TouchToolBar;

#define IDD_NEW_WIZARD 171

class CNewWizardDlg : public CDialog {
public:
  CNewWizardDlg(COPMLXML* store, CWnd* parent);
  ~CNewWizardDlg() override;

  int m_bChannelsAdded = 0;
  COLORREF m_crHighlight;
  TouchToolBar* m_pToolBar = nullptr;
  HFONT m_hFont;
  HFONT m_hBoldFont;
  CNewChannelDlg* m_pFirstPage = nullptr;
  COpmlDisplayDlg* m_pOpmlPage = nullptr;
  CTemplatesDisplayDlg* m_pTemplatesPage = nullptr;
  CNewInputUrlDlg* m_pInputPage = nullptr;
  COPMLXML* m_pStore;
  CList<CString> m_SelectedUrls;

  // The page shown now, null during the online download.
  CWnd* CurrentPage() const;

  BOOL PreTranslateMessage(MSG* message) override;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

private:
  void OnNext(WPARAM next);
  void OnBack(UINT message, WPARAM leave, LPARAM finish);
  void OnFinishFromInput();
  void OnSize();
  void Paint(HDC dc);
  // Deletes the page shown now; the rectangle a new page fills.
  void DeleteCurrentPage();
  RECT PageRect() const;
  // Shows a created page over the client rectangle and gives it the focus.
  void PlacePage(CWnd* page);
  // A new first page; with a row (command id) selected unless 0.
  void ShowFirstPage(int row);
  void ShowInputPage(int mode);

  // The pages that exist now, in the order first, OPML, templates, input.
  std::vector<CWnd*> Pages() const;

  // The OPML import and templates pages (CNewWizardDlgImport.cpp).
  void ShowOpmlPage(const CString& path);
  void ShowTemplatesPage();
  void DeleteImportPages();
  CWnd* OpmlPageWindow() const;
  CWnd* TemplatesPageWindow() const;
  // Whether every import page shown lets the soft-key OK end the wizard.
  bool ImportPagesMayFinish() const;
  // The OPML page still shows the start menu of a file the user chose.
  bool OpmlPageShowsChosenFile() const;

  static ToolBarPress s_press;
};

// Runs the wizard modally on the channel store; 1 when channels were added.
int RunNewChannelWizard(COPMLXML* store, CWnd* parent = nullptr);
// The main view's New (and the first run's road to it) opens the wizard.
void InstallWizardScreens();
