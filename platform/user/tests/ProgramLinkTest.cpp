#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <future>

#include "ProcessTestSupport.h"
#include "ProgramLink.h"
#include "RuntimeFolder.h"
#include "WindowTestSupport.h"

namespace {

using namespace testwin;

class ProgramLinkTest : public WindowTest {
protected:
  // Starts the peer and finds its main window.
  HWND StartPeerWindow(const std::u16string& arguments = u"") {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"ready");
    m_peer = StartPeer(arguments, ProgramBeside("user_peer"));
    HANDLE both[] = {ready, m_peer.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ready);
    return FindWindow(u"PeerWindow", u"Peer");
  }

  // Posts take the outgoing queue: asks until the peer has them all.
  static void AwaitPosts(HWND peer, UINT question, LRESULT expected) {
    while (SendMessage(peer, question, 0, 0) != expected) std::this_thread::yield();
  }

  PROCESS_INFORMATION m_peer{};
};

BOOL CALLBACK CollectOf(HWND window, LPARAM lParam) {
  auto* found = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == found->first) found->second.push_back(window);
  return TRUE;
}

TEST_F(ProgramLinkTest, CallsReachAnotherProgramsWindows) {
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, m_peer.dwProcessId);
  WCHAR text[64] = {};
  ASSERT_GT(GetModuleFileName(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(pid)), text, 64), 0u);
  EXPECT_NE(std::u16string(text).find(u"user_peer"), std::u16string::npos);
  GetClassName(peer, text, 64);
  EXPECT_EQ(std::u16string(text), u"PeerWindow");
  LONG style = static_cast<LONG>(GetWindowLong(peer, GWL_STYLE));
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_EQ(SetWindowLong(peer, GWL_STYLE, style | 0x00010000), style);
  EXPECT_EQ(GetWindowLong(peer, GWL_STYLE), style | 0x00010000);

  // Sends with their results and data.
  EXPECT_EQ(SendMessage(peer, WM_APP + 1, 2, 3), 5);
  COPYDATASTRUCT copy{5, 16, const_cast<char16_t*>(u"Drumlin")};
  EXPECT_EQ(SendMessage(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 21);
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeout(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 1700, &answer),
            1);
  EXPECT_EQ(answer, 21u);
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(peer) | 1)));
  // A popup of this program owned by the other program's window.
  HWND popup = Top(u"", RECT{0, 0, 240, 320}, WS_POPUP | WS_VISIBLE, peer);
  EXPECT_NE(popup, nullptr);
  EXPECT_TRUE(DestroyWindow(popup));
  EXPECT_TRUE(SetWindowText(peer, u""));
  EXPECT_EQ(GetWindowText(peer, text, 64), 0);
  EXPECT_EQ(FindWindow(u"PeerWindow", u""), peer);
  int value = 7;
  EXPECT_EQ(SendMessage(peer, WM_APP + 7, 0, reinterpret_cast<LPARAM>(&value)), 0);  // a pointer from outside

  // Posts keep their order.
  for (WPARAM status : {36, 16, 32}) EXPECT_TRUE(PostMessage(peer, WM_APP + 2, status, 0));
  AwaitPosts(peer, WM_APP + 10, 3);
  EXPECT_EQ(SendMessage(peer, WM_APP + 3, 0, 0), 36);
  EXPECT_EQ(SendMessage(peer, WM_APP + 3, 1, 0), 16);
  EXPECT_EQ(SendMessage(peer, WM_APP + 3, 2, 0), 32);

  // Top-level windows, hidden ones too, never children.
  std::pair<DWORD, std::vector<HWND>> found{pid, {}};
  EnumWindows(CollectOf, reinterpret_cast<LPARAM>(&found));
  EXPECT_EQ(found.second.size(), 2u);
  EXPECT_EQ(FindWindow(u"HHTaskBar", nullptr), nullptr);  // the other program's task bar is its own
  UINT ping = RegisterWindowMessage(u"tarvelpeer.ping");
  SendMessage(HWND_BROADCAST, ping, 0, 0);
  EXPECT_EQ(SendMessage(peer, WM_APP + 9, 0, 0), 110);
  PostMessage(HWND_BROADCAST, ping, 0, 0);
  AwaitPosts(peer, WM_APP + 9, 220);

  // A send made back to this program while it waits is served.
  HWND own = Top(u"Own", RECT{0, 0, 50, 50});
  Handlers()[WM_APP + 1] = [](HWND, WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); };
  EXPECT_EQ(SendMessage(peer, WM_APP + 8, reinterpret_cast<WPARAM>(own), 0), 22);

  EXPECT_TRUE(PostMessage(peer, WM_QUIT, 0, 0));
  EXPECT_EQ(Finish(m_peer), 42u);
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(FindWindow(u"PeerWindow", nullptr), nullptr);
}

