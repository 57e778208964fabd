/*
 * Drives HttpDownload, its stop and resume calls and its error texts against servers on the local
 * machine: nginx and tinyproxy peers, or a ScriptedServer whose handler writes raw bytes. Download
 * makes one call and packs all it gave back into an Outcome, while the progress messages arrive
 * separately and are read from RecordingWindow. Failure cases plant a file holding "old" at the
 * target and check that it survives. The proxy flag, the platform clock, the stop count and the
 * recorded messages are shared by the whole process, so the fixture clears the first two and old
 * messages, and a test must match every stop with a resume.
 */
#include "HttpDownload.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "DownloadPeers.h"
#include "RunLog.h"
#include "RecordingWindow.h"
#include "ScriptedServer.h"

namespace {

struct Progress {
  WPARAM bytes;
  LPARAM done;
};

// Taking removes the messages, so a second call gives only what came in between. It pumps the
// calling thread's queue, so call it on the thread that owns the recording window.
std::vector<Progress> TakeProgress() {
  std::vector<Progress> out;
  for (const RecordedMessage& m : RecordingWindow::Take(WM_URL_DOWNLOAD_PROGRESS))
    out.push_back({m.wParam, m.lParam});
  return out;
}

// Counts without removing, so a test can poll this and still find the same messages with
// TakeProgress later.
size_t ProgressCount() { return RecordingWindow::Count(WM_URL_DOWNLOAD_PROGRESS); }

// Widens byte by byte with no decoding, so it is right for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow(const CString& text) { return LowBytes(std::u16string_view(text.GetString())); }

struct Outcome {
  int result = -1;
  DWORD error = 0;
  std::string text;
  bool haveBuffer = false;
  std::string buffer;
  bool terminated = false;  // two zero bytes after the data
  DWORD length = 0;
};

// Makes one blocking call with no window given. An empty target is passed as null, meaning no file
// is wanted. The text starts as "stale", so a test that expects "" also proves that the call
// clears it.
Outcome Download(const std::string& url, const std::u16string& target, bool wantBuffer) {
  Outcome outcome;
  LPBYTE buffer = nullptr;
  CString text(u"stale");
  outcome.result = HttpDownload(Wide(url).c_str(), target.empty() ? nullptr : target.c_str(), &outcome.error, &text,
                                nullptr, wantBuffer ? &buffer : nullptr, &outcome.length);
  outcome.text = Narrow(text);
  if (buffer) {
    outcome.haveBuffer = true;
    // Copies by the reported length, so zero bytes inside the body are kept.
    outcome.buffer.assign(reinterpret_cast<char*>(buffer), outcome.length);
    // Reads two bytes past the data: the buffer has to hold at least length + 2 bytes, so that it
    // also ends as a UTF-16 string.
    outcome.terminated = buffer[outcome.length] == 0 && buffer[outcome.length + 1] == 0;
    // The caller owns the buffer and has to release it with LocalFree.
    LocalFree(buffer);
  }
  return outcome;
}

// Polls every 5 ms on steady_clock rather than the platform clock, which a test may have fixed.
// The predicate runs on the calling thread, so one that uses ProgressCount pumps the right queue
// when called from the test's main thread. False means the time ran out.
template <class Predicate>
bool WaitUntil(Predicate predicate, int milliseconds = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class HttpDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Creates the window on the test's main thread before any download starts; its messages are
    // dispatched by the thread that created it.
    RecordingWindow::Get();
    // Drops messages left by an earlier test, which would otherwise be counted as this one's.
    TakeProgress();
    g_bHttpUseProxy = 0;
  }
  // Also runs after a failed ASSERT, so neither the proxy setting nor a fixed clock leaks into the
  // next test.
  void TearDown() override {
    g_bHttpUseProxy = 0;
    if (PlatformClock::IsFixed()) PlatformClock::UseReal();
  }
  // A target that holds an old version, which a failure must keep.
  std::u16string OldTarget(const std::string& name) {
    // One file under two names: the test writes and reads it by its Linux path, while HttpDownload
    // is given the phone path.
    WriteDiskFile(DownloadPeers::Get().Linux(name), "old");
    return DownloadPeers::Get().Phone(name);
  }
};

