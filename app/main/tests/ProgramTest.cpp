// The built program Tarvel as its own process: start-up outcomes only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "LoopbackHttpServer.h"
#include "PeerProcess.h"
#include "ScreenDriver.h"
#include "TarvelMessages.h"
#include "WindowSystem.h"
#include "WinUser.h"
#include "XvfbServer.h"

// Starts the built program as a child process in a folder of the test's own and judges it by what
// can be seen from outside: its main window, its mutexes, its files and whether it ends. A child
// takes its environment when it is created, so the variables are set before a start. The path with
// a window is Start, WaitForFrame, the checks, Uninstall and Ended; TearDown ends what a failed
// assertion left running. The display tests also run the program through the shell and compare
// pixels, for which the function declared here reads a real X window.
bool ReadShownWindow(const char* displayName, int width, int height, std::vector<uint32_t>* pixels);

namespace {

namespace fs = std::filesystem;

// The address up to its slash is 17 characters, which SetUp replaces to put in the held server's
// port. ProgramFolderListAndFirstRun writes the list unchanged.
const char kOneChannel[] =
    "<opml version=\"1.0\"><head/><body><outline text=\"News\"><outline text=\"Alpha\" "
    "xmlUrl=\"http://127.0.0.1/alpha.xml\" uniqueID=\"1\"/></outline></body></opml>";

// A program folder of the test's own, holding the built program (and a monitor stand-in when asked).
class ProgramFolder {
public:
  ProgramFolder() {
    static int counter = 0;
    // Process id and counter together keep apart test processes that run at once and the fixtures
    // within one process.
    m_path = std::string(TARVEL_PROGRAM_DIR) + "/../tests/app-programs/" + std::to_string(getpid()) + "-" +
             std::to_string(counter++);
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    // The folder must exist before canonical can resolve it. Without the ".." the path can be
    // compared as text with the "Root" setting in StartOutcomes.
    m_path = fs::canonical(m_path).string();
    Place(std::string(TARVEL_PROGRAM_DIR) + "/Tarvel", "Tarvel");
    Place(std::string(TARVEL_PROGRAM_DIR) + "/libPellum.so", "libPellum.so");  // loaded from the program's folder
  }
  ~ProgramFolder() {
    // With an error code remove_all does not throw, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  void Place(const std::string& from, const std::string& name) {
    std::error_code error;
    // A hard link saves copying the binary for each test; where linking fails, as across file
    // systems, the file is copied, and a failed copy throws.
    fs::create_hard_link(from, m_path + "/" + name, error);
    if (error) fs::copy_file(from, m_path + "/" + name);
  }
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

// A plain copyable handle that does not close itself: the copy in the fixture's list is the one
// TearDown closes, so tests must not close theirs.
struct Started {
  HANDLE process = nullptr;
  // Zero milliseconds only asks for the state now; the default waits up to 20 seconds for the end.
  bool Ended(DWORD milliseconds = 20000) const { return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0; }
};

class TarvelProgram : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_SCREEN", "headless", 1);
    setenv("TARVEL_NO_MONITOR", "1", 1);
    setenv("TARVEL_PLATFORM_TYPE", "pocketpc", 1);
    // The channel's feed is held: an update (update mode's) stays until the program is ended.
    held.Start([](const HttpTestRequest&) {
      HttpTestResponse response;
      response.delayMilliseconds = 60000;
      return response;
    });
    std::string list = kOneChannel;
    list.replace(list.find("http://127.0.0.1/"), 17, "http://127.0.0.1:" + std::to_string(held.Port()) + "/");
    WriteText(data.Data("Channels.opml"), list);
  }
  void TearDown() override {
    for (Started& s : started) {
      // A process still running is asked to end first and killed only after 10 more seconds, so
      // that a failed test leaves no main window or mutex to disturb the next start.
      if (!s.Ended(0)) {
        HWND frame = ::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr);
        if (frame) ::PostMessage(frame, RegisterWindowMessage(TARVEL_MSG_UNINSTALL), 0, 0);
        if (!s.Ended(10000)) TerminateProcess(s.process, 1);
      }
      CloseHandle(s.process);
    }
    unsetenv("TARVEL_PLATFORM_TYPE");
  }
  // Adds the process to the list that TearDown clears. The result is a copy, so it stays valid
  // when a later start makes the vector grow.
  Started Start(const ProgramFolder& folder, const CString& commandLine) {
    CString program = AppTestFolder::Phone(folder.Path() + "/Tarvel");
    // CreateProcess takes a writable command line, hence the copy; an empty line is passed as
    // null.
    std::u16string line(commandLine.GetString());
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcess(program, line.empty() ? nullptr : &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info));
    CloseHandle(info.hThread);
    started.push_back({info.hProcess});
    return started.back();
  }
  static user::WindowDescription Describe(HWND window) {
    user::WindowDescription description;
    user::DescribeWindow(window, &description);
    return description;
  }
  // The main window of a running program, once it is there (real time, up to 20 s).
  static HWND WaitForFrame(const Started& s) {
    // 400 rounds of up to 50 ms each make the 20 seconds. The wait in Ended is also the pause
    // between looks, and it gives up early when the process ends without a window.
    for (int i = 0; i < 400; ++i) {
      // Found once shown (created, captioned and shown with its start's command).
      HWND frame = ::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr);
      // Minimized counts as shown too, since an "/update" start comes up that way.
      if (frame && (Describe(frame).style & (WS_VISIBLE | WS_MINIMIZE))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return frame;
      }
      if (s.Ended(50)) return nullptr;
    }
    return nullptr;
  }
  // Posting returns at once, so the caller waits with Ended afterwards. A registered message has
  // the same number in every process that registers its name.
  static void Uninstall(HWND frame) { ::PostMessage(frame, RegisterWindowMessage(TARVEL_MSG_UNINSTALL), 0, 0); }

  LoopbackHttpServer held;
  AppTestFolder data;
  ProgramFolder program;
  std::vector<Started> started;
};

