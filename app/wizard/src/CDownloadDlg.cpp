/*
 * Runs a download on a worker thread while a modal dialog shows its progress. OnInitDialog fills a
 * shared job and starts the worker at once, or waits for the connection message and starts it
 * then. The worker stores its status in the job and posts to the dialog, which reads the text back
 * under the job's lock. Success closes the dialog through a posted IDOK, while an error leaves it
 * open with the button renamed. A cancel cuts the transfer and lets the dialog go without waiting
 * for the thread.
 */
#include "CDownloadDlg.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "AppFolder.h"
#include "ConnectionCheck.h"
#include "HttpDownload.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"
#include "TemplateList.h"
#include "Translation.h"

#ifndef WM_CONNECTION_STATUS
#define WM_CONNECTION_STATUS 0x806
#endif

const WCHAR kDefaultSupportWebsite[] = u"https://www.ketterby.com/tarvel/online";
const WCHAR kDefaultSecondSupportWebsite[] = u"https://mirror.ketterby.com/tarvel/online";

namespace {

// Worker to dialog, posted: the job's status text changed (wParam 1: the button becomes "OK" too).
const UINT WM_DOWNLOAD_JOB_STATUS = WM_APP + 0x151;
// The wParam of WM_CONNECTION_STATUS that lets a waiting dialog start its worker; other values
// leave it waiting.
const DWORD kConnected = 16;

// Raised before a thread is created and lowered after it has let go of its job, so at 0 no worker
// still holds one.
std::atomic<int> g_runningWorkers{0};

CString HttpsOrDefault(const WCHAR* name, const WCHAR* fallback) {
  CString value = ReadSettingString(name, u"");
  value.Trim();
  // The scheme alone is 8 characters, so a value with nothing behind it falls back too. Trailing
  // slashes are cut because callers append "/" and a file name: an ending "/a//" becomes "/a".
  if (value.GetLength() > 8 && value.Left(8).CompareNoCase(u"https://") == 0) {
    while (value.Right(1) == u"/") value = value.Left(value.GetLength() - 1);
    return value;
  }
  return CString(fallback);
}

}  // namespace

CString CatalogueBase() { return HttpsOrDefault(kSettingSupportWebsite, kDefaultSupportWebsite); }
CString SecondCatalogueBase() { return HttpsOrDefault(kSettingSecondSupportWebsite, kDefaultSecondSupportWebsite); }

// What the worker needs; shared by the dialog and its worker, so it outlives whichever ends first. The worker
// reaches the window only through posts to m_window, which the dialog clears (under the lock) before it ends.
struct DownloadJob {
  // Guards window, thread, stopped, finished and status. The two atomics are read without it, and
  // the remaining fields are set before the worker starts and not changed afterwards.
  std::mutex lock;
  HWND window = nullptr;
  bool oneFile = false;
  CString url, file, folder;
  std::atomic<int> cancelled{0};
  std::atomic<int> failed{0};
  DWORD thread = 0;
  bool stopped = false;   // StopHttpTransfers(thread) holds
  bool finished = false;  // the worker is past its last transfer
  CString status;

  HWND Window() {
    std::lock_guard<std::mutex> hold(lock);
    return window;
  }
  void Show(const CString& text, bool failedButton = false) {
    std::lock_guard<std::mutex> hold(lock);
    status = text;
    // Posted, not sent: the dialog's thread may be waiting for this same lock, and a send from
    // here would then deadlock.
    if (window) PostMessage(window, WM_DOWNLOAD_JOB_STATUS, failedButton ? 1 : 0, 0);
  }
  void Finish(bool sendOk) {
    std::lock_guard<std::mutex> hold(lock);
    // Set under the lock together with the resume, so OnCancel cannot stop the thread id again
    // once the stop has been lifted.
    finished = true;
    if (stopped) ResumeHttpTransfers(thread);
    stopped = false;
    if (sendOk && window) PostMessage(window, WM_COMMAND, IDOK, 0);
  }
  // One transfer; false on failure, with the error shown (unless cancelled).
  bool Fetch(const CString& address, const CString& target, CString* error) {
    DWORD number = 0;
    CString text;
    // Window() gives the lock back before the transfer starts; holding it throughout would block
    // Detach and OnCancel until the download ended.
    int result = HttpDownload(address, target, &number, &text, Window(), nullptr, nullptr);
    if (result == 0) return true;
    *error = text;
    return false;
  }
  void Fail(const CString& error) {
    failed = 1;
    Show(Translate(u"Error") + u": " + error, true);
  }
  void RunOneFile();
  void RunCatalogue();
};

