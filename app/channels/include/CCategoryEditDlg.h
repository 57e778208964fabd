// The category editor: in edit mode (0) adds, renames and deletes the categories of the channel store at once; in
// change-category mode (1) lets the user choose one category, which the caller reads after IDOK.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <map>

#include "CCeListCtrlEx.h"
#include "CDialog.h"
#include "CFontStatic.h"

class COPMLXML;

#define IDD_CATEGORY_EDIT 159
#define IDR_CATEGORY_EDIT_MENU 354
#define IDR_CATEGORY_CHANGE_MENU 347
#define ID_CATEGORY_NEW 32893
#define ID_CATEGORY_RENAME 32895
#define ID_CATEGORY_DELETE 32897

class CCategoryEditDlg : public CDialog {
  DECLARE_DYNAMIC(CCategoryEditDlg)

public:
  CCategoryEditDlg(int mode, COPMLXML* store, CWnd* parent);
  ~CCategoryEditDlg() override;

  // Before DoModal only: the rows, in this order.
  void AddCategory(const CString& name);
  CString GetCategory() const { return m_strCategory; }

  BOOL OnInitDialog() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CImageList m_imageList;
  int m_nMode;
  CString m_strCategory;
  int m_bRename = 0;
  CString m_strOldName;
  std::map<int, CString> m_categories;
  COPMLXML* m_pStore;
  int m_nNextId = 0;
  CFontStatic m_stcTitle;
  CCeListCtrlEx m_list;
  CButton m_btnNew, m_btnRename, m_btnDelete, m_btnOk, m_btnCancel;
  CStatic m_stcChoose;
  HWND m_hMenuBar = nullptr;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnNew();
  afx_msg void OnRename();
  afx_msg void OnDelete();
  afx_msg void OnOkButton();
  afx_msg void OnListClick(NMHDR* header, LRESULT* result);
  afx_msg void OnUpdateNeedsSelection(CCmdUI* cmd);
  DECLARE_MESSAGE_MAP()

private:
  int SelectedRow() const;
  void Layout();
  void EditDone();
  void ShowError(const WCHAR* text);
};
