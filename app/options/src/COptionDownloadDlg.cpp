/*
 * Runs the page for article limits, images, full text and full screen reading. Two numbers each
 * sit in an edit box with a spinner whose position runs backwards, as 500 minus the number. Typing
 * moves the spinner; a spinner step rewrites the edit box, whose change handler then corrects the
 * value and sets the position. m_ready keeps those handlers idle until OnInitDialog has filled the
 * page. The settings are written in OnOK alone.
 */
#include <cstdlib>

#include "OptionPages.h"
#include "OptionSettings.h"
#include "TouchEdition.h"
#include "Translation.h"

BEGIN_MESSAGE_MAP(COptionDownloadDlg, CDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(1039, &COptionDownloadDlg::OnNothing)
  ON_BN_CLICKED(1054, &COptionDownloadDlg::OnNothing)
  ON_NOTIFY(UDN_DELTAPOS, 1041, &COptionDownloadDlg::OnArticlesSpin)
  ON_EN_CHANGE(1040, &COptionDownloadDlg::OnArticlesChange)
  ON_NOTIFY(UDN_DELTAPOS, 1043, &COptionDownloadDlg::OnPellumSpin)
  ON_EN_CHANGE(1042, &COptionDownloadDlg::OnPellumChange)
END_MESSAGE_MAP()

COptionDownloadDlg::COptionDownloadDlg(CWnd* parent) : COptionPage(IDD_OPTION_GENERAL, parent) {}

void COptionDownloadDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, 1006, m_title);
  DDX_Control(dx, 1036, m_images);
  DDX_Control(dx, 1037, m_fulltext);
  DDX_Control(dx, 1039, m_limit);
  DDX_Control(dx, 1040, m_articles);
  DDX_Control(dx, 1041, m_articlesSpin);
  DDX_Control(dx, 1053, m_limitLabel);
  DDX_Control(dx, 1038, m_fullScreen);
  DDX_Control(dx, 1054, m_pellumLabel);
  DDX_Control(dx, 1042, m_pellum);
  DDX_Control(dx, 1043, m_pellumSpin);
}

// Reads the leading digits as atoi does: "12x" gives 12, and an empty box gives 0. Characters
// beyond ASCII become '?', which ends the number.
int COptionDownloadDlg::Number(CEdit& edit) const {
  CString text;
  edit.GetWindowText(text);
  std::string ansi;
  for (int i = 0; i < text.GetLength(); ++i) ansi += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return std::atoi(ansi.c_str());
}

// Setting the text raises the box's change notice, so a change handler that calls this is entered
// again; it stops there because the number is then in range. With select the whole text is marked,
// so the next key replaces the corrected number.
void COptionDownloadDlg::SetNumber(CEdit& edit, int n, bool select) {
  CString text;
  text.Format(u"%d", n);
  edit.SetWindowText(text);
  if (select) {
    edit.SetSel(0, -1);
    edit.SendMessage(EM_SCROLLCARET);
  }
}

