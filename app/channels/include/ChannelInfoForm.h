// What the channel address and title dialog and the properties sheet's title page share: their controls, the title
// worker that fetches the feed's title, and Rename, which stores the edited title as the channel's name.
#pragma once

#include <afxwin.h>

#include <memory>
#include <mutex>

#include "CFontStatic.h"
#include "CSipEdit.h"

// The title worker has ended (the form's own message).
#define WM_TITLE_FETCHED (WM_APP + 0x315)

struct TitleFetch;

class ChannelInfoForm {
public:
  // page: the sheet's page, whose buttons are shown and give the commands. workerLock: one per class, so that the
  // workers of one class run one after the other.
  ChannelInfoForm(bool page, std::mutex* workerLock);
  virtual ~ChannelInfoForm();

  // "URL" or "Title" (any case); other names are ignored.
  void SetValue(const CString& name, const CString& value);

  // Title workers still running, of either class (tests wait for them).
  static int RunningWorkers();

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

protected:
  void BindControls(CDataExchange* dx);
  // The boxes filled, the mirrors and progress hidden, the caret at the end of the title, the address read-only.
  void InitControls();
  void LayoutControls(CWnd& window);
  void GetTitle(HWND window);
  void Rename(HWND window);
  // Connection, progress and the worker's end; true when the message was the worker's end (answered with 0).
  bool FormMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window is going: a running worker's result is no longer wanted.
  void ForgetFetch();

private:
  void StartWorker(HWND window);
  void ShowBoxes();
  bool m_bPage;
  std::mutex* m_workerLock;
  std::shared_ptr<TitleFetch> m_fetch;
};
