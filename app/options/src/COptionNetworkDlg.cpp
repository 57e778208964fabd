/*
 * Shows the network settings on one page and stores them again when the user accepts. OnInitDialog
 * fills the controls from the settings, and OnOK writes the same names back, but only once the
 * proxy text has passed its check. IsProxyFormValid does that check: it splits off the port and
 * sends the host to the IPv6, dotted-quad or host-name test. FillAccounts takes its names from
 * ListMessageStores and selects the stored account.
 */
#include <cstdlib>

#include "OptionPages.h"
#include "OptionSettings.h"
#include "RunLog.h"
#include "TouchEdition.h"
#include "Translation.h"

BEGIN_MESSAGE_MAP(COptionNetworkDlg, CDialog)
  ON_BN_CLICKED(1031, &COptionNetworkDlg::OnProxyClicked)
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Empty text is no number, so a proxy such as "host:" fails here instead of counting as port 0.
bool IsDigits(const CString& s) {
  if (s.IsEmpty()) return false;
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

// label counts the characters since the last dot. A dot that finds it at 0 is a leading or doubled
// one ("a..b"), and a 0 at the end means a trailing dot; these are all refused.
bool IsHostName(const CString& host) {
  if (host.IsEmpty() || host.GetLength() > 253) return false;
  int label = 0;
  for (int i = 0; i < host.GetLength(); ++i) {
    WCHAR c = host[i];
    if (c == u'.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    if (!ok || ++label > 63) return false;
    if (c == u'-' && label == 1) return false;
  }
  return label > 0 && host[host.GetLength() - 1] != u'-';
}

// Counts groups of one to four hex digits; "::" stands for the groups left out. "fe80::1" ends
// with groups 2 and doubleColons 1 and passes, since at most 7 may be written beside "::"; without
// it exactly 8 are needed.
bool IsIpv6(const CString& text) {
  if (text.IsEmpty()) return false;
  int groups = 0, digits = 0, doubleColons = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    if (c == u':') {
      if (i + 1 < text.GetLength() && text[i + 1] == u':') {
        ++doubleColons;
        ++i;
      } else if (digits == 0) {
        return false;
      }
      if (digits) ++groups;
      digits = 0;
      continue;
    }
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex || ++digits > 4) return false;
  }
  if (digits) ++groups;
  if (doubleColons > 1) return false;
  return doubleColons ? groups <= 7 : groups == 8;
}

}  // namespace

bool IsProxyFormValid(const CString& text) {
  // The last colon splits the text, so "[::1]:80" gives host "[::1]" and port "80". An IPv6
  // address without brackets fails later, as a host name can't hold a colon. A result of 0 or -1
  // means an empty host or no colon.
  int colon = text.ReverseFind(u':');
  if (colon <= 0) return false;
  CString host = text.Left(colon), port = text.Mid(colon + 1);
  // Five digits at most keep the number below 100000, so the sum can't overflow before the range
  // test.
  if (!IsDigits(port) || port.GetLength() > 5) return false;
  long number = 0;
  for (int i = 0; i < port.GetLength(); ++i) number = number * 10 + (port[i] - u'0');
  if (number < 1 || number > 65535) return false;
  if (host[0] == u'[') return host.GetLength() > 2 && host[host.GetLength() - 1] == u']' &&
                              IsIpv6(host.Mid(1, host.GetLength() - 2));
  // A dotted quad with every part a number is an IPv4 address, which a host name of digits would also pass:
  // the parts must then be at most 255.
  bool allDigits = true;
  for (int i = 0; i < host.GetLength(); ++i)
    if (host[i] != u'.' && (host[i] < u'0' || host[i] > u'9')) allDigits = false;
  if (allDigits) {
    int parts = 0, value = 0, digits = 0;
    for (int i = 0; i <= host.GetLength(); ++i) {
      if (i == host.GetLength() || host[i] == u'.') {
        if (digits == 0 || value > 255) return false;
        ++parts;
        value = digits = 0;
        continue;
      }
      value = value * 10 + (host[i] - u'0');
      if (++digits > 3) return false;
    }
    return parts == 4;
  }
  return IsHostName(host);
}

// Returns false only for "-", with the list left empty. An unset variable gives the single name
// ActiveSync; otherwise the value is split at semicolons and empty pieces are dropped, so "A;;B"
// gives A and B.
bool ListMessageStores(std::vector<CString>* names) {
  names->clear();
  const char* listed = std::getenv("TARVEL_MESSAGE_STORES");
  if (!listed) {
    names->push_back(u"ActiveSync");
    return true;
  }
  std::string rest(listed);
  if (rest == "-") return false;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(';', start);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(start, end - start);
    if (!name.empty()) {
      CString wide;
      // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9 becomes
      // 0x00E9, not 0xFFE9.
      for (char c : name) wide += static_cast<WCHAR>(static_cast<unsigned char>(c));
      names->push_back(wide);
    }
    start = end + 1;
  }
  return true;
}

COptionNetworkDlg::COptionNetworkDlg(CWnd* parent) : COptionPage(IDD_OPTION_NETWORK, parent) {}

void COptionNetworkDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, 1006, m_title);
  DDX_Control(dx, 1031, m_proxy);
  DDX_Control(dx, 1033, m_address);
  DDX_Control(dx, 1032, m_prompt);
  DDX_Control(dx, 1058, m_accountLabel);
  DDX_Control(dx, 1059, m_accounts);
  DDX_Control(dx, 1034, m_log);
}

