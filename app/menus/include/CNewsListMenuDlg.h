// The headline list's full-screen menu of the touch layout: the channel commands, and the options page with the
// option dialogs and the about box.
#pragma once

#include "CXTHtmlDialog.h"

class CNewsListDlg;
class CTVTFullScreenMenu;
class CTouchMenuItem;
struct TouchToolBar;

#define IDD_NEWS_LIST_MENU 197

class CNewsListMenuDlg : public CXTHtmlDialog {
public:
  enum { MainMenu = 1, OptionsMenu = 2 };

  explicit CNewsListMenuDlg(CWnd* parent);
  ~CNewsListMenuDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  void BuildMenuItems();
  static void OnNewsListMenuCommand(HWND owner, int userValue, int command, CTouchMenuItem* row);
  static void OnOptionsMenuCommand(HWND owner, int userValue, int command, CTouchMenuItem* row);

  // The list and bar of the current mode.
  CTVTFullScreenMenu* CurrentMenu() const { return m_nMode == MainMenu ? m_pMainMenu : m_pOptionsMenu; }
  TouchToolBar* CurrentToolBar() const { return m_nMode == MainMenu ? m_pMainToolBar : m_pSubToolBar; }
  void SwitchMode(int mode);

  TouchToolBar* m_pMainToolBar = nullptr;
  TouchToolBar* m_pSubToolBar = nullptr;
  CTVTFullScreenMenu* m_pMainMenu = nullptr;
  CTVTFullScreenMenu* m_pOptionsMenu = nullptr;
  COLORREF m_crHighlight = 0;
  int m_nMode = MainMenu;
  // The headline list the commands go to.
  CWnd* m_pList = nullptr;
  // "Exit Tarvel" was chosen: the runner ends the list and sends Exit once the menu has ended.
  bool m_bExitAfterClose = false;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSize(UINT type, int cx, int cy);
  void SetCaption();
  DECLARE_MESSAGE_MAP()
};

// The headline list's timer 5: runs the menu over the list. After "Exit Tarvel" the list ends too and Exit reaches
// the main window once the list's loop has returned.
int RunNewsListMenuDialog(CNewsListDlg* list);
