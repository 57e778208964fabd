/*
 * Checks how RunFetcher passes arguments, refuses bad input, reports exit codes and gives up
 * waiting, with a stub program started in the fetcher's place. Each test builds its StubFetcher
 * before the first launch, since that sets the program to run and empties the record that Runs
 * reads back. The proxy reaches RunFetcher through a stored setting and not as a parameter, so the
 * tests that write it also delete it at their end. The two timing tests fix the platform clock,
 * let AdvanceUntilDone step it beside the launch, and go back to the real clock afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "FetcherLaunch.h"
#include "FetcherTesting.h"
#include "HttpDownload.h"
#include "SettingsCatalogue.h"

namespace {

// The blank in the folder name makes this path split in two unless it is quoted on the command
// line.
const std::string kPage = "\\tmp\\a folder\\page.htm";

// What the fetcher receives, as it splits its command line.
TEST(FetcherLaunch, ArgumentsArriveWhole) {
  StubFetcher stub("arguments");
  struct {
    const char* name;
    std::string url, script;
    int useProxy;
    const char* proxy;  // null: not set
    std::vector<std::string> arguments;
  } cases[] = {
      {"quote in the link", "http://a.example/say\"hi\" \"x\" \"y", "", 0, nullptr,
       {"http://a.example/say\"hi\" \"x\" \"y", kPage}},
      {"final backslash", "http://a.example/x\\", "", 0, nullptr, {"http://a.example/x\\", kPage}},
      {"backslashes before a quote", "http://a.example/x\\\\\"y", "\\tmp\\a folder\\Ch001.tpl", 0, nullptr,
       {"http://a.example/x\\\\\"y", kPage, "\\tmp\\a folder\\Ch001.tpl"}},
      {"control characters", "http://a.example/a\tb\nc", "", 0, nullptr, {"http://a.example/a%09b%0Ac", kPage}},
      {"proxy setting empty", "http://a.example/", "", 1, "", {"http://a.example/", kPage}},
      {"proxy setting blank", "http://a.example/", "", 1, "   ", {"http://a.example/", kPage}},
      {"proxy not set", "http://a.example/", "", 1, nullptr, {"http://a.example/", kPage}},
      {"proxy trimmed", "http://a.example/", "", 1, " proxy.example:8080 ",
       {"-p", "proxy.example:8080", "http://a.example/", kPage}},
      {"proxy flag off", "http://a.example/", "", 0, "proxy.example:8080", {"http://a.example/", kPage}},
  };
  // The record grows through the whole loop, so the expected size is the number of cases so far.
  // Case three must find exactly three runs, which shows that its launch happened once and that
  // back() is its own.
  size_t run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null proxy deletes the setting, so that the value of the case before does not carry over.
    if (c.proxy)
      WriteSettingString(kSettingNetAgencyIP, Wide(c.proxy));
    else
      DeleteSetting(kSettingNetAgencyIP);
    DWORD error = 0;
    CString text;
    RunFetcher(CString(c.url.c_str()), CString(kPage.c_str()), CString(c.script.c_str()), &error, &text, c.useProxy);
    auto runs = stub.Runs();
    ASSERT_EQ(runs.size(), ++run);
    // The record holds one argument a line, so a raw line feed in the address would show up here
    // as an extra argument. The control character case expects %0A instead.
    EXPECT_EQ(runs.back(), c.arguments);
  }
  DeleteSetting(kSettingNetAgencyIP);
}

TEST(FetcherLaunch, RefusedWithoutStarting) {
  StubFetcher stub("refused");
  struct {
    const char* name;
    const char* url;
    const char* proxy;
  } cases[] = {
      {"proxy holding a blank", "http://a.example/", "proxy.example :80"},
      {"proxy holding a quote", "http://a.example/", "proxy\"x:80"},
      {"not a web address", "-p", nullptr},
      {"another scheme", "file:///etc/passwd", nullptr},
  };
  // The proxy flag is 1 throughout. The last two rows have no proxy set, so the address alone has
  // to cause their refusal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.proxy)
      WriteSettingString(kSettingNetAgencyIP, Wide(c.proxy));
    else
      DeleteSetting(kSettingNetAgencyIP);
    DWORD error = 0;
    CString text;
    EXPECT_EQ(RunFetcher(CString(c.url), CString(kPage.c_str()), CString(), &error, &text, 1), HTTP_DOWNLOAD_FAILED);
    EXPECT_EQ(text, CString(u"Execute Internet downloading error."));
  }
  // Checked once after the loop: a launch by any of the cases would have left a run in the record.
  EXPECT_TRUE(stub.Runs().empty());
  DeleteSetting(kSettingNetAgencyIP);
}

TEST(FetcherLaunch, ExitCodeAndStartFailure) {
  StubFetcher stub("codes");
  DWORD error = 0;
  CString text;
  // The segment "fail" makes the stub exit with 12029, which must come back both as the result and
  // in error.
  EXPECT_EQ(RunFetcher(CString(u"http://a.example/fail"), CString(kPage.c_str()), CString(), &error, &text, 0), 12029);
  EXPECT_EQ(error, 12029u);
  EXPECT_FALSE(text.IsEmpty());
  // Replaces the stub's path with one where no program can start, which must give the same result
  // and text as a refusal.
  SetFetcherProgram(CString(u"\\nowhere\\Ombrin.exe"));
  EXPECT_EQ(RunFetcher(CString(u"http://a.example/x"), CString(kPage.c_str()), CString(), &error, &text, 0),
            HTTP_DOWNLOAD_FAILED);
  EXPECT_EQ(text, CString(u"Execute Internet downloading error."));
}

// A fetcher that outlives the wait and ignores the request to end is ended with -1; its code is read only then.
TEST(FetcherLaunch, HungFetcherIsEndedAfterTheWait) {
  StubFetcher stub("hang");
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  int code = 0;
  // The limit has to exceed the wait and the grace time together. Once it is reached the clock
  // stands still, and a launch still waiting on it could not end.
  DWORD advanced = AdvanceUntilDone(
      [&] {
        DWORD error = 0;
        CString text;
        code = RunFetcher(CString(u"http://a.example/hang"), CString(kPage.c_str()), CString(), &error, &text, 0);
      },
      500, 120000);
  PlatformClock::UseReal();
  EXPECT_EQ(code, -1);
  EXPECT_GE(advanced, kFetcherWaitMs + kFetcherEndGraceMs);
}

TEST(FetcherLaunch, StopEndsTheWaitEarly) {
  StubFetcher stub("stop");
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  // Manual reset and already signalled, so the stop is there before the wait begins and stays set
  // however often it is looked at.
  HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  int code = 0;
  DWORD advanced = AdvanceUntilDone(
      [&] {
        DWORD error = 0;
        CString text;
        code = RunFetcher(CString(u"http://a.example/hang"), CString(kPage.c_str()), CString(), &error, &text, 0, stop);
      },
      500, 120000);
  PlatformClock::UseReal();
  // The worker has been joined by now, so nothing still waits on the handle.
  CloseHandle(stop);
  EXPECT_EQ(code, -1);
  EXPECT_LT(advanced, kFetcherWaitMs);
}

}  // namespace
