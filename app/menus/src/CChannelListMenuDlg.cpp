/*
 * Runs the full-screen menu of the channel list, which has three lists in one dialog: commands,
 * settings and languages. m_nMode picks the list and tool bar that painting, pen and keys work on,
 * and SwitchMode changes it and redraws at once. WindowProc offers messages to the pen routing
 * first; a chosen row comes back through a static callback that finds the dialog from its window
 * handle. The language list is built from the translation folders on disk, and a choice is written
 * to the profile. Exit is only noted in a flag, which RunChannelListMenu acts on after the modal
 * loop.
 */
#include "CChannelListMenuDlg.h"

#include <aygshell.h>
#include <shellapi.h>

#include <vector>

#include "AboutBox.h"
#include "AppFolder.h"
#include "CCeFileFind.h"
#include "CMainFrame.h"
#include "CTVTFullScreenMenu.h"
#include "MenuPage.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TouchEdition.h"
#include "TouchMenuPaint.h"
#include "TouchMenuPen.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

using menupage::Pick;

// Tool-bar press of the menu: one pair for the program.
TouchMenuPen g_pen;

using menupage::Row;
// The last number is the id the list's callback receives: "Export" shows icon 254 at 96 dots per
// inch or 281 at 192, and arrives in OnMainMenuItem as 3. These ids are separate from the tool
// bar's commands, where 1 means close and not exit.
const Row kMainRows[] = {{u"New Channel", 242, 295, 2},   {u"Delete All Data", 330, 336, 9},
                         {u"Export", 254, 281, 3},        {u"Language", 345, 346, 8},
                         {u"Get More Apps", 351, 352, 10}, {u"Exit Tarvel", 253, 297, 1}};
const Row kSettingsRows[] = {{u"General", 258, 277, 101},
                             {u"Auto Update", 257, 276, 102},
                             {u"Data Storage", 259, 278, 103},
                             {u"Network", 260, 279, 104},
                             {u"About", 256, 268, 4}};

const WCHAR* const kDefaultMoreApps = u"https://www.ketterby.com/mobile_project_list.php?osid=1&referral_pid=64";

// The callbacks are static and get just a window handle. The result is null when the handle has no
// permanent MFC object or belongs to another class, so callers that use it test it.
CChannelListMenuDlg* DialogOf(HWND owner) {
  return dynamic_cast<CChannelListMenuDlg*>(CWnd::FromHandlePermanent(owner));
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

HWND ViewWindow() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame && frame->m_wndView.GetSafeHwnd()) return frame->m_wndView.GetSafeHwnd();
  return MainWindow();
}

// SendMessage returns after the command has been handled, so a dialog opened by it has closed by
// the time the caller goes on.
void SendCommand(HWND target, UINT command) {
  if (target) ::SendMessage(target, WM_COMMAND, command, 0);
}

// The "#Language:" name of a translation file, or empty: complete lines only, each trimmed before the test.
CString LanguageNameOf(const CString& path) {
  FILE* file = _wfopen(path, u"rb");
  if (!file) return CString();
  unsigned char mark[2] = {};
  CString name;
  // Only files that begin with the little-endian UTF-16 byte order mark are read; others give an
  // empty name, and ReadLanguageFolders then skips their folder.
  if (std::fread(mark, 1, 2, file) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    CString buffer;
    unsigned char piece[254];
    size_t got = 0;
    bool found = false;
    int odd = -1;
    while (!found && (got = std::fread(piece, 1, sizeof piece, file)) > 0) {
      std::vector<WCHAR> units;
      size_t i = 0;
      // A character can be split between two reads. Its low byte waits in odd and is joined with
      // the first byte of the next piece: 0x41 kept and 0x00 read next give 0x0041, the letter A.
      if (odd >= 0) {
        units.push_back(static_cast<WCHAR>(odd | piece[0] << 8));
        i = 1;
        odd = -1;
      }
      for (; i + 1 < got; i += 2) units.push_back(static_cast<WCHAR>(piece[i] | piece[i + 1] << 8));
      if (i < got) odd = piece[i];
      buffer += CString(units.data(), static_cast<int>(units.size()));
      int feed;
      while ((feed = buffer.Find(u'\n')) >= 0) {
        CString line = buffer.Left(feed);
        line.Trim();
        buffer = buffer.Mid(feed + 1);
        // The tag is ten characters long, so "#Language: Deutsch" leaves " Deutsch", which the
        // second Trim turns into "Deutsch".
        if (line.Left(10) == u"#Language:") {
          name = line.Mid(10);
          name.Trim();
          found = true;
          break;
        }
      }
    }
  }
  std::fclose(file);
  return name;
}

}  // namespace

