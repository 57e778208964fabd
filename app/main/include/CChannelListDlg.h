// The main screen: the header band with the category and the update progress, the channel list and, in the touch
// layout, the bottom tool bar. It holds what the main view and the update engine share while the program runs.
#pragma once

#include <afx.h>

#include <memory>

#include "CDialog.h"
#include "CList.h"
#include "CTouchChannelCtrl.h"
#include "CTouchPopupMenu.h"
#include "RgbaImage.h"
#include "TouchToolBar.h"

class COPMLXML;
class CPellumAgency;
class CChildView;

#define IDD_CHANNEL_LIST 137

// What the headline list leaves behind when it closes: the channel and its counts.
struct HeadlineListResult {
  int channel = 0;
  int itemCount = 0;
  int newItemCount = 0;
};
// Runs the headline list of a channel modally over the parent; false when nothing was shown.
typedef bool (*HeadlineListRunner)(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                                   HeadlineListResult* result);
// The headline list screen installs itself here; until then a tap opens nothing.
void SetHeadlineListRunner(HeadlineListRunner runner);
class CChannelListDlg;
// The category picker (timer 2); nonzero when the list is to be loaded again.
typedef int (*CategoryPickerRunner)(CChannelListDlg* screen);
void SetCategoryPickerRunner(CategoryPickerRunner runner);
// The channel list's menu (mode 1 main menu, 3 language list) and the about box install themselves here.
typedef void (*ChannelMenuRunner)(CWnd* parent, int mode);
typedef void (*AboutBoxRunner)();
void SetChannelMenuRunners(ChannelMenuRunner menu, AboutBoxRunner about);
void RunChannelMenu(CWnd* parent, int mode);
void RunAboutBox();

class CChannelListDlg : public CDialog {
public:
  explicit CChannelListDlg(CWnd* parent);
  ~CChannelListDlg() override;

  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override {}

  void SetUpdateRunning(int running);
  void DrawProgress(int workLeft);
  void Redraw();
  void DrawHeader(HDC target);
  void ShowChannelMenu();
  static void OnOpenChannel(HWND owner, int userValue, CString name, CString feedUrl, int channel, int x);

  // Queued for the running update: neither opens nor shows its menu.
  bool IsQueuedForUpdate(const CString& feedUrl) const;
  int HeaderHeight() const;
  int BandHeight() const;
  int BarHeight() const;
  int DpiX() const { return m_dpiX; }
  int DpiY() const { return m_dpiY; }

  int m_bBarPressed = 0;
  int m_nBarCommand = -1;
  POINT m_ptPen = {0, 0};
  HFONT m_hFont = nullptr;
  HFONT m_hBoldFont = nullptr;
  COLORREF m_crHighlight = 0;
  RgbaImage m_imgHeader;
  RgbaImage m_imgProgress;
  int m_bUpdateRunning = 0;
  int m_nWorkLeft = 0;
  COPMLXML* m_pStore = nullptr;
  int m_nSingleChannel = -1;
  CList<CString> m_updateQueue{10};
  CList<CString> m_categories{10};
  CList<CString> m_labels{10};
  CList<CString> m_readerFeeds{10};
  int m_bDownloading = 0;
  CPellumAgency* m_pAgency = nullptr;  // the update engine's agency (it owns and releases it)
  CTouchChannelCtrl* m_pChannelCtrl = nullptr;
  TouchToolBar* m_pToolBar = nullptr;
  CTouchPopupMenu* m_pPopupMenu = nullptr;

protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnDestroy();
  afx_msg void OnForwardCommand(UINT id);
  DECLARE_MESSAGE_MAP()

private:
  CChildView* View() const;
  void RunBarCommand(int command);
  void DrawToolBar(HDC dc);
  void PaintAll(HDC dc);
  LRESULT MakeThumbnail(const WCHAR* bitmapPath, const WCHAR* sourcePath);
  struct ChannelHeaderLook Look() const;

  int m_dpiX = 96;
  int m_dpiY = 96;
  // Cleared when the window is destroyed: work that ran a modal screen looks at it before going on.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
