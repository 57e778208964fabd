/*
 * Holds the shared logic of the channel properties windows: filling and placing the controls,
 * fetching a title from the feed, and renaming the channel. GetTitle starts a worker at once or
 * waits for a connection message. The detached worker downloads the feed, leaves its result in a
 * shared TitleFetch and posts WM_TITLE_FETCHED, which FormMessage handles on the window's thread.
 * The worker never touches the form or its controls, so the window can close while a download
 * runs.
 */
#include "ChannelInfoForm.h"

#include <atomic>
#include <thread>

#include "AppFolder.h"
#include "CChannelListDlg.h"
#include "CChildView.h"
#include "COPMLXML.h"
#include "CRSSXML.h"
#include "CategoryNames.h"
#include "ConnectionCheck.h"
#include "HttpDownload.h"
#include "MessageBox.h"
#include "ScreenWindows.h"
#include "TarvelMessages.h"
#include "Translation.h"

// What a title worker and its window share; outlives either.
struct TitleFetch {
  // Guards window, ok and title. The address needs no lock: it is set before the thread starts and
  // only read afterwards.
  std::mutex lock;
  HWND window = nullptr;  // null once the window is gone
  CString address;
  bool ok = false;
  CString title;
};

namespace {

// Workers started and not yet finished, counted over all forms.
std::atomic<int> g_running{0};

// RSS, Atom or RDF: anything else (an HTML page) is no feed.
bool IsFeed(TiXmlDocument* document) {
  TiXmlElement* root = document ? document->RootElement() : nullptr;
  if (!root || !root->Value()) return false;
  // A namespace prefix is dropped before the comparison: in "rdf:RDF" the colon is at 3, so Mid(4)
  // leaves "RDF".
  CString name(root->Value());
  int colon = name.Find(u':');
  if (colon >= 0) name = name.Mid(colon + 1);
  return name.CompareNoCase(u"rss") == 0 || name.CompareNoCase(u"feed") == 0 || name.CompareNoCase(u"RDF") == 0;
}

void FetchTitle(const std::shared_ptr<TitleFetch>& fetch, std::mutex* workerLock) {
  // Held for the whole fetch, so workers given the same lock download one after another.
  std::lock_guard<std::mutex> turn(*workerLock);
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString file;
  // The thread id keeps the file names apart: workers with different locks can run at the same
  // time.
  file.Format(u"%s\\ChannelData\\Validate%d.xml", root, static_cast<int>(GetCurrentThreadId()));
  HWND window;
  {
    // Read only after the turn has come: if the window closed or a newer fetch began during the
    // wait, this is null and the download is skipped. The lock is not kept during the download, so
    // ForgetFetch never waits for the network.
    std::lock_guard<std::mutex> hold(fetch->lock);
    window = fetch->window;
  }
  DWORD error = 0;
  CString errorText;
  bool ok = false;
  CString title;
  if (window && HttpDownload(fetch->address, file, &error, &errorText, window, nullptr, nullptr) == 0) {
    CRSSXML reader(nullptr, nullptr, nullptr, 1);
    ok = reader.LoadFile(file) != 0 && IsFeed(reader.GetDocument());
    if (ok) title = reader.GetChannelTitle();
  }
  // Runs after success and failure alike, so no temporary file is left for the next fetch.
  DeleteFile(file);
  // The result is stored before the message is posted, and the lock spans both. ForgetFetch
  // therefore cannot clear the window between the check and the post.
  std::lock_guard<std::mutex> hold(fetch->lock);
  fetch->ok = ok;
  fetch->title = title;
  if (fetch->window) ::PostMessage(fetch->window, WM_TITLE_FETCHED, 0, 0);
}

}  // namespace

// The lock is not owned by the form; it has to outlive every worker, not just the form.
ChannelInfoForm::ChannelInfoForm(bool page, std::mutex* workerLock) : m_bPage(page), m_workerLock(workerLock) {}

ChannelInfoForm::~ChannelInfoForm() { ForgetFetch(); }

int ChannelInfoForm::RunningWorkers() { return g_running.load(); }

void ChannelInfoForm::BindControls(CDataExchange* dx) {
  DDX_Control(dx, 1006, m_stcTitle);
  DDX_Control(dx, 1022, m_edtUrl);
  DDX_Control(dx, 1023, m_edtTitle);
  DDX_Control(dx, 1024, m_btnGetTitle);
  DDX_Control(dx, 1027, m_stcUrlMirror);
  DDX_Control(dx, 1030, m_stcUrlLabel);
  DDX_Control(dx, 1029, m_stcTitleLabel);
  DDX_Control(dx, 1028, m_stcProgress);
  DDX_Control(dx, 1032, m_stcTitleMirror);
  DDX_Control(dx, 1025, m_btnRename);
}