void ReadLanguageFolders(const CString& programFolder, std::list<CString>& names, std::map<CString, CString>& folders) {
  names.clear();
  folders.clear();
  CString base = programFolder + u"\\Localization\\";
  CCeFileFind find;
  int more = find.FindFile(base + u"*");
  while (more) {
    // FindNextFile loads the entry that the getters below describe, and its result tells whether
    // another follows. The last entry is therefore still handled after more has become 0.
    more = find.FindNextFile();
    if (!find.IsDirectory()) continue;
    CString entry = find.GetFileName();
    if (entry == u"." || entry == u"..") continue;
    CString name = LanguageNameOf(base + entry + u"\\Default.txt");
    if (name.IsEmpty()) continue;
    // Upper case matches what CurrentLanguage returns, so the two can be compared directly.
    entry.MakeUpper();
    names.push_back(name);
    folders[name] = entry;
  }
}

CString MoreAppsAddress() {
  CString address = ReadRegistryString(u"MoreAppsAddress", u"");
  return address.IsEmpty() ? CString(kDefaultMoreApps) : address;
}

// The saved setting wins over the user's locale, but the locale is checked first: if it can't be
// read or is shorter than two characters, the result is empty even with a setting saved.
CString CurrentLanguage() {
  WCHAR abbreviation[16] = {};
  if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, abbreviation, 16) <= 0) return CString();
  abbreviation[15] = 0;
  CString locale(abbreviation);
  if (locale.GetLength() < 2) return CString();
  CString current = ReadRegistryString(u"Language", u"");
  if (current.IsEmpty()) current = locale;
  current.MakeUpper();
  return current;
}

BEGIN_MESSAGE_MAP(CChannelListMenuDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CChannelListMenuDlg::CChannelListMenuDlg(CWnd* parent, int mode) : CDialog(IDD_CHANNEL_LIST_MENU, parent) {
  m_nMode = mode;
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  m_strProgramFolder = folder;
}

CChannelListMenuDlg::~CChannelListMenuDlg() {
  delete m_pMainMenu;
  delete m_pSettingsMenu;
  delete m_pLanguageMenu;
  delete m_pMainToolBar;
  delete m_pSubToolBar;
}

CTVTFullScreenMenu* CChannelListMenuDlg::CurrentMenu() const {
  switch (m_nMode) {
    case MainMenu:
      return m_pMainMenu;
    case SettingsMenu:
      return m_pSettingsMenu;
    default:
      return m_pLanguageMenu;
  }
}

// The settings and language lists share one bar. Its left button sends 7, which ends the menu,
// while the main bar's left button sends 5, which opens the settings.
TouchToolBar* CChannelListMenuDlg::CurrentToolBar() const { return m_nMode == MainMenu ? m_pMainToolBar : m_pSubToolBar; }

BOOL CChannelListMenuDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  if (g_bTouchEdition) {
    FillScreenBelowTop(m_hWnd);
  } else {
    m_hMenuBar = NewSoftKeyBar(m_hWnd, IDR_MENU_SOFTKEYS);
    if (!m_hMenuBar) return -1;
    TranslateSoftKeys(m_hMenuBar, {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}});
    ::SendMessage(m_hMenuBar, TB_HIDEBUTTON, IDOK, TRUE);
  }
  BuildMenuItems();
  if (g_bTouchEdition) {
    HINSTANCE instance = AfxGetResourceHandle();
    m_pMainToolBar = menupage::NewToolBar(instance, 264, 296, 5);
    m_pSubToolBar = menupage::NewToolBar(instance, 265, 301, 7);
    // The window showed before its lists and bars were made: paint it again with them.
    Invalidate(TRUE);
  }
  return TRUE;
}

