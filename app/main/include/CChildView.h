// The main frame's only child: hosts the channel list screen, loads Channels.opml into it, keeps the category
// filter and the set of subscribed feed addresses, carries the update state of the program, and handles the main
// menu's commands.
#pragma once

#include <afx.h>

#include <memory>
#include <set>

#include "CWnd.h"
#include "ChannelListWalk.h"
#include "IUpdateHost.h"

class CChannelListDlg;
class COPMLXML;
class CUpdateEngine;
class CChildView;
class CWnd;

// The channel commands (mark, delete all data, change category, export, properties): installed by the channel
// screens; without one the commands do nothing.
typedef void (*ChannelCommandRunner)(CChildView* view, UINT id);
void SetChannelCommandRunner(ChannelCommandRunner runner);

// The new-channel wizard on the channel store, 1 when it added channels: installed by the wizard; without one New
// does nothing.
typedef int (*NewChannelWizardRunner)(COPMLXML* store, CWnd* parent);
void SetNewChannelWizardRunner(NewChannelWizardRunner runner);

// A pen press on the view began in the bottom strip.
extern int g_bPenInBar;

class CChildView : public CWnd {
public:
  CChildView();
  ~CChildView() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Update state (idle or updating): soft key text, the screen's tool bar and progress, the download queue.
  void SetDownloading(int on);
  // Redraws the screen and reloads the list (timer 2).
  void ReloadChannels();
  void SetDefaultCategory(const CString& category);
  CString GetCategoryFilter() const { return m_strCategory; }
  // The channel list store's callback (context: the view).
  static void OnOpmlAttribute(void* context, const CString& parent, const CString& name, const CString& value);
  // What a walk of Channels.opml fills (the screen's control and lists, the address set).
  ChannelListTargets Targets();

  CString m_strCategory;
  int m_bDownloading = 0;
  int m_bWaitingForConnection = 0;
  std::set<CString> m_feedUrls;
  CChannelListDlg* m_pChannelList = nullptr;

  // The update engine's half (CChildViewUpdate.cpp).
  afx_msg void OnRefreshAll();
  afx_msg void OnRefreshChannel();
  // Messages of the update engine; true when handled (the result then goes back).
  bool HandleUpdateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Timers of the update engine (3); true when handled.
  bool HandleUpdateTimer(UINT_PTR id);
  // The update engine, made at its first use.
  CUpdateEngine* Engine();
  // Exit: stops the update and the full-text jobs and waits for them; false when it cannot wait now (post Exit again).
  bool StopUpdate();
  // The running update's queue holds the address; the headline phase runs.
  bool IsQueued(const CString& feedUrl);
  bool IsHeadlinePhase() const;

  // Set once the first load ended (list shown, or the first-run road taken).
  bool FirstLoadDone() const { return m_bFirstLoadDone; }
  // False once the view is gone: a command checks it after its modal part.
  std::shared_ptr<bool> AliveFlag() const { return m_alive; }

protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg void OnNew();
  afx_msg void OnChangeCategoryTop();
  afx_msg void OnLanguage();
  afx_msg void OnAbout();
  afx_msg void OnDeleteChannel();
  afx_msg void OnNoAction() {}
  afx_msg void OnOptionsDialog(UINT id);
  // Closes an open headline list and reader (their files name the data root).
  void CloseChannelReaders();
  afx_msg void OnChannelCommand(UINT id);
  afx_msg void OnUpdateSelectedCommand(CCmdUI* cmd);
  afx_msg void OnUpdateAllChannelsCommand(CCmdUI* cmd);
  afx_msg void OnUpdateIdleCommand(CCmdUI* cmd);
  DECLARE_MESSAGE_MAP()

private:
  void FirstLoad();
  void LoadTimer();
  bool HasSelectedRow() const;

  CChannelListWalk m_walk;
  bool m_bFirstLoadDone = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  class UpdateHost;
  std::unique_ptr<IUpdateHost> m_pUpdateHost;
  std::unique_ptr<CUpdateEngine> m_pEngine;  // last: goes first, while the screen is still there
};