// Works before and after the window exists: the member keeps the value for InitControls, and a
// control that already has a window is updated at once.
void ChannelInfoForm::SetValue(const CString& name, const CString& value) {
  if (name.CompareNoCase(u"URL") == 0) {
    URL = value;
    if (m_edtUrl.m_hWnd) m_edtUrl.SetWindowText(value);
    if (m_stcUrlMirror.m_hWnd) m_stcUrlMirror.SetWindowText(value);
  } else if (name.CompareNoCase(u"Title") == 0) {
    Title = value;
    if (m_edtTitle.m_hWnd) m_edtTitle.SetWindowText(value);
  }
}

void ChannelInfoForm::InitControls() {
  m_edtUrl.SetWindowText(URL);
  m_stcUrlMirror.SetWindowText(URL);
  m_edtTitle.SetWindowText(Title);
  m_stcProgress.ShowWindow(SW_HIDE);
  m_stcUrlMirror.ShowWindow(SW_HIDE);
  m_stcTitleMirror.ShowWindow(SW_HIDE);
  m_edtUrl.ShowWindow(SW_SHOW);
  m_edtTitle.ShowWindow(SW_SHOW);
  int buttons = m_bPage ? SW_SHOW : SW_HIDE;
  m_btnGetTitle.ShowWindow(buttons);
  m_btnRename.ShowWindow(buttons);
  // Both positions lie beyond the end of the text, so the caret goes behind the last character
  // with nothing selected.
  m_edtTitle.SendMessage(EM_SETSEL, 0xFFFF, 0xFFFF);
  m_edtTitle.SendMessage(EM_SCROLLCARET);
  m_edtTitle.SetFocus();
  // Rename finds the channel by the text of this box, so the user must not change it.
  m_edtUrl.SendMessage(EM_SETREADONLY, TRUE);
  m_edtTitle.SendMessage(EM_SETREADONLY, FALSE);
}

void ChannelInfoForm::LayoutControls(CWnd& window) {
  // A size message can arrive before the controls are bound; there is nothing to place then.
  if (!window.m_hWnd || !m_edtUrl.m_hWnd) return;
  CRect client;
  window.GetClientRect(&client);
  int W = client.Width();
  int dpi = ScreenDpi(LOGPIXELSY);
  auto place = [&window](CWnd& control) {
    CRect r;
    control.GetWindowRect(&r);
    window.ScreenToClient(&r);
    return r;
  };
  // Wider than the client area by 2 pixels on each side, which keeps the side edges out of sight.
  // The height is 28 at 96 dpi and 56 at 192.
  m_stcTitle.MoveWindow(-2, -2, W + 4, 28 * dpi / 96);
  m_stcProgress.MoveWindow(4, 28 * dpi / 96 + 4, W - 8, 16 * dpi / 96);
  CRect url = place(m_edtUrl), title = place(m_edtTitle), get = place(m_btnGetTitle), rename = place(m_btnRename);
  // The right margin copies the left one: with W = 480 and left = 10 the box is 460 wide. Left,
  // top and height stay as they were, so repeated layouts do not drift.
  m_edtUrl.MoveWindow(url.left, url.top, W - 2 * url.left, url.Height());
  m_stcUrlMirror.MoveWindow(url.left, url.top, W - 2 * url.left, url.Height());
  m_edtTitle.MoveWindow(title.left, title.top, W - 2 * title.left, title.Height());
  m_stcTitleMirror.MoveWindow(title.left, title.top, W - 2 * title.left, title.Height());
  m_btnRename.MoveWindow(W - title.left - rename.Width(), get.top, rename.Width(), get.Height());
  // Placed from the right, with title.left as the gap. With W = 480, a margin of 10 and widths of
  // 80 for rename and 150 for get, rename starts at 390 and this button spans 230 to 380.
  m_btnGetTitle.MoveWindow(W - 2 * title.left - get.Width() - rename.Width(), get.top, get.Width(), get.Height());
  m_btnGetTitle.SetWindowText(Translate(u"Get Channel's Title"));
  m_btnRename.SetWindowText(Translate(u"Rename"));
  m_stcTitle.SetWindowText(Translate(u"Channel Properties"));
  m_stcTitleLabel.SetWindowText(Translate(u"Title") + u":");
}

void ChannelInfoForm::GetTitle(HWND window) {
  DWORD useProxy = 0;
  ReadSettingDword(u"UseNetAgency", 0, useProxy);
  // With a connection the worker starts now. Otherwise, if CheckConnection returns nonzero, the
  // flag makes FormMessage start it when the connection status arrives.
  if (ProbeConnection(static_cast<int>(useProxy))) StartWorker(window);
  else if (CheckConnection(window, static_cast<int>(useProxy))) m_bConnectionWait = 1;
}