// The cases pin down how the command line is read: "/UPDATE x" still starts minimized, so case and
// trailing text do not matter, but " /update" with a leading space starts normally. The platform
// type is also matched without regard to case, and it alone decides the caption.
TEST_F(TarvelProgram, StartOutcomes) {
  struct {
    const char16_t* line;
    const char* platform;
    bool iconic;
    const char16_t* caption;
  } cases[] = {
      {u"", "pocketpc", false, u"Tarvel Touch"},      {u"/update", "pocketpc", true, u"Tarvel Touch"},
      {u"/UPDATE x", "PocketPC", true, u"Tarvel Touch"}, {u" /update", "POCKETPC", false, u"Tarvel Touch"},
      {u"/other", "smartphone", false, u"Tarvel"},    {u"/update", "smartphone", true, u"Tarvel"},
  };
  for (const auto& c : cases) {
    setenv("TARVEL_PLATFORM_TYPE", c.platform, 1);
    // Emptied first, so that the value read below must come from this start and not from the case
    // before.
    AppTestFolder::SetSettingString(u"Root", u"");
    Started s = Start(program, c.line);
    HWND frame = WaitForFrame(s);
    ASSERT_NE(frame, nullptr) << Narrow(c.line);
    user::WindowDescription description = Describe(frame);
    EXPECT_EQ((description.style & WS_MINIMIZE) != 0, c.iconic) << Narrow(c.line);
    EXPECT_EQ(description.text, std::u16string(c.caption)) << Narrow(c.line);
    // The program folder is in Settings "Root" in both modes.
    AppTestFolder::SetSettingNumber(u"Probe", 1);
    HKEY key = nullptr;
    WCHAR root[MAX_PATH] = {};
    // The size is in bytes, not characters. The buffer starts zeroed, so a failed read leaves an
    // empty string and the comparison fails.
    DWORD size = sizeof root;
    RegOpenKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, KEY_READ, &key);
    RegQueryValueEx(key, u"Root", nullptr, nullptr, reinterpret_cast<BYTE*>(root), &size);
    RegCloseKey(key);
    EXPECT_EQ(Narrow(CString(root)), Narrow(AppTestFolder::Phone(program.Path()))) << Narrow(c.line);
    Uninstall(frame);
    // The process must be gone before the next case, whose start would otherwise be a second one
    // and end at once.
    EXPECT_TRUE(s.Ended()) << Narrow(c.line);
  }
}