// Freezes the platform clock at the present time; from then on a test moves it with Advance.
void FixClock() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  PlatformClock::SetFixed(now);
}

// Headers and the first bytes of a longer body, then nothing until the client goes.
void StallAfter(int fd, const std::string& first) {
  ScriptedServer::ReadRequestHead(fd);
  // The header promises 100000 bytes but only a few follow, so the client stays blocked in a read.
  ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + first);
  ScriptedServer::WaitForClose(fd, 20000);
}

}  // namespace

// Runs a table of addresses through Download and checks the outcome, the files and the last
// progress message. That message has done = 1 in both cases; its byte count is the body size on
// success and -1 on failure.
TEST_F(HttpDownloadTest, FetchesFromNginx) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  DownloadPeers& peers = DownloadPeers::Get();
  // Taken from the file nginx serves, so the expected body follows the peer's data.
  std::string exact = ReadDiskFile(peers.Linux("nginx/www/exact.bin"));
  // The file and buffer flags choose the destinations asked for. A row's error is compared only
  // when its result is a failure, and its body only when the result is 0.
  struct Case {
    const char* name;
    std::string url;
    bool file, buffer;
    int result;
    DWORD error;
    std::string body;
  };
  // The redirect rows pin the limit from both sides: ten hops still succeed, eleven end with
  // ERROR_HTTP_REDIRECT_FAILED.
  const Case cases[] = {
      {"file", peers.Http("/small.txt"), true, false, 0, 0, "Hello from nginx\n"},
      {"buffer", peers.Http("/small.txt"), false, true, 0, 0, "Hello from nginx\n"},
      {"both", peers.Http("/small.txt"), true, true, 0, 0, "Hello from nginx\n"},
      {"empty body", peers.Http("/empty.txt"), true, true, 0, 0, ""},
      {"one full block", peers.Http("/exact.bin"), true, true, 0, 0, exact},
      {"301", peers.Http("/r301"), true, true, 0, 0, "Hello from nginx\n"},
      {"302", peers.Http("/r302"), true, true, 0, 0, "Hello from nginx\n"},
      {"10 redirects", peers.Http("/hop10"), true, true, 0, 0, "Hello from nginx\n"},
      {"11 redirects", peers.Http("/hop11"), true, true, HTTP_DOWNLOAD_FAILED, ERROR_HTTP_REDIRECT_FAILED, ""},
      {"redirect to file:", peers.Http("/tofile"), true, true, HTTP_DOWNLOAD_FAILED, ERROR_HTTP_REDIRECT_FAILED, ""},
      {"https", peers.Https("/small.txt"), true, true, 0, 0, "Hello from nginx\n"},
      {"https, wrong host", peers.Https("/small.txt", "wronghost"), true, true, HTTP_DOWNLOAD_FAILED,
       ERROR_INTERNET_SEC_CERT_CN_INVALID, ""},
      {"https to http", peers.Https("/tohttp"), true, true, HTTP_DOWNLOAD_FAILED, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR,
       ""},
      {"404", peers.Http("/missing.xml"), true, true, HTTP_DOWNLOAD_FAILED, ERROR_INTERNET_EXTENDED_ERROR, ""},
      {"500", peers.Http("/error500"), true, true, HTTP_DOWNLOAD_FAILED, ERROR_INTERNET_EXTENDED_ERROR, ""},
      {"file: address", "file:///etc/hostname", true, true, HTTP_DOWNLOAD_FAILED, ERROR_INTERNET_UNRECOGNIZED_SCHEME,
       ""},
      {"refused", "http://127.0.0.1:" + std::to_string(PeerProcess::FreePort()) + "/", true, true,
       HTTP_DOWNLOAD_FAILED, ERROR_INTERNET_CANNOT_CONNECT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted again for every row, since a successful row replaces "old" with its body.
    std::u16string target = c.file ? OldTarget("target.bin") : u"";
    Outcome outcome = Download(c.url, target, c.buffer);
    std::vector<Progress> progress = TakeProgress();
    EXPECT_EQ(c.result, outcome.result);
    // Has to be an ASSERT: progress.back() below is undefined on an empty vector.
    ASSERT_FALSE(progress.empty());
    if (c.result == 0) {
      EXPECT_EQ(c.body.size(), outcome.length);
      EXPECT_EQ("", outcome.text);
      if (c.file) EXPECT_EQ(c.body, ReadDiskFile(peers.Linux("target.bin")));
      EXPECT_EQ(c.buffer, outcome.haveBuffer);
      if (c.buffer) {
        EXPECT_EQ(c.body, outcome.buffer);
        EXPECT_TRUE(outcome.terminated);
      }
      // For "Hello from nginx\n" both the length and the last progress count are 17.
      EXPECT_EQ(c.body.size(), progress.back().bytes);
      EXPECT_EQ(1, progress.back().done);
    } else {
      EXPECT_EQ(c.error, outcome.error);
      EXPECT_FALSE(outcome.text.empty());
      EXPECT_FALSE(outcome.haveBuffer);
      if (c.file) EXPECT_EQ("old", ReadDiskFile(peers.Linux("target.bin")));
      // The partial file beside the target has to be gone after a failure.
      EXPECT_FALSE(DiskFileExists(peers.Linux("target.bin.part")));
      EXPECT_EQ(static_cast<WPARAM>(-1), progress.back().bytes);
      EXPECT_EQ(1, progress.back().done);
    }
  }
}

