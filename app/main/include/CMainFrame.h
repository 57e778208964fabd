// The program's top-level window: found by other programs as "WCE_TarvelMainWnd", owner of the soft-key bar, and
// the gateway through which outside and cross-thread messages reach the main view.
#pragma once

#include <afx.h>

#include "CChildView.h"
#include "CFrameWnd.h"

class CMainFrame : public CFrameWnd {
public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void CreateSoftKeyBar();
  BOOL IsChannelUrlKnown(const CString& url) const;
  afx_msg void OnExit();

  CChildView m_wndView;
  HWND m_hMenuBar = nullptr;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

private:
  void SetMenuKeyEnabled(bool on);
  LRESULT WritePageFile(const WCHAR* text, const WCHAR* fileName);
  bool m_bExiting = false;
};

// The WM_ACTIVATE handler of the full-screen dialogs: the default activation, then the input-panel button hidden.
void OnActivateHideSipButton(CWnd* window, UINT state, CWnd* other, BOOL minimized);