TEST_F(TarvelProgram, SecondStartsEndAndLeaveTheFirstRunning) {
  struct {
    const char16_t* line;
  } cases[] = {{u""}, {u"/update"}};
  Started first = Start(program, u"");
  HWND frame = WaitForFrame(first);
  ASSERT_NE(frame, nullptr);
  for (const auto& c : cases) {
    Started second = Start(program, c.line);
    EXPECT_TRUE(second.Ended()) << Narrow(c.line);
    // The second start has ended by now, so a look without waiting is enough. The same unminimized
    // window must remain, even after a second start with "/update".
    EXPECT_FALSE(first.Ended(0)) << Narrow(c.line);
    EXPECT_EQ(::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr), frame);
    EXPECT_EQ(Describe(frame).style & WS_MINIMIZE, 0u);
  }
  Uninstall(frame);
  EXPECT_TRUE(first.Ended());
}

TEST_F(TarvelProgram, HeldInstanceMutexEndsTheStart) {
  // Here no main window exists to be found, so the mutex alone has to end the start.
  HANDLE held = CreateMutex(nullptr, TRUE, u"Tarvel Mobile");
  Started s = Start(program, u"");
  EXPECT_TRUE(s.Ended());
  EXPECT_EQ(::FindWindow(TARVEL_MAIN_WINDOW_CLASS, nullptr), nullptr);
  ReleaseMutex(held);
  CloseHandle(held);
}

TEST_F(TarvelProgram, MonitorStartsOnlyWhenFreeAndAllowed) {
  program.Place(MONITOR_STUB, "Monitor");
  std::string marker = program.Path() + "/monitor-started";
  struct {
    bool switchedOff;
    bool held;
    bool started;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    // A marker left by an earlier case would pass for a start in this one.
    fs::remove(marker);
    if (c.switchedOff) setenv("TARVEL_NO_MONITOR", "1", 1);
    else unsetenv("TARVEL_NO_MONITOR");
    HANDLE held = c.held ? CreateMutex(nullptr, TRUE, u"Tarvel Monitor") : nullptr;
    Started s = Start(program, u"");
    HWND frame = WaitForFrame(s);
    ASSERT_NE(frame, nullptr);
    // Waits up to 5 seconds (100 times 50 ms), but only where a start is expected; the other cases
    // look once, after the pause in WaitForFrame.
    for (int i = 0; i < 100 && c.started && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the stand-in runs on its own
    EXPECT_EQ(fs::exists(marker), c.started) << c.switchedOff << c.held;
    Uninstall(frame);
    EXPECT_TRUE(s.Ended());
    if (held) {
      ReleaseMutex(held);
      CloseHandle(held);
    }
  }
  setenv("TARVEL_NO_MONITOR", "1", 1);
}

TEST_F(TarvelProgram, StringMessagesFromOutsideTouchNoFile) {
  Started s = Start(program, u"");
  HWND frame = WaitForFrame(s);
  ASSERT_NE(frame, nullptr);
  // The messages below carry addresses from the test's own process, which mean nothing in the
  // program's. The existing page must keep its text and no new file may appear.
  std::string page = data.Data("Ch001/Ch001_1.sft");
  WriteText(page, "kept");
  CString name = data.DataPhone("Ch001/Ch001_1.sft");
  CString thumbnail = data.DataPhone("Ch001/thumb.bmp");
  ::SendMessage(frame, WM_WRITE_PAGE_FILE, reinterpret_cast<WPARAM>(u"text"), reinterpret_cast<LPARAM>(name.GetString()));
  ::SendMessage(frame, WM_MAKE_THUMBNAIL, reinterpret_cast<WPARAM>(thumbnail.GetString()),
                reinterpret_cast<LPARAM>(name.GetString()));
  // SendMessage returns only once the window has handled the message, so the files can be checked
  // without a wait.
  EXPECT_EQ(ReadText(page), "kept");
  EXPECT_FALSE(fs::exists(data.Data("Ch001/Ch001_1.htm")));
  EXPECT_FALSE(fs::exists(data.Data("Ch001/thumb.bmp")));
  // Another program's "Tarvel.Uninstall" ends it.
  ::PostMessage(HWND_BROADCAST, RegisterWindowMessage(TARVEL_MSG_UNINSTALL), 0, 0);
  EXPECT_TRUE(s.Ended());
}

// A close from outside ends the program the way Exit does (the instance mutex is free afterwards).
TEST_F(TarvelProgram, CloseFromOutsideEndsTheProgram) {
  Started s = Start(program, u"");
  HWND frame = WaitForFrame(s);
  ASSERT_NE(frame, nullptr);
  ::PostMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.Ended());
  HANDLE free = CreateMutex(nullptr, TRUE, u"Tarvel Mobile");
  // CreateMutex also succeeds on an existing mutex; only the last error tells the two apart, and
  // it must be read before another call changes it.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ReleaseMutex(free);
  CloseHandle(free);
}

