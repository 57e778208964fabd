// A channel's feed address and title: fetches the title from the feed and stores an edited title as the
// channel's name. The dialog, and the same form as the title page of the channel properties sheet.
#pragma once

#include <afxwin.h>

#include "CDialog.h"
#include "CPropertySheet.h"
#include "ChannelInfoForm.h"

#define IDD_CHANNEL_INFO 349
#define IDD_CHANNEL_INFO_PAGE 167
#define IDR_CHANNEL_INFO_MENU 355
#define ID_GET_TITLE 32898
#define ID_RENAME_CHANNEL 32895
#define ID_INFO_CANCEL 32905
#define IDC_GET_TITLE 1024
#define IDC_RENAME_CHANNEL 1025

class COptionChannelInfoMainDialog : public CDialog, public ChannelInfoForm {
  DECLARE_DYNAMIC(COptionChannelInfoMainDialog)

public:
  COptionChannelInfoMainDialog();
  ~COptionChannelInfoMainDialog() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CFont m_font;
  HWND m_hMenuBar = nullptr;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnGetTitle() { GetTitle(m_hWnd); }
  afx_msg void OnRename() { Rename(m_hWnd); }
  afx_msg void OnCancelKey() { EndDialog(IDCANCEL); }
  afx_msg void OnTitleChange() {}
  afx_msg void OnTitleSetFocus() { m_bTitleFocus = 1; }
  afx_msg void OnTitleKillFocus() { m_bTitleFocus = 0; }
  DECLARE_MESSAGE_MAP()

private:
  void Layout();
};

// The "Title" page of the channel properties sheet: its buttons give the commands.
class COptionChannelInfoMainDlg : public CPropertyPage, public ChannelInfoForm {
  DECLARE_DYNAMIC(COptionChannelInfoMainDlg)

public:
  COptionChannelInfoMainDlg();
  ~COptionChannelInfoMainDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnGetTitle() { GetTitle(m_hWnd); }
  afx_msg void OnRename() { Rename(m_hWnd); }
  afx_msg void OnTitleChange() {}
  afx_msg void OnTitleSetFocus() { m_bTitleFocus = 1; }
  afx_msg void OnTitleKillFocus() { m_bTitleFocus = 0; }
  DECLARE_MESSAGE_MAP()
};
