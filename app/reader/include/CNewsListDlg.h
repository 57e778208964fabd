// The headline list of one channel: a header with the channel's title and its unread and total counts, the article
// list, and the touch tool bar or the soft keys. It hands articles to the reader and steps the reader through them.
#pragma once
#include <afxwin.h>

#include <map>

#include "CCriticalSection.h"
#include "CTouchListCtrl.h"
#include "ReaderArticle.h"
#include "RgbaImage.h"
#include "TouchToolBar.h"

class CRSSBinFile;

#define IDD_NEWS_LIST 140
#define IDR_NEWS_LIST_MENU 153
#define ID_BACK_TO_CHANNELS 32810
#define ID_SOFTKEY_MENU 32797

class CNewsListDlg : public CDialog {
public:
  CNewsListDlg(const CString& title, const CString& feedUrl, int channel, CWnd* parent);
  ~CNewsListDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  void GetCounts(int* channel, int* total, int* unread) const;
  void Load();
  void DrawHeader(HDC dc, BOOL fullFill);
  void SetRefreshState(int state);

  ReaderArticle BuildArticleRecord(const CString& link, const CString& title);
  ReaderArticle GetNeighbourArticle(int step, const CString& link, const CString& title);
  // Deletes the article of the row with that link, its files and its record, and closes the gap in the list.
  void DeleteArticleOfLink(const CString& link);
  static void OnArticleTap(HWND owner, int userValue, int index, int x);
  static CString GetItemTitle(TouchListItem* row) { return row->title; }
  static CString GetItemLink(TouchListItem* row) { return row->link; }

  int HeaderHeight() const;
  int BandHeight() const;
  int BarHeight() const;
  CString ArticleFilePath() const;
  CString ChannelFolder() const;

  CCriticalSection m_lock;
  HFONT m_hFont = nullptr;
  HFONT m_hBoldFont = nullptr;
  COLORREF m_crHighlight = 0;
  RgbaImage m_imgHeader;
  TouchToolBar* m_pToolBar = nullptr;
  CString m_strTitle;
  CString m_strFeedUrl;
  int m_nChannel = 0;
  CRSSBinFile* m_pBinFile = nullptr;
  CWnd* m_pParent = nullptr;
  std::map<CString, CString> m_descriptions;
  std::map<CString, CString> m_titles;
  int m_bShowCancel = 0;
  int m_bBarPressed = 0;
  int m_nBarCommand = -1;
  POINT m_ptPen = {0, 0};
  int m_nTotal = 0;
  int m_nUnread = 0;
  int m_bDownloading = 0;
  CTouchListCtrl* m_pList = nullptr;
  HWND m_hMenuBar = nullptr;

protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnBackToChannels();
  void RunBarCommand(int command);
  void RedrawBar();
  void SetCaption();
  DECLARE_MESSAGE_MAP()
};
