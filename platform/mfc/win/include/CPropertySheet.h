// Property sheets: a full-screen modal dialog holding pages (child dialogs) with their tabs along the bottom.
// A page's window is made when the page is first shown.
#pragma once

#include <vector>

#include "CDialog.h"
#include "afxcmn.h"

#define AFX_IDC_TAB_CONTROL 0x3020

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

public:
  // The tab's text: the caption string id, else the template's caption.
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCTSTR templateName, UINT captionId = 0);

  // Becoming the shown page (FALSE refuses); leaving it (FALSE keeps it, the default saves its data).
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  // The sheet closed with OK or Cancel (for every page that was made).
  void OnOK() override {}
  void OnCancel() override {}
  void SetModified(BOOL changed = TRUE) { m_bModified = changed; }
  CPropertySheet* GetSheet() const { return m_pSheet; }

  CString m_strCaption;
  BOOL m_bModified = FALSE;

protected:
  friend class CPropertySheet;
  // Makes the page's window as a child of the sheet.
  BOOL CreatePage(CPropertySheet* sheet);
  afx_msg void OnSheetOK();
  afx_msg void OnSheetCancel();
  CPropertySheet* m_pSheet = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CPropertySheet : public CDialog {
  DECLARE_DYNAMIC(CPropertySheet)

public:
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
  int GetActiveIndex() const { return m_nActive; }
  int GetPageIndex(CPropertyPage* page) const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  CTabCtrl* GetTabControl() { return m_tab.m_hWnd ? &m_tab : nullptr; }
  void SetTitle(LPCTSTR title);

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CString m_strCaption;

protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  void Layout();
  RECT PageArea() const;

  std::vector<CPropertyPage*> m_pages;
  std::vector<BYTE> m_template;
  CTabCtrl m_tab;
  int m_nActive = -1;
  UINT m_nStartPage = 0;
  DECLARE_MESSAGE_MAP()
};