void CChannelListMenuDlg::BuildMenuItems() {
  InitDpiScale();
  RECT client;
  GetClientRect(&client);
  HINSTANCE instance = AfxGetResourceHandle();
  // Masking to 31 bits keeps the value from going negative. The callbacks here ignore it.
  int userValue = static_cast<int>(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF);
  // The lists end where the bar begins: a client height of 588 with a 40 pixel bar leaves 548.
  int height = client.bottom - menupage::BarHeight();
  m_pMainMenu = new CTVTFullScreenMenu(true, true);
  m_pSettingsMenu = new CTVTFullScreenMenu(true, true);
  m_pLanguageMenu = new CTVTFullScreenMenu(true, true);
  m_pMainMenu->Create(userValue, m_hWnd, 0, 0, client.right, height, &OnMainMenuItem);
  m_pSettingsMenu->Create(userValue, m_hWnd, 0, 0, client.right, height, &OnSettingsMenuItem);
  m_pLanguageMenu->Create(userValue, m_hWnd, 0, 0, client.right, height, &OnLanguageItem);
  menupage::AddRows(m_pMainMenu, instance, kMainRows);
  menupage::AddRows(m_pSettingsMenu, instance, kSettingsRows);

  ReadLanguageFolders(m_strProgramFolder, m_languageNames, m_languageFolders);
  CString current = CurrentLanguage();
  bool folderIsCurrent = false;
  for (const auto& pair : m_languageFolders)
    if (pair.second == current) folderIsCurrent = true;
  // English has no folder of its own to match, so it is checked when no folder found on disk
  // equals the current language. That covers a saved "ENU" and also a language whose folder is
  // absent.
  int englishCheck = folderIsCurrent ? -1 : (g_bTouchEdition ? Pick(265, 301) : 378);
  m_pLanguageMenu->AddItem(Translate(u"English"), instance, -1, englishCheck, 1000);
  m_pLanguageMenu->SetItemChecked(1000, englishCheck != -1);
  int index = 0;
  for (const CString& name : m_languageNames) {
    ++index;
    int check = m_languageFolders[name] == current ? Pick(265, 301) : -1;
    // Ids count from 1001 in the order of m_languageNames, and OnLanguageItem counts through the
    // same list to get back to the name. The list must not change while the menu is up.
    m_pLanguageMenu->AddItem(Translate(name), instance, -1, check, 1000 + index);
    m_pLanguageMenu->SetItemChecked(1000 + index, check != -1);
  }
  m_pLanguageMenu->Refresh(0);
}

void CChannelListMenuDlg::SwitchMode(int mode) {
  m_nMode = mode;
  menupage::DrawNow(m_hWnd, CurrentMenu(), CurrentToolBar());
}

void CChannelListMenuDlg::OnMainMenuItem(HWND owner, int, int command, CTouchMenuItem*) {
  CChannelListMenuDlg* dialog = DialogOf(owner);
  if (!dialog) return;
  UINT sent = 0;
  switch (command) {
    case 2:
      sent = ID_NEW;
      break;
    case 9:
      sent = ID_DELETE_ALL_DATA;
      break;
    case 3:
      sent = ID_EXPORT;
      break;
    case 8:
      dialog->SwitchMode(LanguageList);
      return;
    case 10: {
      // The menu is hidden before the browser opens so that it does not cover it, then closed.
      dialog->ShowWindow(SW_HIDE);
      CString address = MoreAppsAddress();
      SHELLEXECUTEINFO info{};
      info.cbSize = sizeof info;
      info.lpVerb = u"Open";
      info.lpFile = address;
      info.hwnd = MainWindow();
      info.nShow = SW_SHOW;
      ShellExecuteEx(&info);
      ::SendMessage(owner, WM_CLOSE, 0, 0);
      return;
    }
    case 1:
      // Exit runs once the menu's loop has ended (see RunChannelListMenu).
      dialog->m_bExitAfterClose = true;
      ::SendMessage(owner, WM_CLOSE, 0, 0);
      return;
    default:
      return;
  }
  dialog->ShowWindow(SW_HIDE);
  SendCommand(MainWindow(), sent);
  // The command ran to its end inside SendMessage and may have taken this window with it, hence
  // the test before closing.
  if (::IsWindow(owner)) ::SendMessage(owner, WM_CLOSE, 0, 0);
}

