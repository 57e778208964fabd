// The headline list of one channel: a header with the channel's title and its unread and total counts, the article
// list, and the touch tool bar or the soft keys. It hands articles to the reader and steps the reader through them.
#pragma once
#include <afxwin.h>

#include <map>
#include <memory>

#include "CCriticalSection.h"
#include "CTouchListCtrl.h"
#include "ReaderArticle.h"
#include "RgbaImage.h"
#include "TouchToolBar.h"

class CChannelListDlg;
class CChildView;
class CRSSBinFile;
class CTouchPopupMenu;

#define IDD_NEWS_LIST 140
#define IDR_NEWS_LIST_MENU 153
#define ID_BACK_TO_CHANNELS 32810
#define ID_SOFTKEY_MENU 32797
#define ID_LIST_REFRESH 32793
#define ID_LIST_MARK_READ 32802
#define ID_LIST_MARK_UNREAD 32804
#define ID_LIST_MARK_ALL_READ 32806
#define ID_LIST_MARK_ALL_UNREAD 32808
#define ID_LIST_DELETE_ARTICLE 32861
#define ID_LIST_DELETE_ALL_ITEMS 32864
#define ID_LIST_DELETE_CHANNEL 32831
#define ID_LIST_CHANGE_CATEGORY 32832
#define ID_LIST_PROPERTIES 32827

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
  // all: every article, else the selected row's; read: mark read, else unread.
  void MarkArticles(int all, int read);
  void ShowArticleMenu();
  void OnEmailArticle();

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
  CTouchPopupMenu* m_pArticleMenu = nullptr;  // while the article menu shows
  // The channel was deleted: nothing of it is written back.
  int m_bChannelDeleted = 0;

protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnBackToChannels();
  afx_msg void OnRefresh();
  afx_msg void OnMarkRead();
  afx_msg void OnMarkUnread();
  afx_msg void OnMarkAllRead();
  afx_msg void OnMarkAllUnread();
  afx_msg void OnDeleteArticle();
  afx_msg void OnDeleteAllItems();
  afx_msg void OnDeleteChannel();
  afx_msg void OnChangeCategory();
  afx_msg void OnChannelProperties();
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  void RunBarCommand(int command);
  void RedrawBar();
  void SetCaption();
  void EmptyList();
  void UpdateFullTextRows();
  void RunMenu();
  // The channel list screen that opened the list, the main view and its screen (null when there is none).
  CChannelListDlg* ParentScreen() const;
  static CChildView* MainView();
  // Writes the counts to the channel's entry of Channels.opml (the total only with withTotal).
  void WriteCounts(bool withTotal);
  // An update runs (the view's state): says so and returns true.
  bool RefusedWhileUpdating();
  DECLARE_MESSAGE_MAP()

private:
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
