// The wizard's page for a typed feed address (mode 1), the Google Reader account (mode 4) and the keyword search
// (mode 5). Its values are rows of a full-screen menu: in the touch layout a tapped row opens the text editor, in
// the soft-key layout an edit box lies over the selected row.
#pragma once

#include <afxwin.h>

#include <map>

#include "CList.h"
#include "WizardLook.h"

class COPMLXML;
class CTVTFullScreenMenu;
class CTouchMenuItem;
struct TouchToolBar;

#define IDD_NEW_INPUT_URL 239
#define IDC_INPUT_EDIT 1060
#define ID_WIZARD_BACK_TO_FIRST 32905
#define ID_WIZARD_FINISH 32893

// The rows' command ids.
enum InputRow { kInputRowFirst = 4, kInputRowSecond = 5, kInputRowAction = 6, kInputRowThird = 7 };

class CNewInputUrlDlg : public CDialog {
public:
  CNewInputUrlDlg(COPMLXML* store, int mode, CWnd* parent = nullptr);
  ~CNewInputUrlDlg() override;

  COLORREF m_crHighlight;
  CTVTFullScreenMenu* m_pMenu = nullptr;
  TouchToolBar* m_pToolBar = nullptr;
  HFONT m_hFont;
  HFONT m_hBoldFont;
  int m_nMode;
  COPMLXML* m_pStore;
  CString m_strUrl;    // mode 1: the feed address; mode 4: the user name; mode 5: the keywords
  CString m_strTitle;  // mode 1: the channel title; mode 4: the password
  CString m_strLabel;  // mode 4: the folders to synchronise, ";" between them
  int m_bSync = 0;
  std::map<CString, CString> m_Titles;  // mode 5: result address -> title
  CList<CString> m_ResultUrls;         // mode 5: result addresses in the answer's order
  CList<CString> m_ChosenUrls;         // mode 5: the ticked ones
  int m_bOkFinishes = 0;
  CEdit m_Edit;

  void BuildMenu(int selectFirst);
  // The title of the page in its mode.
  CString PageTitle() const;
  static void OnMenuItem(HWND owner, int userValue, int command, CTouchMenuItem* row);

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

private:
  void OnCommand(int command);
  bool HandleKey(WPARAM key);
  void Paint(HDC dc);
  void PlaceEditBox();
  // Soft keys: the edit box's text into the selected row's value (trimmed), the menu built again with the same
  // row selected, and in mode 4 the setting written.
  void TakeEditBox();
  // Writes the account value of a row to the settings (mode 4).
  void StoreAccountValue(int row);
  // Touch layout: the text editor on a value; true when it was saved (value trimmed).
  bool EditValue(CString& value, BOOL password);
  void DownloadTitle();
  // The file a download of the page lands in: the data root's ChannelData\Validate~.xml (the folder made when
  // missing).
  static CString DownloadFile();
  void Save();
  void UpdateLeftSoftKey();

  // The keyword search of mode 5, kept in CNewInputUrlDlgSearch.cpp.
  void BuildSearchRows();
  void OnSearchCommand(int command);
  // Asks the search service through the download dialog; the answer's entries become the result rows.
  void RunSearch();
  // Soft keys, OK in mode 5: true when the search handled it (no results yet).
  bool OnSearchOK();
  // OK in mode 5 with ticked results: adds them.
  void AddChosenResults();
  CString SearchPageTitle() const;
  // Sets m_bOkFinishes for mode 5 while painting.
  void UpdateSearchFinish();

  HWND m_hMenuBar = nullptr;
  static ToolBarPress s_press;
};
