// The article reader: one article at a time as an HTML page in a child dialog, stepping through the headline
// list, full-screen or windowed reading, the page's font size, mail and delete; the touch tool bar or soft keys.
#pragma once
#include <afxwin.h>

#include <vector>

#include "CXTHtmlDialog.h"
#include "ReaderArticle.h"
#include "TouchToolBar.h"

#define IDD_NEWS_READ 141
#define IDR_NEWS_READ_MENU 1038
#define ID_BACK_TO_HEADLINES 32814
#define ID_FONT_LARGEST 32854
#define ID_FONT_LARGER 32855
#define ID_FONT_MEDIUM 32856
#define ID_FONT_SMALLER 32857
#define ID_FONT_SMALLEST 32859
#define ID_DELETE_ARTICLE 32861
#define ID_NEXT_ARTICLE 32877
#define ID_PREVIOUS_ARTICLE 32875
#define ID_EMAIL_ARTICLE 32904

class CNewsReadDlg : public CDialog {
public:
  CNewsReadDlg(const ReaderArticle& article, CWnd* parent);
  ~CNewsReadDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  void NavigateArticle(int step);
  void ApplyFontSize();
  void BuildArticlePage();
  // Whether pages keep their web links and remote pictures.
  static bool IsLiveMode();

  CHtmlViewDlg* m_pHtml = nullptr;
  TouchToolBar* m_pToolBar = nullptr;
  ReaderArticle m_article;
  COLORREF m_crHighlight = 0;
  HBITMAP m_hLogo = nullptr;
  HBITMAP m_hContent[12] = {};
  int m_bImagesRegistered = 0;
  int m_bPageBuilt = 0;
  int m_bFullScreenReading = 0;
  int m_deleteRequested = 0;
  HWND m_hMenuBar = nullptr;

protected:
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnClose();
  afx_msg void OnBackToHeadlines() { OnCancel(); }
  afx_msg void OnFontSize(UINT id);
  afx_msg void OnDelete();
  afx_msg void OnNext() { NavigateArticle(1); }
  afx_msg void OnPrevious() { NavigateArticle(-1); }
  afx_msg void OnEmail();
  void DrawBar(HDC dc);
  void Place(int x, int y, int width, int height);
  void MoveHtmlChild();
  void TakeLayout();
  void FreeRetired();
  int Bar() const;
  DECLARE_MESSAGE_MAP()

  // Pictures of a page that its viewer may still show; freed once that viewer is cleared.
  std::vector<HBITMAP> m_retired;
};

// The full-screen font-size menu of the touch reader.
class CTVTFullScreenMenu;
class CNewsReadMenuDlg : public CXTHtmlDialog {
public:
  explicit CNewsReadMenuDlg(CWnd* parent);
  ~CNewsReadMenuDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
  static void ReaderMenuCallback(HWND owner, int userValue, int command, class CTouchMenuItem* row);

  COLORREF m_crHighlight = 0;
  TouchToolBar* m_pToolBar = nullptr;
  CTVTFullScreenMenu* m_pMenu = nullptr;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSize(UINT type, int cx, int cy);
  int Bar() const;
  int BarTop() const;
  DECLARE_MESSAGE_MAP()
};

#define IDD_NEWS_READ_MENU 226