// Does not stop a running download; it only makes the worker drop its message. Once the lock has
// been taken here, that worker posts nothing more to the window.
void ChannelInfoForm::ForgetFetch() {
  if (!m_fetch) return;
  std::lock_guard<std::mutex> hold(m_fetch->lock);
  m_fetch->window = nullptr;
}

void ChannelInfoForm::StartWorker(HWND window) {
  // A later fetch replaces the earlier one, whose result is no longer wanted.
  ForgetFetch();
  auto fetch = std::make_shared<TitleFetch>();
  fetch->window = window;
  CString address;
  // Read here, on the window's thread, so that the worker needs no access to the control.
  m_edtUrl.GetWindowText(address);
  address.Trim();
  fetch->address = address;
  m_fetch = fetch;
  // Counted before the thread exists, so RunningWorkers never misses one that is just starting.
  ++g_running;
  // A local copy lets the lambda do without this, since the form may be destroyed before the
  // worker ends. The captured shared pointer keeps the fetch alive.
  std::mutex* lock = m_workerLock;
  std::thread([fetch, lock] {
    FetchTitle(fetch, lock);
    --g_running;
  }).detach();
}

void ChannelInfoForm::ShowBoxes() {
  m_stcProgress.ShowWindow(SW_HIDE);
  m_stcUrlLabel.ShowWindow(SW_SHOW);
  m_stcTitleLabel.ShowWindow(SW_SHOW);
  m_edtUrl.ShowWindow(SW_SHOW);
  m_edtTitle.ShowWindow(SW_SHOW);
  if (m_bPage) {
    m_btnGetTitle.ShowWindow(SW_SHOW);
    m_btnRename.ShowWindow(SW_SHOW);
  }
}

// Returns true only for the title message, which then goes no further; the others are still passed
// to the base class.
bool ChannelInfoForm::FormMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONNECTION_STATUS:
      // Starts a fetch only if GetTitle left one waiting; the flag is cleared next, so a repeated
      // status does not start another.
      if (wParam == 0x10 && m_bConnectionWait) StartWorker(window);
      if (wParam == 0x10) m_bConnectionWait = 0;
      return false;
    case WM_URL_DOWNLOAD_PROGRESS:
      // Only the running fetch's progress; the end is told by the worker's own message.
      if (m_fetch && lParam == 0 && static_cast<int>(wParam) > 0) {
        CString text;
        // Whole thousands, rounded down: 34567 shows as 34KB.
        text.Format(u"Download %dKB...", static_cast<int>(wParam) / 1000);
        m_stcProgress.SetWindowText(text);
        m_stcProgress.ShowWindow(SW_SHOW);
      }
      return false;
    case WM_TITLE_FETCHED:
      if (m_fetch) {
        bool ok;
        CString title;
        {
          // The inner scope releases the lock before m_fetch is reset, which may destroy the very
          // mutex being held.
          std::lock_guard<std::mutex> hold(m_fetch->lock);
          ok = m_fetch->ok;
          title = m_fetch->title;
        }
        // Dropped before the message box opens, because its message loop can deliver further
        // messages to this form.
        m_fetch.reset();
        ShowBoxes();
        title.Trim();
        // A valid feed with a blank title is no error: the box then simply keeps its text.
        if (!ok)
          ::MessageBox(window, u"Download failed. Please check the feed's URL and the network connection.", u"Error",
                       MB_OK | MB_ICONERROR);
        else if (!title.IsEmpty())
          m_edtTitle.SetWindowText(title);
      }
      return true;
    case WM_DESTROY:
      // The handle is about to become invalid, so a worker still running must not post to it.
      ForgetFetch();
      return false;
  }
  return false;
}

void ChannelInfoForm::Rename(HWND window) {
  CString address, title;
  m_edtUrl.GetWindowText(address);
  m_edtTitle.GetWindowText(title);
  address.Trim();
  title.Trim();
  CChildView* view = MainView();
  if (!view) return;
  CChannelListDlg* screen = view->m_pChannelList;
  COPMLXML* store = screen ? screen->m_pStore : nullptr;
  if (!store) return;
  // Tested after trimming, so a name of blanks is refused as well.
  if (title.IsEmpty()) {
    ::MessageBox(window, Translate(u"The channel's name cannot be empty."), Translate(u"Error"), MB_OK | MB_ICONERROR);
    return;
  }
  if (!store->SetChannelAttribute(address, u"text", title)) {
    ::MessageBox(window, Translate(u"The channel's name could not be changed."), Translate(u"Error"),
                 MB_OK | MB_ICONERROR);
    return;
  }
  // Read back from the store so that the box shows the name as it was stored.
  CString stored;
  store->GetChannelAttribute(address, u"text", stored);
  m_edtTitle.SetWindowText(stored);
  view->ReloadChannels();
  ::MessageBox(window, Translate(u"This channel's name has been modified successfully."), Translate(u"Information"),
               MB_OK | MB_ICONINFORMATION);
}
