// The wizard's first page: the seven ways to add channels as a full-screen menu. A chosen row records its way
// (NewChannelMode) and, for "Import OPML file", the chosen file; then the page asks the wizard for the next page.
#pragma once

#include <afxwin.h>

#include "WizardLook.h"

class CTVTFullScreenMenu;
class CTouchMenuItem;
struct TouchToolBar;

#define IDD_NEW_CHANNEL 170
#define IDR_NEW_CHANNEL_MENU 172
#define ID_NEW_CHANNEL_NEXT 32846
#define ID_NEW_CHANNEL_CANCEL 32845

// The ways to add channels.
enum NewChannelMode {
  kModeOpmlList = 0,
  kModeFeedAddress = 1,
  kModeInstalledTemplates = 2,
  kModeOnlineDownload = 3,
  kModeGoogleReader = 4,
  kModeKeywordSearch = 5,
  kModeNothingChosen = 6,
};

// The rows' command ids.
enum NewChannelRow {
  kRowBrowseCatalog = 3,
  kRowFeedAddress = 4,
  kRowTemplates = 5,
  kRowOnlineDownload = 6,
  kRowGoogleReader = 7,
  kRowImportOpml = 8,
  kRowSearch = 10,
};

class CNewChannelDlg : public CDialog {
public:
  explicit CNewChannelDlg(CWnd* parent);
  ~CNewChannelDlg() override;

  COLORREF m_crHighlight;
  TouchToolBar* m_pToolBar = nullptr;
  HFONT m_hFont;
  HFONT m_hBoldFont;
  int m_nMode = kModeNothingChosen;
  CTVTFullScreenMenu* m_pMenu = nullptr;
  CString m_strOpmlPath;
  CStatic m_stcTitle;
  CStatic m_stcText;
  CButton m_btnNext;

  // The page's title: touch layout, soft keys.
  static CString PageTitle();
  static void OnMenuItem(HWND owner, int userValue, int command, CTouchMenuItem* row);

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnNextKey() { SetTimer(1, 5); }
  afx_msg void OnCancelKey() { SetTimer(2, 5); }
  DECLARE_MESSAGE_MAP()

private:
  // Enter, Up and Down; false for other keys.
  bool HandleKey(WPARAM key);
  // The file of "Import OPML file": true with the chosen path.
  bool ChooseOpmlFile(CString& path);
  void Paint(HDC dc);

  static ToolBarPress s_press;
};
