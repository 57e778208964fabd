// A channel's feed address and title: fetches the title from the feed and stores an edited title as the
// channel's name.
#pragma once

#include <afxwin.h>

#include <memory>

#include "CDialog.h"
#include "CFontStatic.h"
#include "CSipEdit.h"

#define IDD_CHANNEL_INFO 349
#define IDR_CHANNEL_INFO_MENU 355
#define ID_GET_TITLE 32898
#define ID_RENAME_CHANNEL 32895
#define ID_INFO_CANCEL 32905
// The title worker has ended (the dialog's own message).
#define WM_TITLE_FETCHED (WM_APP + 0x315)

struct TitleFetch;

class COptionChannelInfoMainDialog : public CDialog {
  DECLARE_DYNAMIC(COptionChannelInfoMainDialog)

public:
  COptionChannelInfoMainDialog();
  ~COptionChannelInfoMainDialog() override;

  void SetValue(const CString& name, const CString& value);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Title workers of this class still running (tests wait for them).
  static int RunningWorkers();

  CFont m_font;
  CString URL;
  CString Title;
  int m_bTitleFocus = 0;
  int m_bConnectionWait = 0;
  CFontStatic m_stcTitle;
  CSipEdit m_edtUrl;
  CSipEdit m_edtTitle;
  CButton m_btnGetTitle;
  CStatic m_stcUrlMirror;
  CStatic m_stcProgress;
  CStatic m_stcUrlLabel;
  CStatic m_stcTitleLabel;
  CStatic m_stcTitleMirror;
  CButton m_btnRename;
  HWND m_hMenuBar = nullptr;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnGetTitle();
  afx_msg void OnRename();
  afx_msg void OnCancelKey();
  afx_msg void OnTitleChange() {}
  afx_msg void OnTitleSetFocus() { m_bTitleFocus = 1; }
  afx_msg void OnTitleKillFocus() { m_bTitleFocus = 0; }
  DECLARE_MESSAGE_MAP()

private:
  void StartWorker();
  void Layout();
  void ShowBoxes();
  std::shared_ptr<TitleFetch> m_fetch;
};