// A 404 and a 500 both give ERROR_INTERNET_EXTENDED_ERROR, so the status line in the text is what
// tells them apart.
TEST_F(HttpDownloadTest, ErrorPageTextIsTheStatusLine) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  Outcome outcome = Download(DownloadPeers::Get().Http("/missing.xml"), u"", true);
  EXPECT_EQ(ERROR_INTERNET_EXTENDED_ERROR, outcome.error);
  EXPECT_EQ("HTTP/1.1 404 Not Found", outcome.text);
}

TEST_F(HttpDownloadTest, TheRunLogNeverShowsTheAddressPassword) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  std::string log = RunLogPath();
  // Remembers the log's size so that only the text added by this test is searched.
  size_t start = ReadDiskFile(log).size();
  SetRunLogEnabled(1);
  std::string url = DownloadPeers::Get().Http("/small.txt");
  // Inserts the user part right behind the two slashes, in front of the host.
  url.insert(url.find("//") + 2, "alice:wonder-land@");
  Outcome outcome = Download(url, u"", true);
  SetRunLogEnabled(0);
  EXPECT_EQ(0, outcome.result);
  std::string written = ReadDiskFile(log).substr(start);
  // Proves that the address was logged at all; without it the next check would also pass on an
  // empty log.
  EXPECT_NE(std::string::npos, written.find("HttpDownload: http://127.0.0.1:")) << written;
  EXPECT_EQ(std::string::npos, written.find("wonder-land")) << written;
}

TEST_F(HttpDownloadTest, SendsTheAgentAndNoEncoding) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  Outcome outcome = Download(DownloadPeers::Get().Http("/agent"), u"", true);
  EXPECT_EQ("Tarvel Mobile|", outcome.buffer);
}

