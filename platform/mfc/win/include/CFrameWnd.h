// CFrameWnd: the program's top-level window with its view, the child with id AFX_IDW_PANE_FIRST, which fills the
// client area and gets the commands first. The frame deletes itself after its window is gone; the main
// window's end quits the program.
#pragma once

#include "CWnd.h"

struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

public:
  CFrameWnd();
  ~CFrameWnd() override;

  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
              DWORD exStyle = 0, CCreateContext* context = nullptr);
  // The title is string resource id (up to its first '\n').
  virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) override;
  void PostNcDestroy() override { delete this; }
  virtual void RecalcLayout(BOOL notify = TRUE);
  // The view: the pane child's object.
  CWnd* GetActiveView() const;
  void SetActiveView(CWnd* view) { m_pViewActive = view; }
  void ActivateFrame(int command = -1) { ShowWindow(command == -1 ? SW_SHOW : command); }

  BOOL m_bAutoMenuEnable = TRUE;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnClose();
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  CWnd* m_pViewActive = nullptr;
  DECLARE_MESSAGE_MAP()
};