// Unlike the main commands, these leave the menu open, so several options can be changed in a row.
void CChannelListMenuDlg::OnSettingsMenuItem(HWND owner, int, int command, CTouchMenuItem*) {
  switch (command) {
    case 101:
      SendCommand(ViewWindow(), ID_GENERAL);
      break;
    case 102:
      SendCommand(ViewWindow(), ID_AUTO_UPDATE);
      break;
    case 103:
      SendCommand(ViewWindow(), ID_DATA_STORAGE);
      break;
    case 104:
      SendCommand(MainWindow(), ID_NETWORK);
      break;
    case 4:
      ShowProgramAboutBox();
      break;
    default:
      return;
  }
  // The dialog belonged to the main window, which it activated as it closed: the keys come back to the menu.
  if (::IsWindow(owner)) ::SetForegroundWindow(owner);
}

void CChannelListMenuDlg::OnLanguageItem(HWND owner, int, int command, CTouchMenuItem*) {
  CChannelListMenuDlg* dialog = DialogOf(owner);
  if (!dialog || command < 1000) return;
  CString value;
  if (command == 1000) {
    value = u"ENU";
  } else {
    int index = 1000;
    for (const CString& name : dialog->m_languageNames)
      if (++index == command) value = dialog->m_languageFolders[name];
    // Reached with an empty value when the id is beyond the last name; nothing is saved then and
    // the menu stays.
    if (value.IsEmpty()) return;
  }
  AfxGetApp()->WriteProfileString(u"Settings", u"Language", value);
  ::SendMessage(owner, WM_CLOSE, 0, 0);
}

LRESULT CChannelListMenuDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages arrive before the window is attached and before BuildMenuItems has run. CurrentMenu
  // is null until then, and they go straight to the base class.
  CTVTFullScreenMenu* menu = m_hWnd ? CurrentMenu() : nullptr;
  if (menu) {
    LRESULT result = 0;
    int command = -1;
    if (menupage::RoutePen(g_pen, m_hWnd, menu, CurrentToolBar(), message, wParam, lParam, &result, &command)) {
      // command keeps its -1 unless a tool-bar button was released, so ordinary pen and timer
      // messages fall through both tests.
      if (command == 1 || command == 7)
        EndDialog(IDOK);
      else if (command == 5)
        SwitchMode(SettingsMenu);
      return result;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CChannelListMenuDlg::PreTranslateMessage(MSG* message) {
  CTVTFullScreenMenu* menu = m_hWnd ? CurrentMenu() : nullptr;
  if (message->message == WM_KEYDOWN && menu) {
    switch (message->wParam) {
      case VK_RETURN:
        // Enter is used up here, because the dialog's own handling would take it as the default
        // button. The arrows move the selection and still go on to the base class.
        menu->InvokeCallback(m_hWnd);
        return TRUE;
      case VK_UP:
        menu->SelectPrevious();
        break;
      case VK_DOWN:
        menu->SelectNext();
        break;
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(message);
}

BOOL CChannelListMenuDlg::OnEraseBkgnd(CDC* target) {
  menupage::EraseBackground(m_hWnd, target->GetSafeHdc(), CurrentMenu(), CurrentToolBar());
  // TRUE tells Windows the background is done, so the default brush doesn't flash over the
  // picture.
  return TRUE;
}

void CChannelListMenuDlg::OnPaint() {
  PaintTouchMenu(m_hWnd, m_crHighlight, {m_pMainMenu, m_pSettingsMenu}, {m_pMainToolBar, m_pSubToolBar}, CurrentMenu(),
                 CurrentToolBar(), menupage::ListBottom(m_hWnd), menupage::BarTop(m_hWnd), menupage::BarHeight());
}

void CChannelListMenuDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  // WM_SIZE can come while the window is being created, before there are lists to resize.
  if (m_pMainMenu && m_pSettingsMenu && m_pLanguageMenu) {
    RECT client;
    GetClientRect(&client);
    CurrentMenu()->Resize(client.right, menupage::ListHeight(m_hWnd));
  }
}

INT_PTR RunChannelListMenu(CWnd* parent, int mode) {
  CChannelListMenuDlg dialog(parent, mode);
  INT_PTR result = dialog.DoModal();
  // Exit after the menu's own loop has ended, from the program's loop: no screen runs on a destroyed frame.
  if (dialog.m_bExitAfterClose) {
    // Posted and not sent, so the command waits in the queue until this function and its callers
    // have returned to the message loop.
    if (HWND main = MainWindow()) ::PostMessage(main, WM_COMMAND, ID_EXIT, 0);
  }
  return result;
}
