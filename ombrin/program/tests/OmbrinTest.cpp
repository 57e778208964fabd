/*
 * Checks the fetcher at two levels: as a separate process, judged by its exit code and output
 * file, and through its classes inside the test process, where callbacks, globals and the clock
 * can be watched. The fixture's tests fetch pages from a local nginx, while the argument, window
 * and deadline tests need no server. Tests in this process share the transfer stop flag, the
 * platform clock and the environment, so each one that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <WinUser.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CFetcherDeadline.h"
#include "CFetcherWindow.h"
#include "CConnectionState.h"
#include "ConnectionCheck.h"
#include <connmgr.h>
#include "DownloadPeers.h"
#include "FetcherArguments.h"
#include "FetcherRun.h"
#include "HttpDownload.h"

namespace {

// Widens byte by byte, so it suits ASCII paths only. It also turns the slashes of a URL, which
// callers have to turn back.
std::u16string PhonePath(const std::string& path) {
  std::u16string out;
  for (char c : path) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

// Runs the built program with these arguments and returns its exit code.
DWORD RunOmbrin(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  // Each argument is quoted so that spaces stay inside it; quotes within an argument are not
  // escaped, so tests must not pass them.
  for (const std::u16string& argument : arguments) {
    if (!line.empty()) line += u' ';
    line += u'"' + argument + u'"';
  }
  STARTUPINFO startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::u16string program = PhonePath(OMBRIN_PROGRAM);
  // The command line goes in as a writable buffer. The code for a failed start, 0xDEAD, matches
  // none of the exit codes the tests expect, so it shows up as a failure.
  if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0xDEADu;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return code;
}

// The rows fix the edges of the option: "-p" alone is an ordinary argument, and "-p" in second
// place is too, so a URL, "-p" and "x" count as three and give Scripted.
TEST(FetcherArguments, Table) {
  struct {
    std::vector<std::u16string> arguments;
    int useProxy;
    const char16_t* proxy;
    size_t rest;
    FetcherMode mode;
  } cases[] = {
      {{}, 0, u"", 0, FetcherMode::Nothing},
      {{u"-p", u"None"}, 1, u"None", 0, FetcherMode::Nothing},
      {{u"-p"}, 0, u"", 1, FetcherMode::Nothing},
      {{u"http://a/", u"out.htm"}, 0, u"", 2, FetcherMode::Plain},
      {{u"-P", u"host:80", u"http://a/", u"out.htm"}, 1, u"host:80", 2, FetcherMode::Plain},
      {{u"http://a/", u"out.htm", u"s.tpl"}, 0, u"", 3, FetcherMode::Scripted},
      {{u"-p", u"host:80", u"http://a/", u"out.htm", u"s.tpl", u"more"}, 1, u"host:80", 4, FetcherMode::Scripted},
      {{u"http://a/", u"-p", u"x"}, 0, u"", 3, FetcherMode::Scripted},
  };
  for (const auto& c : cases) {
    FetcherArguments parsed = ParseFetcherArguments(c.arguments);
    EXPECT_EQ(parsed.useProxy, c.useProxy);
    EXPECT_EQ(parsed.proxy, CString(c.proxy));
    EXPECT_EQ(parsed.rest.size(), c.rest);
    EXPECT_EQ(parsed.Mode(), c.mode);
  }
  std::u16string longProxy(300, u'x');
  EXPECT_EQ(ParseFetcherArguments({u"-p", longProxy, u"u", u"o"}).proxy.GetLength(), 259);
}

class OmbrinTest : public ::testing::Test {
protected:
  void SetUp() override { REQUIRE_DOWNLOAD_PEER(DownloadPeers::Get().StartNginx()); }
  DownloadPeers& Peers() { return DownloadPeers::Get(); }
};

// The program alone: exit codes and what becomes of the output file.
TEST_F(OmbrinTest, ExitCodesAndOutput) {
  std::string out = Peers().Linux("ombrin-out.htm");
  std::u16string outPhone = Peers().Phone("ombrin-out.htm");
  std::u16string url = PhonePath(Peers().Http("/small.txt"));
  // Undoes what PhonePath did to the URL's slashes.
  for (char16_t& c : url) if (c == u'\\') c = u'/';

  EXPECT_EQ(RunOmbrin({url, outPhone}), 0u);
  EXPECT_EQ(ReadDiskFile(out), "Hello from nginx\n");

  // Refused connection: the request's error number, the page as it was.
  EXPECT_EQ(RunOmbrin({u"http://127.0.0.1:1/x", outPhone}), 12029u);
  EXPECT_EQ(ReadDiskFile(out), "Hello from nginx\n");

  // A script file that does not exist: nothing runs, the file is untouched.
  WriteDiskFile(out, "before");
  EXPECT_EQ(RunOmbrin({url, outPhone, Peers().Phone("missing.tpl")}), 0u);
  EXPECT_EQ(ReadDiskFile(out), "before");

  // "-p" and a proxy alone: nothing to do.
  EXPECT_EQ(RunOmbrin({u"-p", u"None"}), 0u);
  EXPECT_EQ(RunOmbrin({}), 0u);
}

// WM_URL_DOWNLOAD_END stops the transfers and ends the program with -1.
TEST(CFetcherWindow, DownloadEndStopsTransfersAndEndsWithMinusOne) {
  // Atomic because the callback runs on the window's thread. The starting values differ from the
  // expected ones, so a callback that never ran cannot pass.
  std::atomic<DWORD> code{0};
  std::atomic<int> stops{-1};
  std::atomic<bool> ended{false};
  CFetcherWindow window([&](DWORD c) {
    // The stop flag is read inside the callback to prove that the transfers were stopped before
    // the end function was called; ended is set last, so the other two values are ready once it is
    // seen.
    stops = g_bStopHttpTransfer;
    code = c;
    ended = true;
  });
  ASSERT_TRUE(window.Start());
  PostMessage(window.Handle(), WM_URL_DOWNLOAD_END, 0, 0);
  // Gives up after 2000 steps of 5 ms, about 10 s.
  for (int i = 0; i < 2000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, static_cast<DWORD>(-1));
  EXPECT_GT(stops, 0);
  // The stop flag is global and would otherwise reach later tests in this process.
  ResumeHttpTransfers(0);
}

// The fetcher's own deadline, on the fixed clock.
TEST(CFetcherDeadline, EndsTheRunAfterFiftyFiveSeconds) {
  FILETIME start = {0, 0x01D00000};
  // With the clock fixed, the 55 s pass only through Advance and the test need not wait for them.
  PlatformClock::SetFixed(start);
  std::atomic<DWORD> code{0};
  std::atomic<bool> ended{false};
  {
    CFetcherDeadline deadline(kFetcherDeadlineMs, [&](DWORD c) {
      code = c;
      ended = true;
    });
    // Real time for the new thread to enter its wait; if the clock moved first, the deadline would
    // be counted from the later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Brings the clock to 54999 ms, one short of the deadline; the next Advance reaches 55000
    // exactly.
    PlatformClock::Advance(kFetcherDeadlineMs - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ended);
    PlatformClock::Advance(1);
    for (int i = 0; i < 2000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, static_cast<DWORD>(-1));
  }
  // A run that ends in time takes its deadline down.
  ended = false;
  { CFetcherDeadline deadline(kFetcherDeadlineMs, [&](DWORD) { ended = true; }); }
  // The destructor has joined the thread by now, so a whole deadline passing can no longer call
  // the end function.
  PlatformClock::Advance(kFetcherDeadlineMs);
  EXPECT_FALSE(ended);
  PlatformClock::UseReal();
}

// A window of "another program": it must hear nothing of the fetcher's connection and progress.
struct Listener {
  // The count is static because a window procedure receives no object.
  static std::atomic<int>& Heard() {
    static std::atomic<int> heard{0};
    return heard;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONNECTION_STATUS || message == WM_URL_DOWNLOAD_PROGRESS) ++Heard();
    return DefWindowProc(window, message, wParam, lParam);
  }
};

TEST_F(OmbrinTest, NoConnectionUnaskedAndNoStatusToOthers) {
  std::string state = Peers().Linux("connmgr-none");
  WriteDiskFile(state, "probe none\n");
  // Set before the run and removed at the end, so that other tests do not inherit this state.
  setenv("TARVEL_CONNMGR_STATE", state.c_str(), 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = Listener::Proc;
  wc.lpszClassName = u"OmbrinTestListener";
  RegisterClass(&wc);
  HWND other = CreateWindowEx(0, u"OmbrinTestListener", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  {
    // The end function does nothing, since ending the program here would end the tests.
    CFetcherWindow window([](DWORD) {});
    ASSERT_TRUE(window.Start());
    std::u16string url = PhonePath(Peers().Http("/small.txt"));
    for (char16_t& c : url) if (c == u'\\') c = u'/';
    FetcherArguments arguments = ParseFetcherArguments({url, Peers().Phone("quiet.htm")});
    // Called in this process rather than through RunOmbrin, so that the open connections can be
    // counted here afterwards.
    EXPECT_EQ(RunFetcherArguments(arguments, window.Handle()), 0u);
    // The window goes at the end of this block, and the global must not keep its handle.
    SetConnectionStatusWindow(nullptr);
  }
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  // Means something only after the loop above: messages posted to the listener wait in this
  // thread's queue until they are dispatched.
  EXPECT_EQ(Listener::Heard(), 0);
  EXPECT_EQ(ConnMgrOpenConnections(), 0);
  DestroyWindow(other);
  unsetenv("TARVEL_CONNMGR_STATE");
}

// A scripted run: the template's script picks the body out of the page the fetcher downloads.
TEST_F(OmbrinTest, ScriptedRunWritesTheExtractedBody) {
  if (!FetcherRunsScripts()) GTEST_SKIP() << "the script library is not built";
  std::filesystem::create_directories(Peers().Folder() + "/nginx/www/news");
  // The menu block comes first, so a search that ignored the attribute's value would return the
  // wrong div.
  WriteDiskFile(Peers().Folder() + "/nginx/www/news/story.html",
                "<html><body><div class=\"menu\">menu</div><div class=\"body\"><p>story</p></div></body></html>");
  WriteDiskFile(Peers().Linux("story.tpl"),
                "var doc = new Document(article.url, \"utf-8\");\n"
                "var nodes = doc.getElementsByAttr(\"div\", \"class\", \"body\");\n"
                "if (nodes.length > 0) article.body = nodes[0].GetOuterHTML();\n");
  std::u16string url = PhonePath(Peers().Http("/news/story.html"));
  for (char16_t& c : url) if (c == u'\\') c = u'/';
  EXPECT_EQ(RunOmbrin({url, Peers().Phone("story.htm"), Peers().Phone("story.tpl")}), 0u);
  // The element's own tags are expected too, because the template takes the outer HTML.
  EXPECT_EQ(ReadDiskFile(Peers().Linux("story.htm")), "<div class=\"body\"><p>story</p></div>");
}

}  // namespace
