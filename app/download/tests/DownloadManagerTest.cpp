#include <gtest/gtest.h>

#include <windows.h>
#include <WinUser.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppFolder.h"
#include "CDownloadManager.h"
#include "CRSSBinFile.h"
#include "DownloadMessages.h"
#include "FetcherLaunch.h"
#include "FetcherTesting.h"
#include "HttpDownload.h"
#include "SettingsCatalogue.h"

namespace {

namespace fs = std::filesystem;

// The owner window of the jobs, on the test's thread: answers WM_MAKE_THUMBNAIL through a handler and records
// the commands it is posted.
class OwnerWindow {
public:
  OwnerWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"FullTextTestOwner";
    RegisterClass(&wc);
    m_window = CreateWindowEx(0, u"FullTextTestOwner", u"owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Current() = this;
  }
  ~OwnerWindow() {
    DestroyWindow(m_window);
    Current() = nullptr;
  }
  HWND Handle() const { return m_window; }
  std::function<LRESULT(const CString& preview, const CString& image)> thumbnail;
  std::vector<CString> images;  // of every WM_MAKE_THUMBNAIL
  std::vector<WPARAM> commands;

private:
  static OwnerWindow*& Current() {
    static OwnerWindow* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OwnerWindow* self = Current();
    if (self && message == WM_MAKE_THUMBNAIL) {
      CString preview(reinterpret_cast<const WCHAR*>(wParam)), image(reinterpret_cast<const WCHAR*>(lParam));
      self->images.push_back(image);
      return self->thumbnail ? self->thumbnail(preview, image) : 0;
    }
    if (self && message == WM_COMMAND) {
      self->commands.push_back(wParam);
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  HWND m_window;
};

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Serves the owner window until the manager is idle; on a fixed clock, advances it meanwhile.
bool RunUntilIdle(CDownloadManager& manager, DWORD advanceMs = 0) {
  for (int round = 0; round < 3000; ++round) {
    Pump();
    if (manager.IsIdle()) {
      Pump();
      return true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (advanceMs) PlatformClock::Advance(advanceMs);
  }
  return false;
}

// The update counts as cancelled once the callback has answered this many times.
std::atomic<int> g_answersBeforeAbort{1 << 30};
std::atomic<int> g_answers{0};
int Aborted() { return g_answers++ >= g_answersBeforeAbort ? 1 : 0; }

class DownloadManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
    DownloadPeers& peers = DownloadPeers::Get();
    m_stub.reset(new StubFetcher(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The data root on a card of the test's own.
    std::string card = m_stub->Folder() + "/Card";
    fs::create_directories(card);
    setenv("TARVEL_STORAGE_CARDS", card.c_str(), 1);
    WriteSettingNumber(u"UseStorageCard", 1);
    std::u16string name = Wide(card).substr(1);
    for (char16_t& c : name)
      if (c == u'/') c = u'\\';
    WriteSettingString(u"StorageCardName", name);
    ResetPathCache();
    WCHAR root[MAX_PATH] = {};
    GetStorageRoot(root);
    m_channel = CString(root) + u"\\ChannelData\\Ch007";
    std::string linuxChannel = Utf8(m_channel);
    for (char& c : linuxChannel)
      if (c == '\\') c = '/';
    m_linuxChannel = linuxChannel;
    fs::create_directories(m_linuxChannel);
    m_www = peers.Folder() + "/nginx/www";
    fs::create_directories(m_www + "/img");
    WriteDiskFile(m_www + "/img/a.gif", "GIF89a-a");
    WriteDiskFile(m_www + "/img/b.gif", "GIF89a-b");
    g_answers = 0;
    g_answersBeforeAbort = 1 << 30;
  }
  void TearDown() override {
    m_stub.reset();
    unsetenv("TARVEL_STORAGE_CARDS");
    WriteSettingNumber(u"UseStorageCard", 0);
    ResetPathCache();
  }
  CString Article(const std::string& name) const { return CString(DownloadPeers::Get().Http("/news/" + name).c_str()); }
  CString PageFile(const std::string& name) const { return m_channel + u"\\" + CString(name.c_str()) + u".htm"; }
  std::string LinuxPage(const std::string& name, const std::string& ending = ".htm") const {
    return m_linuxChannel + "/" + name + ending;
  }
  void AddArticle(const std::string& name, DWORD readFlag, DWORD type) {
    CRSSBinFile file;
    file.Open(m_channel + u"\\Ch007.bin", 0, 0);
    file.AddChannelItem(u"title", Article(name), u"", u"", readFlag, type, u"", PageFile(name));
  }
  std::pair<DWORD, DWORD> Marks(const std::string& name) {
    CRSSBinFile file;
    file.Open(m_channel + u"\\Ch007.bin", 0, 1);
    if (!file.FindItem(Article(name), u"")) return {~0u, ~0u};
    return {file.ReadFlag, file.Type};
  }
  void Queue(CDownloadManager& manager, const std::string& name, HWND owner) {
    manager.AddJob(Article(name), PageFile(name), CString(), 7, Aborted, owner);
  }

  std::unique_ptr<StubFetcher> m_stub;
  CString m_channel;
  std::string m_linuxChannel, m_www;
};

// Pages, their images and previews, and the marks of each article; the manager is busy through its last job.
TEST_F(DownloadManagerTest, JobsStorePagesImagesPreviewsAndMarks) {
  std::string images = "<p>1</p><img src=\"/img/a.gif\" width=1><img src='" + DownloadPeers::Get().Http("/img/b.gif") +
                       "'><img src=/img/missing.gif>";
  WriteDiskFile(m_stub->Pages() + "/withimages", images);
  WriteDiskFile(m_stub->Pages() + "/plain", "<p>no pictures</p>");
  WriteDiskFile(m_stub->Pages() + "/previewed", "<p>no pictures</p>");
  WriteDiskFile(LinuxPage("previewed", ".bmp"), "BM");  // the channel download's preview
  AddArticle("fail", 0, 0);
  AddArticle("plain", 0, 0);
  AddArticle("previewed", 0, 1);
  AddArticle("withimages", 2, 0);
  OwnerWindow owner;
  CDownloadManager manager;
  int idleInLastJob = -1, pendingInLastJob = -1;
  owner.thumbnail = [&](const CString& preview, const CString& image) -> LRESULT {
    idleInLastJob = manager.IsIdle();
    pendingInLastJob = manager.GetPendingCount();
    if (owner.images.size() == 1) return 0;  // the first image makes no preview
    WriteDiskFile(LinuxPage("withimages", ".bmp"), "BM");
    return 1;
  };
  for (const char* name : {"fail", "plain", "previewed", "withimages"}) Queue(manager, name, owner.Handle());
  EXPECT_EQ(manager.IsIdle(), 0);
  EXPECT_EQ(manager.GetPendingCount(), 4);
  manager.StartJobs();
  ASSERT_TRUE(RunUntilIdle(manager));

  EXPECT_EQ(Marks("fail"), std::make_pair(0u, 0u));
  EXPECT_EQ(Marks("plain"), std::make_pair(1u, 2u));
  EXPECT_EQ(Marks("previewed"), std::make_pair(1u, 3u));
  EXPECT_EQ(Marks("withimages"), std::make_pair(2u, 3u));
  EXPECT_EQ(ReadDiskFile(LinuxPage("withimages")),
            "<p>1</p><img src=withimages-01.gif width=1><img src=withimages-02.gif><img src=withimages-03.gif>");
  EXPECT_EQ(ReadDiskFile(LinuxPage("withimages", "-01.gif")), "GIF89a-a");
  EXPECT_EQ(ReadDiskFile(LinuxPage("withimages", "-02.gif")), "GIF89a-b");
  EXPECT_FALSE(DiskFileExists(LinuxPage("withimages", "-03.gif")));
  ASSERT_EQ(owner.images.size(), 2u);
  EXPECT_EQ(owner.images[1], PageFile("withimages").Left(PageFile("withimages").GetLength() - 4) + u"-02.gif");
  EXPECT_EQ(idleInLastJob, 0);
  EXPECT_EQ(pendingInLastJob, 1);
  EXPECT_EQ(manager.GetPendingCount(), 0);
  EXPECT_EQ(ReadDiskFile(LinuxPage("plain")), "<p>no pictures</p>");
  EXPECT_TRUE(owner.commands.empty());
}

// A hung fetcher is ended after the wait on the fixed clock and the next job runs.
TEST_F(DownloadManagerTest, HungFetcherIsEndedAndTheNextJobRuns) {
  WriteDiskFile(m_stub->Pages() + "/after", "<p>after</p>");
  AddArticle("hang", 0, 0);
  AddArticle("after", 0, 0);
  OwnerWindow owner;
  CDownloadManager manager;
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  Queue(manager, "hang", owner.Handle());
  Queue(manager, "after", owner.Handle());
  manager.StartJobs();
  bool idle = RunUntilIdle(manager, 500);
  PlatformClock::UseReal();
  ASSERT_TRUE(idle);
  EXPECT_EQ(Marks("hang"), std::make_pair(0u, 0u));
  EXPECT_EQ(Marks("after"), std::make_pair(1u, 2u));
  EXPECT_EQ(m_stub->Runs().size(), 2u);
}

// A cancel once the page is stored: the page keeps its marks, no image is fetched, the view's clear drops the rest.
TEST_F(DownloadManagerTest, CancelAfterThePageKeepsItsMarksAndDrainsTheQueue) {
  WriteDiskFile(m_stub->Pages() + "/first", "<img src=/img/a.gif>");
  WriteDiskFile(m_stub->Pages() + "/second", "<p>second</p>");
  AddArticle("first", 0, 0);
  AddArticle("second", 0, 0);
  OwnerWindow owner;
  CDownloadManager manager;
  Queue(manager, "first", owner.Handle());
  Queue(manager, "second", owner.Handle());
  Queue(manager, "second", owner.Handle());
  // The first job's check before the fetcher passes; the cancel comes while the fetcher runs.
  g_answersBeforeAbort = 1;
  manager.StartJobs();
  ASSERT_TRUE(RunUntilIdle(manager));
  manager.ClearQueue();
  EXPECT_EQ(Marks("first"), std::make_pair(1u, 2u));
  EXPECT_EQ(Marks("second"), std::make_pair(0u, 0u));
  EXPECT_FALSE(DiskFileExists(LinuxPage("first", "-01.gif")));
  EXPECT_EQ(ReadDiskFile(LinuxPage("first")), "<img src=/img/a.gif>");
  EXPECT_EQ(manager.GetPendingCount(), 0);
  EXPECT_EQ(manager.IsPending(Article("second")), 0);
}

TEST_F(DownloadManagerTest, ClearQueueRemovesTheDroppedUrls) {
  CDownloadManager manager;
  Queue(manager, "a", nullptr);
  Queue(manager, "b", nullptr);
  Queue(manager, "a", nullptr);
  manager.ClearQueue();
  EXPECT_EQ(manager.GetPendingCount(), 0);
  EXPECT_EQ(manager.IsPending(Article("a")), 0);
  EXPECT_EQ(manager.IsIdle(), 1);
}

// Update mode: the Exit command is posted once the last job is done, and only once for two starts.
TEST_F(DownloadManagerTest, UpdateModePostsExitAfterTheLastJob) {
  WriteDiskFile(m_stub->Pages() + "/one", "<p>one</p>");
  AddArticle("one", 0, 0);
  OwnerWindow owner;
  CDownloadManager manager;
  manager.SetUpdateModeWindow(owner.Handle());
  Queue(manager, "one", owner.Handle());
  manager.StartJobs();
  manager.StartJobs();
  ASSERT_TRUE(RunUntilIdle(manager));
  for (int i = 0; i < 200 && owner.commands.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Pump();
  }
  EXPECT_EQ(owner.commands, std::vector<WPARAM>{ID_APP_EXIT_COMMAND});
  EXPECT_EQ(Marks("one"), std::make_pair(1u, 2u));
  EXPECT_EQ(m_stub->Runs().size(), 1u);
}

// Shutting down while the worker waits for this thread's answer to WM_MAKE_THUMBNAIL: the send is served, the
// worker joined.
TEST_F(DownloadManagerTest, ShutdownAnswersAThumbnailInFlight) {
  WriteDiskFile(m_stub->Pages() + "/shown", "<img src=/img/a.gif><img src=/img/b.gif>");
  AddArticle("shown", 0, 0);
  OwnerWindow owner;
  owner.thumbnail = [](const CString&, const CString&) -> LRESULT { return 0; };
  CDownloadManager manager;
  Queue(manager, "shown", owner.Handle());
  Queue(manager, "shown", owner.Handle());
  manager.StartJobs();
  for (int i = 0; i < 2000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) | LOWORD(GetQueueStatus(QS_SENDMESSAGE)));
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  manager.Shutdown();
  EXPECT_EQ(owner.images.size(), 1u);  // the second image is not tried: the job counts as cancelled
  EXPECT_EQ(Marks("shown"), std::make_pair(1u, 2u));
  EXPECT_EQ(manager.GetPendingCount(), 1);  // the second job stays queued until the queue is cleared
  EXPECT_EQ(m_stub->Runs().size(), 1u);
}

// The destructor amid a hung fetcher: the fetcher is told to end, ended, and the worker joined.
TEST_F(DownloadManagerTest, DestructorEndsAHungFetcher) {
  AddArticle("hang", 0, 0);
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      PlatformClock::Advance(100);
    }
  });
  {
    CDownloadManager manager;
    Queue(manager, "hang", nullptr);
    manager.StartJobs();
    while (m_stub->Runs().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  clock.join();
  PlatformClock::UseReal();
  EXPECT_EQ(Marks("hang"), std::make_pair(0u, 0u));
  // Transfers are allowed again once the manager is gone.
  EXPECT_EQ(g_bStopHttpTransfer, 0);
}

#ifdef OMBRIN_PROGRAM
// The whole chain with the real fetcher: pages and images from nginx, the marks in the article file.
TEST_F(DownloadManagerTest, TheFetcherStoresPagesFromTheServer) {
  fs::create_directories(m_www + "/news");
  WriteDiskFile(m_www + "/news/real.html", "<p>caf\xE9</p><IMG SRC=\"../img/a.gif\" width=10><img src=pic.gif>");
  WriteDiskFile(m_www + "/news/pic.gif", "GIF89a-pic");
  AddArticle("real.html", 0, 0);
  AddArticle("gone.html", 0, 0);
  std::u16string program;
  for (char c : std::string(OMBRIN_PROGRAM)) program += c == '/' ? u'\\' : char16_t(c);
  SetFetcherProgram(CString(program.c_str()));
  OwnerWindow owner;
  owner.thumbnail = [&](const CString&, const CString&) -> LRESULT {
    WriteDiskFile(LinuxPage("real", ".bmp"), "BM");
    return 1;
  };
  CDownloadManager manager;
  manager.AddJob(Article("real.html"), PageFile("real"), CString(), 7, Aborted, owner.Handle());
  manager.AddJob(Article("gone.html"), PageFile("gone"), CString(), 7, Aborted, owner.Handle());
  manager.StartJobs();
  ASSERT_TRUE(RunUntilIdle(manager));
  EXPECT_EQ(ReadDiskFile(LinuxPage("real")),
            "<p>caf\xE9</p><IMG SRC=real-01.gif width=10><img src=real-02.gif>");
  EXPECT_EQ(ReadDiskFile(LinuxPage("real", "-01.gif")), "GIF89a-a");
  EXPECT_EQ(ReadDiskFile(LinuxPage("real", "-02.gif")), "GIF89a-pic");
  EXPECT_EQ(owner.images.size(), 1u);
  EXPECT_EQ(Marks("real.html"), std::make_pair(1u, 3u));
  EXPECT_EQ(Marks("gone.html"), std::make_pair(0u, 0u));
  EXPECT_FALSE(DiskFileExists(LinuxPage("gone")));
}
// A server on loopback that takes connections and never answers.
class SilentServer {
public:
  SilentServer() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_socket, 8);
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
      for (;;) {
        int client = accept(m_socket, nullptr, nullptr);
        if (client < 0) return;
        m_clients.push_back(client);
        ++m_accepted;
      }
    });
  }
  ~SilentServer() {
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_thread.join();
    for (int client : m_clients) close(client);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  int Accepted() const { return m_accepted; }

private:
  int m_socket = -1, m_port = 0;
  std::atomic<int> m_accepted{0};
  std::vector<int> m_clients;
  std::thread m_thread;
};

// A page that never comes: after the 60 s wait the fetcher hears the broadcast and ends itself with -1, without
// the kill; the next job runs.
TEST_F(DownloadManagerTest, TheFetcherEndsItselfOnTheBroadcast) {
  SilentServer silent;
  std::u16string program;
  for (char c : std::string(OMBRIN_PROGRAM)) program += c == '/' ? u'\\' : char16_t(c);
  SetFetcherProgram(CString(program.c_str()));
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  std::atomic<int> code{0};
  std::thread launch([&] {
    DWORD error = 0;
    CString text;
    code = RunFetcher(CString(silent.Url("/never.html").c_str()), PageFile("never"), CString(), &error, &text, 0);
  });
  for (int i = 0; i < 1000 && silent.Accepted() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(silent.Accepted(), 1);
  PlatformClock::Advance(kFetcherWaitMs);
  launch.join();  // the grace of 2 s is never advanced: only the fetcher's own end returns
  PlatformClock::UseReal();
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(DiskFileExists(LinuxPage("never")));
}
#endif

}  // namespace