// The messages before the last carry a running total with done = 0, and the last repeats the full
// total with done = 1. The body is 40 << 20 = 41943040 bytes, which makes 320 steps if every block
// is a full 131072 bytes.
TEST_F(HttpDownloadTest, ProgressCountsEachBlockThenTheTotal) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  // Asks for a file only, since a body of this size is refused as a buffer (see
  // BufferBeyondItsLimitFails).
  Outcome outcome = Download(DownloadPeers::Get().Http("/big40.bin"), DownloadPeers::Get().Phone("big.bin"), false);
  ASSERT_EQ(0, outcome.result);
  EXPECT_EQ(40u << 20, outcome.length);
  std::vector<Progress> progress = TakeProgress();
  ASSERT_GE(progress.size(), 2u);
  WPARAM last = 0;
  // Stops one short of the end, as the final message follows other rules.
  for (size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_EQ(0, progress[i].done);
    // Strict growth rules out an empty block or one reported twice.
    EXPECT_GT(progress[i].bytes, last);
    EXPECT_LE(progress[i].bytes - last, 131072u);
    last = progress[i].bytes;
  }
  EXPECT_EQ(40u << 20, progress.back().bytes);
  EXPECT_EQ(1, progress.back().done);
  EXPECT_EQ(static_cast<off_t>(40u << 20), std::filesystem::file_size(DownloadPeers::Get().Linux("big.bin")));
  std::filesystem::remove(DownloadPeers::Get().Linux("big.bin"));
}

// Calls HttpDownload directly because Download passes no window. The null text argument also shows
// that a caller may do without the error text, even on a failure.
TEST_F(HttpDownloadTest, ProgressIsSentToTheGivenWindow) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  for (const char* path : {"/small.txt", "/missing.xml"}) {
    SCOPED_TRACE(path);
    LPBYTE buffer = nullptr;
    DWORD error = 0, length = 0;
    // Kept in a variable so that the pointer from c_str() stays valid during the call.
    std::u16string url = Wide(DownloadPeers::Get().Http(path));
    int result = HttpDownload(url.c_str(), nullptr, &error, nullptr, RecordingWindow::Get(), &buffer, &length);
    if (buffer) LocalFree(buffer);
    // Sent on this thread: recorded before any pump.
    std::vector<Progress> progress = TakeProgress();
    ASSERT_FALSE(progress.empty());
    // 17 is the length of "Hello from nginx\n"; the missing page has to report -1.
    EXPECT_EQ(result == 0 ? static_cast<WPARAM>(17) : static_cast<WPARAM>(-1), progress.back().bytes);
    EXPECT_EQ(1, progress.back().done);
  }
}

// The file and the buffer are asked for together, and the buffer's limit fails the whole call: the
// target keeps "old" although the same body can be saved to a file alone.
TEST_F(HttpDownloadTest, BufferBeyondItsLimitFails) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  std::u16string target = OldTarget("large.bin");
  Outcome outcome = Download(DownloadPeers::Get().Http("/big40.bin"), target, true);
  EXPECT_EQ(HTTP_DOWNLOAD_FAILED, outcome.result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), outcome.error);
  EXPECT_FALSE(outcome.haveBuffer);
  EXPECT_EQ("old", ReadDiskFile(DownloadPeers::Get().Linux("large.bin")));
  EXPECT_EQ(static_cast<WPARAM>(-1), TakeProgress().back().bytes);
}

TEST_F(HttpDownloadTest, ThroughTinyproxy) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  int port = DownloadPeers::Get().TinyproxyPort();
  REQUIRE_DOWNLOAD_PEER(port);
  g_bHttpUseProxy = 1;
  std::u16string proxy = u"127.0.0.1:" + Wide(std::to_string(port));
  // The extra 1 copies the closing zero too, so that a longer earlier value can't show through in
  // the global array.
  std::copy(proxy.c_str(), proxy.c_str() + proxy.size() + 1, g_szHttpProxy);
  for (const std::string& url : {DownloadPeers::Get().Http("/small.txt"), DownloadPeers::Get().Https("/small.txt")}) {
    SCOPED_TRACE(url);
    Outcome outcome = Download(url, u"", true);
    EXPECT_EQ(0, outcome.result) << outcome.text;
    EXPECT_EQ("Hello from nginx\n", outcome.buffer);
  }
  std::string log = ReadDiskFile(DownloadPeers::Get().Linux("tinyproxy/tinyproxy.log"));
  // An https request passes a proxy through a CONNECT tunnel, so this entry proves that the proxy
  // was used and not bypassed.
  EXPECT_NE(std::string::npos, log.find("CONNECT")) << log;
}