void DownloadJob::RunOneFile() {
  CString error;
  // A cancel counts as an end without error even when the transfer failed, because cutting it is
  // what makes it fail.
  if (Fetch(url, file, &error) || cancelled) {
    Finish(true);
    return;
  }
  failed = 1;
  {
    std::lock_guard<std::mutex> hold(lock);
    status = Translate(u"Error") + u": " + error;
    // After a cancel the button keeps its text; otherwise it becomes "OK" and the user closes the
    // dialog after reading the error.
    if (window) PostMessage(window, WM_DOWNLOAD_JOB_STATUS, cancelled ? 0 : 1, 0);
  }
  Finish(cancelled != 0);
}

void DownloadJob::RunCatalogue() {
  CString base = CatalogueBase();
  CString templates = folder + u"\\Templates";
  CreateDirectory(templates, nullptr);
  CString error;

  // Early exits go through Finish as well, since that lifts a stop OnCancel may have put on this
  // thread.
  if (cancelled) return Finish(true);
  Show(Translate(u"Download sample channels (OPML)..."));
  CString sample = folder + u"\\SampleChannels.opml";
  if (!Fetch(base + u"/SampleChannels.xml", sample, &error)) {
    if (cancelled) return Finish(true);
    // The second base stays in use for the list and the templates. A failure of those later files
    // does not switch bases but ends the run.
    base = SecondCatalogueBase();
    Show(Translate(u"Download sample channels..."));
    if (!Fetch(base + u"/SampleChannels.xml", sample, &error)) {
      if (cancelled) return Finish(true);
      Fail(error);
      return Finish(false);
    }
  }
  if (cancelled) return Finish(true);

  Show(Translate(u"Download online template list file..."));
  CString list = folder + u"\\OnlineTemplates.txt";
  DeleteFile(list);
  if (!Fetch(base + u"/OnlineTemplates.txt", list, &error)) {
    if (cancelled) return Finish(true);
    Fail(error);
    return Finish(false);
  }
  if (cancelled) return Finish(true);

  std::vector<CString> names = ReadTemplateList(list);
  DeleteFile(list);
  // Names come last line first, so a list of a, b, c is fetched as c, b, a. The first failed
  // template ends the loop, and files already fetched stay in the folder.
  for (const CString& name : names) {
    if (cancelled) return Finish(true);
    // The name becomes part of a local path, so one that could lead out of the templates folder is
    // passed over without an error.
    if (!IsSafeTemplateName(name)) continue;
    Show(Translate(u"Download") + u" " + name + u"...");
    if (!Fetch(base + u"/" + name, templates + u"\\" + name, &error)) {
      if (cancelled) return Finish(true);
      Fail(error);
      return Finish(false);
    }
  }
  Finish(true);
}

namespace {

DWORD WINAPI DownloadWorker(LPVOID parameter) {
  auto* held = static_cast<std::shared_ptr<DownloadJob>*>(parameter);
  // Takes the worker's own reference before the heap copy is deleted, which keeps the job alive if
  // the dialog is destroyed first.
  std::shared_ptr<DownloadJob> job = *held;
  delete held;
  if (job->oneFile)
    job->RunOneFile();
  else
    job->RunCatalogue();
  job.reset();
  --g_runningWorkers;
  return 0;
}

}  // namespace

int CDownloadDlg::RunningWorkers() { return g_runningWorkers.load(); }

CDownloadDlg::CDownloadDlg(CWnd* parent) : CDialog(IDD_DOWNLOAD, parent) {
  m_bFullScreen = FALSE;
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  m_strFolder = folder;
}

CDownloadDlg::~CDownloadDlg() { Detach(); }

// Call it before DoModal: OnInitDialog copies these values into the job, and later changes do not
// reach the worker.
void CDownloadDlg::SetUrlFile(const CString& url, const CString& file) {
  m_bOneFile = 1;
  m_strUrl = url;
  m_strFile = file;
}

void CDownloadDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDCANCEL, m_btnCancel);
  DDX_Control(dx, IDC_DOWNLOAD_STATUS, m_stcStatus);
}

BOOL CDownloadDlg::PreTranslateMessage(MSG* message) { return CDialog::PreTranslateMessage(message); }