TEST_F(ProgramLinkTest, HungProgramStillAnswersAndPostsNeverBlock) {
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr);
  HANDLE hanging = CreateEvent(nullptr, TRUE, FALSE, u"TarvelPeer.Hanging");
  EXPECT_TRUE(PostMessage(peer, WM_APP + 4, 0, 0));  // hangs its user-interface thread
  WaitForSingleObject(hanging, INFINITE);  // the post took its own path: wait until it arrived
  CloseHandle(hanging);
  auto timed = std::async(std::launch::async, [&] {
    DWORD_PTR answer = 0;
    return SendMessageTimeout(peer, WM_APP + 1, 1, 1, SMTO_ABORTIFHUNG, 5000, &answer);
  });
  while (timed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) PlatformClock::Advance(5000);
  EXPECT_EQ(timed.get(), 0);
  // Raising it waits no longer than the caller's clock allows.
  auto raised = std::async(std::launch::async, [&] { return SetForegroundWindow(peer); });
  while (raised.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) PlatformClock::Advance(5000);
  EXPECT_FALSE(raised.get());
  EXPECT_EQ(FindWindow(u"PeerWindow", u"Peer"), peer);
  WCHAR text[16] = {};
  EXPECT_EQ(GetWindowText(peer, text, 16), 4);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(PostMessage(peer, WM_APP + 2, i, 0));

  TerminateProcess(m_peer.hProcess, 0xFFFFFFFFu);
  EXPECT_EQ(Finish(m_peer), 0xFFFFFFFFu);
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_FALSE(PostMessage(peer, WM_APP + 2, 0, 0));
}

// A program whose user-interface thread took no messages for 5 s by its own clock counts as hung: SMTO_ABORTIFHUNG
// sends and raising it return at once, while the caller's clock stands still.
TEST_F(ProgramLinkTest, HungByTheReceiversClockAnswersAtOnce) {
  HWND peer = StartPeerWindow(u"fixedclock");
  ASSERT_NE(peer, nullptr);
  HANDLE advance = CreateEvent(nullptr, FALSE, FALSE, u"TarvelPeer.Advance");
  HANDLE advanced = CreateEvent(nullptr, FALSE, FALSE, u"TarvelPeer.Advanced");
  HANDLE hanging = CreateEvent(nullptr, TRUE, FALSE, u"TarvelPeer.Hanging");
  DWORD_PTR answer = 0;
  SetEvent(advance);  // idle in its loop for 6 s: not hung
  WaitForSingleObject(advanced, INFINITE);
  EXPECT_EQ(SendMessageTimeout(peer, WM_APP + 1, 1, 1, SMTO_ABORTIFHUNG, 60000, &answer), 1);
  EXPECT_EQ(answer, 2u);
  EXPECT_TRUE(PostMessage(peer, WM_APP + 4, 0, 0));
  WaitForSingleObject(hanging, INFINITE);
  SetEvent(advance);
  WaitForSingleObject(advanced, INFINITE);
  auto timed = std::async(std::launch::async, [&] {
    DWORD_PTR ignored = 0;
    return SendMessageTimeout(peer, WM_APP + 1, 1, 1, SMTO_ABORTIFHUNG, 60000, &ignored);
  });
  ASSERT_EQ(timed.wait_for(std::chrono::seconds(60)), std::future_status::ready);  // the clock never moved
  EXPECT_EQ(timed.get(), 0);
  auto raised = std::async(std::launch::async, [&] { return SetForegroundWindow(peer); });
  ASSERT_EQ(raised.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(raised.get());
  for (HANDLE h : {advance, advanced, hanging}) CloseHandle(h);
  TerminateProcess(m_peer.hProcess, 1);
  EXPECT_EQ(Finish(m_peer), 1u);
}

// Another program's window as a popup's owner: recorded as its top-level window, and gone with nothing else.
TEST_F(ProgramLinkTest, AnotherProgramsWindowOwnsAPopup) {
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr);
  HWND child = reinterpret_cast<HWND>(SendMessage(peer, WM_APP + 11, 0, 0));
  ASSERT_NE(child, nullptr);
  for (HWND given : {peer, child}) {
    HWND popup = CreateWindowEx(0, ClassName(), u"popup", WS_POPUP, 0, 0, 10, 10, given, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), peer);
    EXPECT_EQ(GetParent(popup), peer);
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLong(popup, GWL_HWNDPARENT)), peer);
    user::WindowDescription d;
    ASSERT_TRUE(user::DescribeWindow(popup, &d));
    EXPECT_EQ(d.owner, peer);
    DestroyWindow(popup);
  }
  TerminateProcess(m_peer.hProcess, 1);
  EXPECT_EQ(Finish(m_peer), 1u);
}