TEST_F(HttpDownloadTest, CutBodyFailsAndKeepsTheOldFile) {
  // Sends 500 of the 1000 bytes promised and returns. The short body has to count as a failure,
  // not as a smaller file.
  ScriptedServer server([](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
  });
  std::u16string target = OldTarget("cut.xml");
  Outcome outcome = Download("http://127.0.0.1:" + std::to_string(server.Port()) + "/feed", target, true);
  EXPECT_EQ(HTTP_DOWNLOAD_FAILED, outcome.result);
  EXPECT_EQ(ERROR_INTERNET_CONNECTION_ABORTED, outcome.error);
  EXPECT_EQ("old", ReadDiskFile(DownloadPeers::Get().Linux("cut.xml")));
  EXPECT_FALSE(DiskFileExists(DownloadPeers::Get().Linux("cut.xml.part")));
  EXPECT_EQ(static_cast<WPARAM>(-1), TakeProgress().back().bytes);
}

// The read wait ends on the platform clock; the engine must then write nothing more into the freed read buffer
// (the server goes on sending after the call returned).
TEST_F(HttpDownloadTest, StalledReadTimesOutOnTheClock) {
  // Holds back the server's second send until the call has returned. It is declared before the
  // server because the handler refers to it.
  std::atomic<bool> release{false};
  ScriptedServer server([&](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'a'));
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ScriptedServer::SendText(fd, std::string(50000, 'b'));
    ScriptedServer::WaitForClose(fd, 5000);
  });
  std::u16string target = OldTarget("stall.xml");
  // Fixed before the call starts, so that the wait's limit is measured from the frozen time.
  FixClock();
  // Runs on another thread because this one has to pump messages and move the clock meanwhile.
  auto call = std::async(std::launch::async, [&] {
    return Download("http://127.0.0.1:" + std::to_string(server.Port()) + "/feed", target, true);
  });
  // The first progress message shows that the opening bytes were read, so the next wait is the one
  // for more data.
  ASSERT_TRUE(WaitUntil([] { return ProgressCount() >= 1; }));
  PlatformClock::WaitUntilBlocked(1);  // the read's wait
  // With the clock standing still the call must not have returned yet.
  EXPECT_EQ(std::future_status::timeout, call.wait_for(std::chrono::milliseconds(0)));
  // Makes the read's wait expire without spending that time for real.
  PlatformClock::Advance(50001);
  Outcome outcome = call.get();
  release = true;
  EXPECT_EQ(HTTP_DOWNLOAD_FAILED, outcome.result);
  EXPECT_EQ(ERROR_INTERNET_TIMEOUT, outcome.error);
  EXPECT_EQ("old", ReadDiskFile(DownloadPeers::Get().Linux("stall.xml")));
  // Gives the 50000 late bytes real time to arrive while the test still runs, so that a write into
  // the freed buffer could show up here.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_F(HttpDownloadTest, StopsEndTheOpenTheReadAndTheWaitForTheTurn) {
  // Open: the server reads the request and never answers.
  {
    ScriptedServer server([](int fd) {
      ScriptedServer::ReadRequestHead(fd);
      ScriptedServer::WaitForClose(fd, 20000);
    });
    auto call = std::async(std::launch::async, [&] {
      return Download("http://127.0.0.1:" + std::to_string(server.Port()) + "/", u"", true);
    });
    // The event only shows that the call is under way; the pause after it gives the call time to
    // block in the open.
    ASSERT_TRUE(WaitUntil([] { return g_hHttpCancelEvent != nullptr; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // An argument of 0 stops the calls of every thread, here the one started by std::async.
    StopHttpTransfers(0);
    Outcome outcome = call.get();
    // The stop stays in force until it is resumed and would also end the calls of the next block.
    ResumeHttpTransfers(0);
    EXPECT_EQ(HTTP_DOWNLOAD_FAILED, outcome.result);
    EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, outcome.error);
    EXPECT_EQ(static_cast<WPARAM>(-1), TakeProgress().back().bytes);
  }
  // A read, and a second call of another thread waiting for its turn, stopped by its thread alone.
  {
    ScriptedServer stalled([](int fd) { StallAfter(fd, std::string(10, 'a')); });
    std::string url = "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/";
    auto first = std::async(std::launch::async, [&] { return Download(url, u"", true); });
    // Progress proves that the first call has its turn and is reading before the second one
    // starts.
    ASSERT_TRUE(WaitUntil([] { return ProgressCount() >= 1; }));
    // Carries the second thread's id to this thread, which needs it to stop that call alone.
    std::atomic<DWORD> secondThread{0};
    auto second = std::async(std::launch::async, [&] {
      secondThread = GetCurrentThreadId();
      return Download(url, u"", true);
    });
    ASSERT_TRUE(WaitUntil([&] { return secondThread != 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopHttpTransfers(secondThread);
    Outcome waiting = second.get();
    EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, waiting.error);
    // The first call has to be still running: the stop named the other thread.
    EXPECT_EQ(std::future_status::timeout, first.wait_for(std::chrono::milliseconds(50)));
    ResumeHttpTransfers(secondThread);
    StopHttpTransfers(0);
    Outcome reading = first.get();
    ResumeHttpTransfers(0);
    EXPECT_EQ(HTTP_DOWNLOAD_FAILED, reading.result);
    EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, reading.error);
  }
  // With all calls ended and all stops resumed, the shared event and count have to be back at
  // their idle values.
  EXPECT_EQ(nullptr, g_hHttpCancelEvent);
  EXPECT_EQ(0, g_bStopHttpTransfer);
}

// Stops are counted. Two stops give 2, one resume leaves 1 and calls are still cancelled, and the
// second resume gives 0 and lets the download through.
TEST_F(HttpDownloadTest, StopHeldEndsNewCallsUntilResumed) {
  REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx());
  std::string url = DownloadPeers::Get().Http("/small.txt");
  StopHttpTransfers(0);
  StopHttpTransfers(0);
  EXPECT_EQ(2, g_bStopHttpTransfer);
  EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, Download(url, u"", true).error);
  ResumeHttpTransfers(0);
  EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, Download(url, u"", true).error);
  ResumeHttpTransfers(0);
  Outcome whole = Download(url, u"", true);
  EXPECT_EQ(0, whole.result);
  EXPECT_EQ("Hello from nginx\n", whole.buffer);
  // A stop of another thread leaves this one's calls alone.
  StopHttpTransfers(GetCurrentThreadId() + 1);
  EXPECT_EQ(0, Download(url, u"", true).result);
  // Uses the same id as the stop, so that no stop is left behind for later tests.
  ResumeHttpTransfers(GetCurrentThreadId() + 1);
}

TEST(InternetErrorTextTest, TextsComeFromTheWinInetTable) {
  EXPECT_NE(nullptr, GetModuleHandle(u"wininet.dll"));
  EXPECT_EQ("The operation timed out\r\n", Narrow(InternetErrorText(ERROR_INTERNET_TIMEOUT)));
  EXPECT_EQ("Access is denied.\r\n", Narrow(InternetErrorText(ERROR_ACCESS_DENIED)));
  // A number without a text gives an empty string, not a substitute message.
  EXPECT_EQ("", Narrow(InternetErrorText(4242)));
  // A request's own error wins over the thread's last error, once.
  g_dwHttpRequestError = ERROR_INTERNET_NAME_NOT_RESOLVED;
  // Sets a competing last error, so that the result shows which of the two is preferred.
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD number = 0;
  GetInternetErrorText(&number);
  EXPECT_EQ(ERROR_INTERNET_NAME_NOT_RESOLVED, number);
  EXPECT_EQ(0u, g_dwHttpRequestError);
  // Set again because the calls in between may have changed the last error. The request's own
  // error is now 0, so this one has to be returned.
  SetLastError(ERROR_ACCESS_DENIED);
  GetInternetErrorText(&number);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), number);
}