LRESULT CDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stcStatus.SetWindowText(Translate(u"Connecting..."));
  m_btnCancel.SetWindowText(Translate(u"Cancel"));
  CRect own;
  GetWindowRect(&own);
  // Centres the dialog: 300 pixels wide on a 480 pixel screen gives x = 90.
  int x = (GetSystemMetrics(SM_CXSCREEN) - own.Width()) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - own.Height()) / 2;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  m_job = std::make_shared<DownloadJob>();
  m_job->window = m_hWnd;
  m_job->oneFile = m_bOneFile != 0;
  m_job->url = m_strUrl;
  m_job->file = m_strFile;
  m_job->folder = m_strFolder;

  int proxy = static_cast<int>(ReadSettingDword(kSettingUseNetAgency, 0, u""));
  // Three outcomes: connected already, so start now; a connection is on its way, so wait for its
  // message; or none can be had, so mark the failure and close. The close is posted so that
  // initialisation finishes first.
  if (ProbeConnection(proxy)) {
    StartWorker();
  } else if (CheckConnection(m_hWnd, proxy)) {
    m_bWaitConnection = 1;
  } else {
    m_bFailed = 1;
    m_job->failed = 1;
    PostMessage(WM_CLOSE);
  }
  return TRUE;
}

void CDownloadDlg::StartWorker() {
  auto* held = new std::shared_ptr<DownloadJob>(m_job);
  ++g_runningWorkers;
  DWORD id = 0;
  // The lock keeps a quick cancel from missing the thread's id.
  std::lock_guard<std::mutex> hold(m_job->lock);
  HANDLE thread = CreateThread(nullptr, 0, DownloadWorker, held, 0, &id);
  if (!thread) {
    --g_runningWorkers;
    // The thread would have freed this copy; as it never ran, the copy is still owned here.
    delete held;
    m_job->finished = true;
    m_job->failed = 1;
    m_job->status = Translate(u"Error");
    PostMessage(WM_DOWNLOAD_JOB_STATUS, 1, 0);
    return;
  }
  // The worker needs the lock before its first transfer, so the id is in place by the time there
  // is anything to stop.
  m_job->thread = id;
  CloseHandle(thread);
}

LRESULT CDownloadDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CONNECTION_STATUS:
    if (wParam == kConnected && m_bWaitConnection) {
      // Cleared first, so a repeated connection message does not start a second worker.
      m_bWaitConnection = 0;
      StartWorker();
    }
    return 0;
  case WM_URL_DOWNLOAD_PROGRESS:
    // Only the worker's own transfer sends here; other transfers' progress is posted to every window.
    if (lParam == 0 && InSendMessage()) {
      CString text;
      text.Format(Translate(u"Download %d bytes..."), static_cast<int>(wParam));
      m_stcStatus.SetWindowText(text);
    }
    return 0;
  case WM_DOWNLOAD_JOB_STATUS:
    if (m_job) {
      CString text;
      {
        std::lock_guard<std::mutex> hold(m_job->lock);
        // Several posts may be waiting by now, in which case each shows the newest text rather
        // than its own.
        text = m_job->status;
      }
      m_stcStatus.SetWindowText(text);
      // Only the caption changes. The button is still IDCANCEL, so pressing it after an error runs
      // OnCancel and sets m_bCancelled beside m_bFailed.
      if (wParam) m_btnCancel.SetWindowText(Translate(u"OK"));
      if (m_job->failed) m_bFailed = 1;
    }
    return 0;
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// The worker no longer reaches this window, and a transfer still running for it is cut.
void CDownloadDlg::Detach() {
  if (!m_job) return;
  std::lock_guard<std::mutex> hold(m_job->lock);
  // From here on Show and Finish post nothing. The job itself is kept, so a second call, as from
  // the destructor, does no harm.
  m_job->window = nullptr;
  if (m_job->failed) m_bFailed = 1;
}

void CDownloadDlg::OnOK() {
  Detach();
  CDialog::OnOK();
}

void CDownloadDlg::OnCancel() {
  if (m_job) {
    // Raised before the transfer is stopped, so that the worker, seeing its transfer fail, takes
    // it for a cancel and not an error.
    m_job->cancelled = 1;
    // Released at the end of this block, which it must be: Detach takes the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> hold(m_job->lock);
    // With no thread yet, as while waiting for a connection, or with the last transfer done, there
    // is nothing to stop.
    if (m_job->thread && !m_job->finished && !m_job->stopped) {
      StopHttpTransfers(m_job->thread);
      m_job->stopped = true;
    }
  }
  m_bCancelled = 1;
  Detach();
  CDialog::OnCancel();
}