BOOL COptionDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The SIPPREF control of Windows Mobile shows and hides the input panel as the focus enters and
  // leaves edit boxes.
  CreateWindowEx(0, u"SIPPREF", u"", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
  if (!InitPage()) return -1;
  m_images.SetCheck(GetSettingInt(u"DownloadImage", 1) ? BST_CHECKED : BST_UNCHECKED);
  m_fulltext.SetCheck(GetSettingInt(u"DownloadFulltext", 1) ? BST_CHECKED : BST_UNCHECKED);
  m_limit.SetCheck(GetSettingInt(u"ArticlesNumberSet", 1) ? BST_CHECKED : BST_UNCHECKED);
  m_fullScreen.SetCheck(GetSettingInt(u"FullScreenReading", g_bTouchEdition ? 1 : 0) ? BST_CHECKED : BST_UNCHECKED);
  // Clamped to 1-500 as a signed number, so a huge stored value turns negative and becomes 1.
  int n = static_cast<int>(GetSettingInt(u"ArticlesNumber", 50));
  if (n > 500) n = 500;
  if (n < 1) n = 1;
  // Capped by the article number, which therefore has to be clamped first: 10 articles and a
  // stored 15 give 10.
  int g = static_cast<int>(GetSettingInt(u"PellumNumber", 15));
  if (g > n) g = n;
  if (g < 1) g = 1;
  SetNumber(m_articles, n, false);
  SetNumber(m_pellum, g, false);
  m_title.SetWindowText(Translate(u"General"));
  m_limit.SetWindowText(Translate(u"Limit the number of articles in a channel to"));
  m_limitLabel.SetWindowText(Translate(u"Limit the number of articles in a channel to"));
  m_images.SetWindowText(Translate(u"Download/show images if possible"));
  m_fullScreen.SetWindowText(Translate(u"Full screen reading"));
  m_pellumLabel.SetWindowText(Translate(u"Google Reader download size"));
  m_fulltext.SetWindowText(Translate(u"Download fulltext articles if having template"));
  if (!g_bTouchEdition) {
    ApplyFont({1039, 1053, 1036, 1038, 1054, 1037, 1040, 1042});
    // The hidden box keeps the state loaded above, and OnOK writes that same state back.
    m_fullScreen.ShowWindow(SW_HIDE);
  }
  // The range runs from 499 down to 0, standing for 1 up to 500, so that the up arrow raises the
  // number.
  m_articlesSpin.SetRange(499, 0);
  m_pellumSpin.SetRange(499, 0);
  m_articlesSpin.SetPos(500 - n);
  m_pellumSpin.SetPos(500 - g);
  if (!g_bTouchEdition) {
    m_articlesSpin.ShowWindow(SW_HIDE);
    m_pellumSpin.ShowWindow(SW_HIDE);
  }
  // Set last: from here on a change in the edit boxes is the user's and may be corrected.
  m_ready = true;
  return TRUE;
}

// Corrects while the user types: 700 becomes 500 with spinner position 0, and an emptied box reads
// as 0 and becomes 1.
void COptionDownloadDlg::OnArticlesChange() {
  if (!m_ready) return;
  int n = Number(m_articles);
  int fixed = n < 1 ? 1 : (n > 500 ? 500 : n);
  if (fixed != n) SetNumber(m_articles, fixed, true);
  m_articlesSpin.SetPos(500 - fixed);
}

void COptionDownloadDlg::OnPellumChange() {
  if (!m_ready) return;
  // The article number is the upper limit here and is read afresh each time: with 50 articles, a
  // typed 80 becomes 50.
  int a = Number(m_articles);
  int g = Number(m_pellum);
  int fixed = g;
  if (fixed < 1) fixed = a >= 1 ? 1 : a;
  if (fixed > a) fixed = a;
  if (fixed != g) SetNumber(m_pellum, fixed, true);
  m_pellumSpin.SetPos(500 - fixed);
}

void COptionDownloadDlg::OnArticlesSpin(NMHDR* header, LRESULT* result) {
  auto* change = reinterpret_cast<NMUPDOWN*>(header);
  // The notice comes before the move, so the new position is the sum. From number 50 (position
  // 450) a delta of -1 gives 449, hence 51. A step past either end is corrected by
  // OnArticlesChange.
  SetNumber(m_articles, 500 - (change->iPos + change->iDelta), false);
  *result = 0;
}

void COptionDownloadDlg::OnPellumSpin(NMHDR* header, LRESULT* result) {
  auto* change = reinterpret_cast<NMUPDOWN*>(header);
  int a = Number(m_articles);
  int g = 500 - (change->iPos + change->iDelta);
  // Only the upper limit is applied here; a step down to 0 is raised to 1 by OnPellumChange.
  SetNumber(m_pellum, g < a ? g : a, false);
  *result = 0;
}

void COptionDownloadDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // A size message can arrive before the controls are attached.
  if (!m_hWnd || !m_title.m_hWnd) return;
  SetCaption();
  CRect client;
  GetClientRect(&client);
  int W = client.Width();
  // Judged by the screen, not the client area; a wide screen is short, so its rows are lower.
  bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  int h1 = ScaleY(landscape ? 16 : 30), h2 = ScaleY(landscape ? 18 : 32);
  m_title.MoveWindow(-2, -2, W + 4, ScaleY(28));
  CRect limit, edit, pellum, label, images, fulltext;
  m_limit.GetWindowRect(&limit);
  ScreenToClient(&limit);
  // The template's place of the limit box, kept across sizes.
  if (m_origin.x < 0) m_origin = CPoint(limit.left, limit.top);
  int x0 = m_origin.x, y0 = m_origin.y;
  m_limit.MoveWindow(x0, y0, W - 2 * x0, h1);
  m_limitLabel.MoveWindow(x0, y0, W - 2 * x0, h1);
  m_articles.GetWindowRect(&edit);
  ScreenToClient(&edit);
  m_articles.MoveWindow(edit.left, y0 + h2, edit.Width(), edit.Height());
  // Puts the spinner at the edit box's right edge, overlapping it slightly, with a width of two
  // thirds of its height.
  m_articlesSpin.MoveWindow(edit.left + edit.Width() - ScaleX(2), y0 + h2, edit.Height() * 2 / 3, edit.Height());
  m_pellum.GetWindowRect(&pellum);
  ScreenToClient(&pellum);
  m_pellumLabel.GetWindowRect(&label);
  ScreenToClient(&label);
  // Remembered before the first move below, as a later size message would read the moved position
  // instead of the template's.
  if (m_pellumLeft < 0) m_pellumLeft = pellum.left;
  // The furthest left edge that leaves room for the box and its spinner, five thirds of the box's
  // width. With W 240, label at 8 and width 30 this is 240 - 8 - 50 = 182; a template position of
  // 150 is kept, one of 190 moves to 182.
  int X = W - label.left - pellum.Width() * 5 / 3;
  if (m_pellumLeft < X) X = m_pellumLeft;
  m_pellum.MoveWindow(X, y0 + h2 + ScaleY(20), pellum.Width(), pellum.Height());
  m_pellumSpin.MoveWindow(X + pellum.Width() - ScaleX(2), y0 + h2 + ScaleY(20), pellum.Height() * 2 / 3, pellum.Height());
  // The label stretches to where the edit box begins, so it has to follow the choice of X.
  m_pellumLabel.MoveWindow(x0, y0 + h2 + ScaleY(22), X - x0, label.Height());
  m_images.GetWindowRect(&images);
  ScreenToClient(&images);
  m_images.MoveWindow(images.left, images.top, W - images.left, images.Height());
  m_fulltext.GetWindowRect(&fulltext);
  ScreenToClient(&fulltext);
  m_fulltext.MoveWindow(fulltext.left, fulltext.top, W - fulltext.left, h2);
  // Placed right under the full text box, whose top stays put, so repeated sizing does not make it
  // drift.
  m_fullScreen.MoveWindow(fulltext.left, fulltext.top + h2 + ScaleY(3), W - fulltext.left, h2);
}

void COptionDownloadDlg::OnOK() {
  WriteSettingInt(u"DownloadImage", m_images.GetCheck() == BST_CHECKED);
  WriteSettingInt(u"DownloadFulltext", m_fulltext.GetCheck() == BST_CHECKED);
  WriteSettingInt(u"ArticlesNumberSet", m_limit.GetCheck() == BST_CHECKED);
  WriteSettingInt(u"FullScreenReading", m_fullScreen.GetCheck() == BST_CHECKED);
  // Stores the numbers as the boxes show them, without another range check; OnInitDialog clamps
  // both when the page is next opened.
  WriteSettingInt(u"ArticlesNumber", static_cast<DWORD>(Number(m_articles)));
  WriteSettingInt(u"PellumNumber", static_cast<DWORD>(Number(m_pellum)));
  EndDialog(IDOK);
}
