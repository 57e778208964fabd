// The agency as the main program meets it: through libPellum.so, with the program's own copy of the platform
// (and so its own empty string).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <windows.h>

#include "CPellumAgency.h"
#include "TempFolder.h"

namespace {

// A loopback port that nothing listens on: bound once, then closed.
int ClosedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back. Once the socket is closed, connecting there is refused at once.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

void SetServiceHost(const std::string& host) {
  CString value(host.c_str());
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                 nullptr, &key, &disposition);
  RegSetValueEx(key, u"ServiceHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

class AgencyBoundary : public ::testing::Test {
protected:
  void SetUp() override {
    temp.emplace("tarvel-boundary");
    folder = temp->Path();
    // Must precede SetServiceHost, so that the value goes into the temporary registry and not the
    // user's own.
    setenv("TARVEL_CONFIG_HOME", (folder + "/config").c_str(), 1);
    SetServiceHost("127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
  }
  void TearDown() override { temp.reset(); }
  // Optional, so that each test gets a new folder in SetUp and TearDown can remove it.
  std::optional<TempFolder> temp;
  std::string folder;
};

// Both a named empty string and fresh temporaries are passed, since each comes from the program's
// copy of the platform while the library has its own. The operations are expected to return 0, as
// the service host refuses connections.
TEST_F(AgencyBoundary, EmptyTextsOfTheProgramReachEveryOperation) {
  CString empty;
  // Only the leading slash is exchanged: "/tmp/a" becomes "\tmp/a\feed.xml".
  CString file(("\\" + folder.substr(1) + "\\feed.xml").c_str());
  CPellumAgency* agency = new CPellumAgency();
  agency->SetProxy(empty);
  agency->EnableLog(0);
  EXPECT_EQ(agency->DownloadFeed(empty, file, 15), 0);
  EXPECT_EQ(agency->SyncItem(empty, 1), 0);
  agency->Login(empty, empty);
  agency->SetProxy(CString());
  agency->GetSubscriptions(empty);
  EXPECT_EQ(agency->DownloadFeed(empty, empty, 15), 0);
  EXPECT_EQ(agency->SyncItem(empty, 1), 0);
  // A value other than 0, so that a write by the library would show in the check below.
  int reserved1 = 7;
  CString reserved2;
  EXPECT_EQ(agency->DownloadFile(empty, empty, reserved1, reserved2), 0);
  agency->Terminate();
  delete agency;
  // The program's strings are still its own and usable.
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(reserved2.IsEmpty());
  EXPECT_EQ(reserved1, 7);
  // Appending makes the string leave its empty state, which shows that the program can still
  // change it after the library has used it.
  empty += u"x";
  EXPECT_EQ(empty, CString(u"x"));
}

// The texts hold escapes such as %40 and %26, so decoding them in place would show in the
// comparisons.
TEST_F(AgencyBoundary, TextsOfTheProgramStayAsTheyWere) {
  CString user(u"reader%40example.com"), password(u"s%26cret"), proxy(u"127.0.0.1:1");
  CString feedId(u"http://127.0.0.1/feed?x=1");
  CPellumAgency agency;
  agency.Login(user, password);
  agency.SetProxy(proxy);
  agency.SetProxy(CString());
  EXPECT_EQ(agency.DownloadFeed(feedId, CString(), 15), 0);
  // The caller's string is changed after Login has received it, and must gain nothing but the "!".
  user += u"!";
  EXPECT_EQ(user, CString(u"reader%40example.com!"));
  EXPECT_EQ(password, CString(u"s%26cret"));
  EXPECT_EQ(feedId, CString(u"http://127.0.0.1/feed?x=1"));
}

}  // namespace
