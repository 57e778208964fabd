/*
 * Shows the auto update settings, switches the page between an interval and a time of day, and
 * stores the choice. OnInitDialog fills the lists, selects the stored values and ends with
 * OnModeChange so that the visible controls fit the mode. OnOK writes the settings first and then
 * broadcasts WM_AUTOUPDATE_CHANGED, so a listener reads the new values. Check box 1031 is the
 * exception: OnUseAgency stores it at the click, so leaving the page without OK does not undo it.
 */
#ifndef WM_AUTOUPDATE_CHANGED
#define WM_AUTOUPDATE_CHANGED 0x880  // Monitor reschedules on it
#endif

#include "OptionPages.h"
#include "OptionSettings.h"
#include "TouchEdition.h"
#include "Translation.h"

// Chains to CDialog, since COptionPage declares no message map of its own.
BEGIN_MESSAGE_MAP(COptionAutoUpdateDlg, CDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(1031, &COptionAutoUpdateDlg::OnUseAgency)
  ON_CBN_SELCHANGE(1012, &COptionAutoUpdateDlg::OnModeChange)
END_MESSAGE_MAP()

COptionAutoUpdateDlg::COptionAutoUpdateDlg(CWnd* parent) : COptionPage(IDD_OPTION_AUTO_UPDATE, parent) {}

// Only attaches the controls; no values pass through here. CDialog::OnInitDialog triggers it, so
// the members have no window before that call.
void COptionAutoUpdateDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, 1006, m_title);
  DDX_Control(dx, 1012, m_mode);
  DDX_Control(dx, 1014, m_number);
  DDX_Control(dx, 1013, m_unit);
  DDX_Control(dx, 1035, m_lastUpdate);
  DDX_Control(dx, 1042, m_modeCaption);
  DDX_Control(dx, 1043, m_intervalCaption);
  DDX_Control(dx, 1044, m_lastUpdateCaption);
  DDX_Control(dx, 1057, m_time);
}

BOOL COptionAutoUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!InitPage()) return -1;
  const WCHAR* modes[] = {u"No auto update", u"When ActiveSync available", u"Connect automatically",
                          u"Connect on schedule"};
  for (const WCHAR* m : modes) m_mode.AddString(Translate(m));
  m_mode.SetCurSel(0);
  const WCHAR* units[] = {u"Minutes", u"Hours", u"Days"};
  for (const WCHAR* u : units) m_unit.AddString(Translate(u));
  m_unit.SetCurSel(0);
  // The setting holds the list index, not the number shown: index 0 is "01" and the default 19 is
  // "20".
  for (int i = 0; i < 20; ++i) {
    CString n;
    n.Format(u"%02d", i + 1);
    m_number.AddString(n);
  }
  m_number.SetCurSel(19);
  DWORD mode = GetSettingInt(u"AutoUpdateMode", 0);
  // A stored mode above 2 is shown as the schedule, the last entry.
  m_mode.SetCurSel(mode > 2 ? 3 : static_cast<int>(mode));
  m_storedNum = GetSettingInt(u"AutoUpdateTimeNum", 19);
  m_storedUnit = GetSettingInt(u"AutoUpdateTimeUnit", 0);
  // A stored value outside the list, such as 25, leaves nothing selected; OnOK then writes the
  // stored value back.
  m_number.SetCurSel(m_storedNum < 20 ? static_cast<int>(m_storedNum) : -1);
  m_unit.SetCurSel(m_storedUnit < 3 ? static_cast<int>(m_storedUnit) : -1);
  m_lastUpdate.SetWindowText(GetSettingText(u"LastUpdateTime", u""));
  // Starts from today's date because the control needs a whole valid date, though only the time of
  // day is stored.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  now.wHour = static_cast<WORD>(GetSettingInt(u"AutoUpdateScheduleHour", 12));
  now.wMinute = static_cast<WORD>(GetSettingInt(u"AutoUpdateScheduleMinute", 0));
  now.wSecond = static_cast<WORD>(GetSettingInt(u"AutoUpdateScheduleSecond", 0));
  now.wMilliseconds = 0;
  m_time.SetTime(&now);
  if (CWnd* agency = GetDlgItem(1031))
    ::SendMessage(agency->m_hWnd, BM_SETCHECK, GetSettingInt(u"UseNetAgency", 0) ? BST_CHECKED : BST_UNCHECKED, 0);
  m_title.SetWindowText(Translate(u"Auto Update"));
  m_modeCaption.SetWindowText(Translate(u"Auto Update Mode:"));
  m_intervalCaption.SetWindowText(Translate(u"Don't update more than once every:"));
  m_lastUpdateCaption.SetWindowText(Translate(u"Last Update:"));
  ApplyFont({1006, 1042, 1043, 1044, 1012, 1014, 1013});
  OnModeChange();
  return TRUE;
}

// Mode 3 works with a time of day, the other modes with a number and a unit, so one set is hidden
// while the caption changes to suit.
void COptionAutoUpdateDlg::OnModeChange() {
  bool daily = m_mode.GetCurSel() == 3;
  m_number.ShowWindow(daily ? SW_HIDE : SW_SHOW);
  m_unit.ShowWindow(daily ? SW_HIDE : SW_SHOW);
  m_time.ShowWindow(daily ? SW_SHOW : SW_HIDE);
  m_intervalCaption.SetWindowText(Translate(daily ? u"Auto Update Time:" : u"Don't update more than once every:"));
}

void COptionAutoUpdateDlg::OnUseAgency() {
  if (CWnd* agency = GetDlgItem(1031))
    WriteSettingInt(u"UseNetAgency", ::SendMessage(agency->m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
}

void COptionAutoUpdateDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // A size message can arrive before the controls are attached.
  if (!m_hWnd || !m_title.m_hWnd) return;
  SetCaption();
  PlaceTitle(m_title);
  CRect client, mode, unit;
  GetClientRect(&client);
  m_mode.GetWindowRect(&mode);
  ScreenToClient(&mode);
  // Repeats the left margin on the right: with a client width of 240 and a left edge of 8 the list
  // becomes 224 wide.
  m_mode.MoveWindow(mode.left, mode.top, client.Width() - 2 * mode.left, mode.Height());
  m_unit.GetWindowRect(&unit);
  ScreenToClient(&unit);
  // Ends the unit list at the same right edge as the mode list.
  m_unit.MoveWindow(unit.left, unit.top, client.Width() - unit.left - mode.left, unit.Height());
}

void COptionAutoUpdateDlg::OnOK() {
  int mode = m_mode.GetCurSel();
  // No selection is -1, which is stored as mode 0.
  WriteSettingInt(u"AutoUpdateMode", static_cast<DWORD>(mode < 0 ? 0 : mode));
  // A list left without a selection (a stored value outside it) keeps the stored value.
  int num = m_number.GetCurSel();
  WriteSettingInt(u"AutoUpdateTimeNum", num < 0 ? m_storedNum : static_cast<DWORD>(num));
  int unit = m_unit.GetCurSel();
  WriteSettingInt(u"AutoUpdateTimeUnit", unit < 0 ? m_storedUnit : static_cast<DWORD>(unit));
  SYSTEMTIME time{};
  m_time.GetTime(&time);
  WriteSettingInt(u"AutoUpdateScheduleHour", time.wHour);
  WriteSettingInt(u"AutoUpdateScheduleMinute", time.wMinute);
  WriteSettingInt(u"AutoUpdateScheduleSecond", time.wSecond);
  ::PostMessage(HWND_BROADCAST, WM_AUTOUPDATE_CHANGED, 0, 0);
  EndDialog(IDOK);
}
