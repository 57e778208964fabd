// The category picker: the categories of the channel list screen, the current filter checked, and the way to the
// category editor. The choice becomes the main view's category filter.
#pragma once

#include <map>

#include "CXTHtmlDialog.h"

class CTVTFullScreenMenu;
class CTouchMenuItem;
struct TouchToolBar;
class CChannelListDlg;

#define IDD_CATEGORY_MENU 197

class CCategoryMenuDlg : public CXTHtmlDialog {
public:
  explicit CCategoryMenuDlg(CWnd* parent);
  ~CCategoryMenuDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void BuildCategoryItems();
  static void OnCategoryItem(HWND owner, int userValue, int commandId, CTouchMenuItem* row);

  int m_bCategoriesEdited = 0;
  COLORREF m_crHighlight;
  TouchToolBar* m_pToolBar = nullptr;
  CTVTFullScreenMenu* m_pMenu = nullptr;
  // Row id -> the category it chooses.
  std::map<int, CString> m_rowCategories;

protected:
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnAddDelete();
  afx_msg void OnCancelCommand() { EndDialog(IDCANCEL); }
  int Bar() const;
  DECLARE_MESSAGE_MAP()
};

// The channel list screen's timer 2: runs the picker; nonzero when the list is to be loaded again (the filter
// changed or the editor was opened).
int RunCategoryPicker(CChannelListDlg* screen);