TEST_F(ProgramLinkTest, PostsToAStoppedProgramWaitInTheSendersQueueUpToItsLimit) {
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(kill(static_cast<pid_t>(m_peer.dwProcessId), SIGSTOP), 0);
  // The signal takes effect a moment later: until then the peer may still take a post.
  std::string stat = "/proc/" + std::to_string(m_peer.dwProcessId) + "/stat";
  for (;;) {
    std::string text = ReadText(stat);
    size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T') break;
    std::this_thread::yield();
  }
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessage(peer, WM_APP + 2, i, 0)) << i;
  EXPECT_FALSE(PostMessage(peer, WM_APP + 2, 10000, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  TerminateProcess(m_peer.hProcess, 1);
  EXPECT_EQ(Finish(m_peer), 1u);
}

// Connects to this program's socket as another user and asks for its windows: 0 when refused, 1 when answered,
// 2 when the socket could not be reached.
int AskAsOtherUser(const std::string& socketPath) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(2);
    unsigned char request[56] = {2};  // the list of top-level windows
    if (send(fd, request, sizeof(request), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(request))) _exit(0);
    char reply[16];
    _exit(read(fd, reply, sizeof(reply)) > 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(ProgramLinkTest, AnotherUsersProgramIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string runtime = GetUserRuntimeFolder();
  std::string socketPath = runtime + "/windows/" + std::to_string(getpid());
  // Let the other user reach the socket at all, so that only the check of the peer refuses it.
  std::vector<std::string> opened;
  for (std::string folder = runtime + "/windows"; folder.size() > 1; folder = folder.substr(0, folder.rfind('/'))) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && (st.st_mode & 0001) == 0 && chmod(folder.c_str(), st.st_mode | 0711) == 0)
      opened.push_back(folder);
  }
  chmod(socketPath.c_str(), 0777);
  int answer = AskAsOtherUser(socketPath);
  chmod(socketPath.c_str(), 0700);
  for (const std::string& folder : opened) chmod(folder.c_str(), 0700);
  if (answer == 2) GTEST_SKIP() << "the socket cannot be reached as another user here";
  EXPECT_EQ(answer, 0);
}

TEST_F(ProgramLinkTest, FindWindowWorksInStaticConstructors) {
  HWND own = Top(u"Own", RECT{0, 0, 50, 50});
  ASSERT_NE(own, nullptr);
  setenv("TARVEL_PEER_FIND", "Recording", 1);
  PROCESS_INFORMATION info = StartPeer(u"find x", ProgramBeside("user_peer"));
  unsetenv("TARVEL_PEER_FIND");
  EXPECT_EQ(Finish(info), 1u);

  // Bringing it forward from there uses the link's helper threads, made on first use.
  setenv("TARVEL_PEER_FIND", "Recording", 1);
  setenv("TARVEL_PEER_FOREGROUND", "1", 1);
  info = StartPeer(u"find x", ProgramBeside("user_peer"));
  unsetenv("TARVEL_PEER_FOREGROUND");
  unsetenv("TARVEL_PEER_FIND");
  while (MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }
  EXPECT_EQ(Finish(info), 3u);
  EXPECT_EQ(GetForegroundWindow(), own);
}

}  // namespace
