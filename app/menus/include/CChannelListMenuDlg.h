// The channel list's full-screen menu: the main menu, the settings submenu and the language list.
#pragma once

#include <afxwin.h>

#include <list>
#include <map>

class CTVTFullScreenMenu;
class CTouchMenuItem;
class TouchToolBar;

#define IDD_CHANNEL_LIST_MENU 217
#define IDR_MENU_SOFTKEYS 347

class CChannelListMenuDlg : public CDialog {
public:
  enum { MainMenu = 1, SettingsMenu = 2, LanguageList = 3 };

  CChannelListMenuDlg(CWnd* parent, int mode);
  ~CChannelListMenuDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }

  void BuildMenuItems();
  static void OnMainMenuItem(HWND owner, int userValue, int command, CTouchMenuItem* row);
  static void OnSettingsMenuItem(HWND owner, int userValue, int command, CTouchMenuItem* row);
  static void OnLanguageItem(HWND owner, int userValue, int command, CTouchMenuItem* row);

  // The list and bar of the current mode.
  CTVTFullScreenMenu* CurrentMenu() const;
  TouchToolBar* CurrentToolBar() const;
  void SwitchMode(int mode);

  COLORREF m_crHighlight = 0;
  int m_nMode = MainMenu;
  CTVTFullScreenMenu* m_pMainMenu = nullptr;
  CTVTFullScreenMenu* m_pSettingsMenu = nullptr;
  CTVTFullScreenMenu* m_pLanguageMenu = nullptr;
  TouchToolBar* m_pMainToolBar = nullptr;
  TouchToolBar* m_pSubToolBar = nullptr;
  std::list<CString> m_languageNames;
  std::map<CString, CString> m_languageFolders;
  HWND m_hMenuBar = nullptr;
  // Where "Localization" is looked for: the program folder.
  CString m_strProgramFolder;
  // "Exit Tarvel" was chosen: the runner sends Exit once the dialog has ended.
  bool m_bExitAfterClose = false;

protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// Runs the menu modally; posts Exit to the main window afterwards when it was chosen.
INT_PTR RunChannelListMenu(CWnd* parent, int mode);
// Installs the menus (the channel list's and the headline list's), the language list and the about box into the
// main program's screens.
void InstallMenuScreens();

// The languages of the translation folders under programFolder\Localization: names in folder order, and
// name -> folder name in upper case. A folder without a readable Default.txt, its byte-order mark or a
// "#Language:" line in a complete line adds none.
void ReadLanguageFolders(const CString& programFolder, std::list<CString>& names, std::map<CString, CString>& folders);

// The address "Get More Apps" opens: Settings "MoreAppsAddress", else the built-in one.
CString MoreAppsAddress();
// The current language as the language list marks it: Settings "Language", else the locale's abbreviation; upper case.
CString CurrentLanguage();