TEST_F(TarvelProgram, ProgramFolderListAndFirstRun) {
  struct {
    bool programFolderList;
    bool welcome;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    // SetUp's list has to go, or neither the program folder's list nor the first run would come
    // into play.
    fs::remove(data.Data("Channels.opml"));
    fs::remove_all(program.Path() + "/ChannelData");
    if (c.programFolderList) WriteText(program.Path() + "/ChannelData/Channels.opml", kOneChannel);
    Started s = Start(program, u"");
    HWND frame = WaitForFrame(s);
    ASSERT_NE(frame, nullptr);
    HWND welcome = nullptr;
    // Looks for up to 2 seconds (40 times 50 ms). The case without a welcome page uses up the
    // whole time, giving a late page the chance to show.
    for (int i = 0; i < 40 && !welcome; ++i) {
      welcome = ::FindWindow(u"Dialog", u"Tarvel Touch");
      if (!welcome) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(welcome != nullptr, c.welcome) << c.programFolderList;
    Uninstall(frame);
    EXPECT_TRUE(s.Ended());
  }
}

// Without a display the program says so, writes its first screen to a PNG, prints the path and ends.
TEST_F(TarvelProgram, HeadlessRunWritesTheFirstScreen) {
  fs::remove(data.Data("Channels.opml"));
  // SetUp's forced headless screen is lifted so that the program itself finds that there is no
  // display.
  unsetenv("TARVEL_SCREEN");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // The golden picture is compared pixel by pixel, so the font face has to be fixed.
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
  std::string png = data.Root() + "/first.png";
  std::string log = data.Root() + "/out.txt";
  std::string command = "TARVEL_SCREENSHOT=" + png + " '" + program.Path() + "/Tarvel' > '" + log + "' 2>&1";
  int status = std::system(command.c_str());
  // Restored before the first ASSERT, which would leave the test at once.
  setenv("TARVEL_SCREEN", "headless", 1);
  EXPECT_EQ(status, 0);
  std::string out = ReadText(log);
  EXPECT_NE(out.find("No display"), std::string::npos) << out;
  EXPECT_NE(out.find(png), std::string::npos) << out;
  int width = 0, height = 0;
  std::vector<uint32_t> shot, golden;
  ASSERT_TRUE(ScreenDriver::LoadPng(png, &width, &height, &shot));
  ASSERT_TRUE(ScreenDriver::LoadPng(std::string(APP_GOLDEN_DIR) + "/welcome-touch-480x640-192.png", &width, &height,
                                    &golden));
  EXPECT_TRUE(shot == golden) << "the first screen is not the welcome page";
}

// With a display the program shows its screen in an SDL2 window: the window holds the pixels of the headless run.
TEST_F(TarvelProgram, WindowUnderXvfbShowsTheHeadlessPixels) {
  if (PeerProcess::Find("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  fs::remove(data.Data("Channels.opml"));
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
  // The headless picture of the same start.
  unsetenv("TARVEL_SCREEN");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string png = data.Root() + "/headless.png";
  std::string command = "TARVEL_SCREENSHOT=" + png + " '" + program.Path() + "/Tarvel' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int width = 0, height = 0;
  std::vector<uint32_t> headless, shown;
  ASSERT_TRUE(ScreenDriver::LoadPng(png, &width, &height, &headless));
  // A private X server.
  XvfbServer server;
  std::string display = server.Start();
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Started s = Start(program, u"");
  HWND frame = WaitForFrame(s);
  bool read = false;
  // A window can be up before its picture is painted, so it is read again for up to 60 rounds,
  // until the pixels match.
  for (int i = 0; i < 60 && frame && !(read && shown == headless); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    read = ReadShownWindow(display.c_str(), width, height, &shown);
  }
  // The program, the variables and the X server are all cleared away before the ASSERT lines,
  // since a failing one returns from the test and would skip this.
  if (frame) Uninstall(frame);
  EXPECT_TRUE(s.Ended());
  unsetenv("DISPLAY");
  setenv("TARVEL_SCREEN", "headless", 1);
  server.Stop();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(read) << "no window of the screen's size on " << display;
  EXPECT_TRUE(shown == headless) << "the window differs from the headless picture";
}

}  // namespace