BOOL COptionNetworkDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; they can't be used
  // before it.
  CDialog::OnInitDialog();
  if (!InitPage()) return -1;
  // The SIPPREF control shows and hides the input panel as focus enters and leaves an edit field.
  // It has no size and isn't visible.
  CreateWindowEx(0, u"SIPPREF", u"", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
  m_proxy.SetCheck(GetSettingInt(u"UseNetAgency", 0) ? BST_CHECKED : BST_UNCHECKED);
  m_prompt.SetCheck(GetSettingInt(u"UseFreeConnections", 1) ? BST_CHECKED : BST_UNCHECKED);
  m_address.SetWindowText(GetSettingText(u"NetAgencyIP", u""));
  // SetCheck sends no click notification, so OnProxyClicked doesn't run here and the address box
  // must be set by hand.
  m_address.EnableWindow(m_proxy.GetCheck() == BST_CHECKED);
  m_title.SetWindowText(Translate(u"Network"));
  m_proxy.SetWindowText(Translate(u"Proxy (for example, 10.0.0.172:80):"));
  m_prompt.SetWindowText(Translate(u"Prompt to establish a connection"));
  m_accountLabel.SetWindowText(Translate(u"Email Account") + u":");
  m_log.SetCheck(GetSettingInt(u"PellumLog", 0) ? BST_CHECKED : BST_UNCHECKED);
  m_log.SetWindowText(Translate(u"Write channel updating log"));
  ApplyFont({1031, 1032, 1033, 1058, 1034, 1059});
  FillAccounts();
  return TRUE;
}

void COptionNetworkDlg::FillAccounts() {
  CString current = GetSettingText(u"EmailAccount", u"ActiveSync");
  std::vector<CString> names;
  if (!ListMessageStores(&names)) return;
  CString chosen;
  for (const CString& name : names) {
    m_accounts.AddString(name);
    // Matched without regard to case, but chosen keeps the list's own spelling. With no match
    // nothing is selected, and OnOK then leaves the stored account as it is.
    if (!current.IsEmpty() && chosen.IsEmpty() && current.CompareNoCase(name) == 0) chosen = name;
  }
  // The list is sorted: select by text once it is full.
  if (!chosen.IsEmpty()) m_accounts.SetCurSel(m_accounts.FindStringExact(-1, chosen));
}

void COptionNetworkDlg::OnProxyClicked() { m_address.EnableWindow(m_proxy.GetCheck() == BST_CHECKED); }

void COptionNetworkDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive before the controls are attached.
  if (!m_hWnd || !m_title.m_hWnd) return;
  SetCaption();
  PlaceTitle(m_title);
  CRect client, r, label, list;
  GetClientRect(&client);
  int W = client.Width();
  m_proxy.GetWindowRect(&r);
  ScreenToClient(&r);
  // Left and top stay as they are and only the width follows the page. The right margin is a third
  // of the left one: with a width of 240 and left 6, the box gets 240 - 6 - 2 = 232.
  m_proxy.MoveWindow(r.left, r.top, W - r.left - r.left / 3, r.Height());
  m_address.GetWindowRect(&r);
  ScreenToClient(&r);
  m_address.MoveWindow(r.left, r.top, W - 2 * r.left, r.Height());
  m_prompt.GetWindowRect(&r);
  ScreenToClient(&r);
  m_prompt.MoveWindow(r.left, r.top, W - 2 * r.left, r.Height());
  m_accountLabel.GetWindowRect(&label);
  ScreenToClient(&label);
  m_accounts.GetWindowRect(&list);
  ScreenToClient(&list);
  m_accountLabel.MoveWindow(label.left, label.top, list.left - label.left, label.Height());
  m_accounts.MoveWindow(list.left, list.top, W - list.left - label.left, list.Height());
}

void COptionNetworkDlg::OnOK() {
  CString address;
  m_address.GetWindowText(address);
  address.Trim();
  bool useProxy = m_proxy.GetCheck() == BST_CHECKED;
  // The proxy reaches every transfer and the fetcher's command line: a text of another form is refused.
  if ((useProxy && address.IsEmpty()) || (!address.IsEmpty() && !IsProxyFormValid(address))) {
    OptionsMessage(m_hWnd,
                   Translate(u"The proxy must be a host name or address, a colon and a port number (1-65535)."),
                   MB_OK | MB_ICONERROR);
    // Leaves before the first write, so a refused address changes no setting and the page stays
    // open for correction.
    return;
  }
  WriteSettingInt(u"UseNetAgency", useProxy ? 1 : 0);
  WriteSettingText(u"NetAgencyIP", address);
  WriteSettingInt(u"UseFreeConnections", m_prompt.GetCheck() == BST_CHECKED ? 1 : 0);
  int log = m_log.GetCheck() == BST_CHECKED ? 1 : 0;
  WriteSettingInt(u"PellumLog", static_cast<DWORD>(log));
  SetRunLogEnabled(log);
  int selected = m_accounts.GetCurSel();
  if (selected >= 0) {
    CString account;
    m_accounts.GetLBText(selected, account);
    if (!account.IsEmpty()) WriteSettingText(u"EmailAccount", account);
  }
  EndDialog(IDOK);
}
