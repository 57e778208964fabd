// The option pages the main view opens for commands 32821, 32853, 32848 and 32822. Each runs modally with no
// parent; a page whose menu bar can't be made does not open (DoModal gives -1) and writes nothing.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>
#include <vector>

#include "CFontStatic.h"

#define ID_OPTIONS_AUTO_UPDATE 32821
#define ID_OPTIONS_GENERAL 32853
#define ID_OPTIONS_NETWORK 32848
#define ID_OPTIONS_STORAGE 32822

#define IDD_OPTION_AUTO_UPDATE 164
#define IDD_OPTION_STORAGE 165
#define IDD_OPTION_NETWORK 175
#define IDD_OPTION_GENERAL 186
#define IDR_OPTION_MENU_BAR 347

// Runs the page for the command; false when the id is none of the four.
bool RunOptionsCommand(UINT command, CWnd* parent = nullptr);

class COptionPage : public CDialog {
public:
  COptionPage(UINT templateId, CWnd* parent);
  ~COptionPage() override;

protected:
  // Caption, menu bar; false when the menu bar can't be made (the page then ends with -1).
  bool InitPage();
  void SetCaption();
  void PlaceTitle(CWnd& title);
  void ApplyFont(std::initializer_list<int> ids);
  int ScaleY(int v) const;
  int ScaleX(int v) const;
  CFont m_font;  // soft-key layout only
  HWND m_hMenuBar = nullptr;
};

class COptionAutoUpdateDlg : public COptionPage {
public:
  explicit COptionAutoUpdateDlg(CWnd* parent = nullptr);
  CFontStatic m_title;
  CComboBox m_mode, m_number, m_unit;
  CStatic m_lastUpdate, m_modeCaption, m_intervalCaption, m_lastUpdateCaption;
  CDateTimeCtrl m_time;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnUseAgency();
  afx_msg void OnModeChange();
  DECLARE_MESSAGE_MAP()
private:
  DWORD m_storedNum = 19, m_storedUnit = 0;
};

class COptionDownloadDlg : public COptionPage {
public:
  explicit COptionDownloadDlg(CWnd* parent = nullptr);
  CFontStatic m_title;
  CButton m_images, m_fulltext, m_limit;
  CEdit m_articles;
  CSpinButtonCtrl m_articlesSpin;
  CStatic m_limitLabel;
  CButton m_fullScreen;
  CStatic m_pellumLabel;
  CEdit m_pellum;
  CSpinButtonCtrl m_pellumSpin;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnNothing() {}
  afx_msg void OnArticlesSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnArticlesChange();
  afx_msg void OnPellumSpin(NMHDR* header, LRESULT* result);
  afx_msg void OnPellumChange();
  DECLARE_MESSAGE_MAP()
private:
  int Number(CEdit& edit) const;
  void SetNumber(CEdit& edit, int n, bool select);
  bool m_ready = false;
  CPoint m_origin{-1, -1};
  int m_pellumLeft = -1;
};

// The form of a proxy: a host name, IPv4 address or [IPv6] address, ":" and a port 1-65535.
bool IsProxyFormValid(const CString& text);

class COptionNetworkDlg : public COptionPage {
public:
  explicit COptionNetworkDlg(CWnd* parent = nullptr);
  CFontStatic m_title;
  CButton m_proxy;
  CEdit m_address;
  CButton m_prompt;
  CStatic m_accountLabel;
  CComboBox m_accounts;
  CButton m_log;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnProxyClicked();
  DECLARE_MESSAGE_MAP()
private:
  void FillAccounts();
};

// The messaging accounts (the device's message stores); false when the logon fails. TARVEL_MESSAGE_STORES
// ("A;B", or "-" for a failed logon) stands in for the device's list; else the one store "ActiveSync".
bool ListMessageStores(std::vector<CString>* names);

class COptionStorageDlg : public COptionPage {
public:
  explicit COptionStorageDlg(CWnd* parent = nullptr);
  CFontStatic m_title;
  CComboBox m_cards;
  CStatic m_total, m_free;
  CComboBox m_limitList;
  CButton m_useCard;
  CStatic m_totalCaption, m_freeCaption, m_limitCaption, m_limitSuffix;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnCardChange();
  DECLARE_MESSAGE_MAP()
};

// The update state the pages refuse a move in (the main view's m_bDownloading); none: never refused.
void SetOptionsUpdateStateQuery(std::function<bool()> isUpdating);
// Called after a data move, on the user-interface thread: reload the channel list from the store's new path and
// close an open headline list and reader.
void SetDataRootChangedHandler(std::function<void()> handler);
