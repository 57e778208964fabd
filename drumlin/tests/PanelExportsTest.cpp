// The five entry points as the panel manager binds them: exactly those names, the record check, the fixed answers.
#include <cstdio>
#include <set>

#include "DrumlinTestSupport.h"

using namespace drumlin_test;

namespace {

// Reads the library's dynamic symbol table with nm and compares the names as a set, so an extra
// export fails the test just as a missing one does. The pointers bound by dlsym are checked
// afterwards.
TEST(PanelLibrary, ExportsExactlyTheFiveEntryPoints) {
  std::string command = "nm -D --defined-only '" + LibraryFile() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof(line), pipe)) {
    char address[64], type[8], name[400];
    if (sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(pipe);
  EXPECT_EQ((std::set<std::string>{"CreatePanelWindow", "PanelDialogProc", "DestroyPanelWindow", "PanelNotSupported",
                                   "GetPanelValue"}),
            names);
  Plugin& plugin = Plugin::Get();
  EXPECT_NE(nullptr, plugin.CreatePanelWindow);
  EXPECT_NE(nullptr, plugin.PanelDialogProc);
  EXPECT_NE(nullptr, plugin.DestroyPanelWindow);
  EXPECT_NE(nullptr, plugin.PanelNotSupported);
  EXPECT_NE(nullptr, plugin.GetPanelValue);
}

TEST(PanelLibrary, FixedAnswers) {
  Plugin& plugin = Plugin::Get();
  EXPECT_EQ(E_FAIL, plugin.PanelNotSupported());
  // Starts at a value other than 100, so the expected answer must have been written by the call.
  DWORD value = 7;
  EXPECT_EQ(0, plugin.GetPanelValue(&value));
  EXPECT_EQ(100u, value);
  EXPECT_EQ(TRUE, plugin.PanelDialogProc(nullptr, WM_INITDIALOG, 0, 0));
  EXPECT_EQ(TRUE, plugin.PanelDialogProc(nullptr, WM_COMMAND, IDOK, 0));
}

struct RecordCase {
  DWORD enabled;
  WORD kind;
  bool accepted;
};

class PanelRecord : public PanelTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PanelRecord, IsCheckedBeforeAnyPanelIsMade) {
  const RecordCase& c = GetParam();
  HWND home = m_host->Home();
  // The creation runs on the host thread while this one waits with the clock standing still.
  // Capturing c and home by reference works because created.get() returns only after the task has
  // run.
  auto created = m_host->Start([&] { return Plugin::Get().CreatePanelWindow(Record(u"None", c.enabled, c.kind).bytes, home); });
  DriveClock(created, 0);
  HWND panel = created.get();
  EXPECT_EQ(c.accepted, panel != nullptr);
  if (panel) {
    EXPECT_TRUE(IsWindow(panel));
    EXPECT_EQ(home, GetParent(panel));
    EXPECT_EQ(static_cast<LONG_PTR>(0x56000000), GetWindowLong(panel, GWL_STYLE));
  }
}

// 0xFFFFFFFF shows that the enabled field need not be exactly 1. The kind 0x006E has every bit of
// 0x004E plus 0x0020, so a test for set bits alone would accept it and fail here.
INSTANTIATE_TEST_SUITE_P(Cases, PanelRecord,
                         ::testing::Values(RecordCase{1, 0x004E, true}, RecordCase{0xFFFFFFFF, 0x004E, true},
                                           RecordCase{1, 0x006E, false}, RecordCase{0, 0x004E, false},
                                           RecordCase{1, 0, false}));

TEST_F(PanelTest, DestroyWithFlagZeroDoesNothing) {
  HWND panel = CreatePanel(u"None");
  ASSERT_NE(nullptr, panel);
  auto kept = m_host->Start([] { return Plugin::Get().DestroyPanelWindow(FALSE, 0); });
  // Both flags return 0, so IsWindow has to tell whether the panel was destroyed.
  EXPECT_EQ(0, kept.get());
  EXPECT_TRUE(IsWindow(panel));
  auto gone = m_host->Start([] { return Plugin::Get().DestroyPanelWindow(TRUE, 0); });
  EXPECT_EQ(0, gone.get());
  EXPECT_FALSE(IsWindow(panel));
  // No panel left: a further destroy is harmless.
  auto again = m_host->Start([] { return Plugin::Get().DestroyPanelWindow(TRUE, 0); });
  EXPECT_EQ(0, again.get());
}

// The PanelWindow constructor throws while g_currentPanel is set, so the second creation depends
// on the first panel being destroyed and deleted beforehand.
TEST_F(PanelTest, SecondCreateReplacesTheFirstPanel) {
  HWND first = CreatePanel(u"None");
  ASSERT_NE(nullptr, first);
  HWND second = CreatePanel(u"None");
  ASSERT_NE(nullptr, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
}

TEST_F(PanelTest, LookupWritesAnEmptyNameIntoAnEntryWithout) {
  // WritePanelEntry skips empty texts except for Name, which it stores as an empty string;
  // deleting it below makes the value truly missing.
  WritePanelEntry(u"Nameless", u"", u"", u"", u"");
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Varnholt\\PanelManager\\Panels\\Nameless", 0,
                                        KEY_ALL_ACCESS, &key));
  RegDeleteValue(key, u"Name");
  DWORD type = 0, size = 0;
  ASSERT_NE(ERROR_SUCCESS, RegQueryValueEx(key, u"Name", nullptr, &type, nullptr, &size));
  ASSERT_NE(nullptr, CreatePanel(u"Other"));
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // An empty string is stored as its terminator alone: (0 + 1) * 2 = 2 bytes.
  EXPECT_EQ(2u, size);
  RegCloseKey(key);
}

// A panel painted once validates its area: no WM_PAINT follows.
TEST_F(PanelTest, PaintedOnceGetsNoFurtherPaint) {
  HWND panel = CreatePanel(u"None");
  ASSERT_NE(nullptr, panel);
  // All steps run in one task, so the host's message loop cannot paint in between. The pending
  // area seen before UpdateWindow proves there was something to validate; afterwards neither a
  // WM_PAINT nor an update area may remain.
  auto shown = m_host->Start([panel] {
    SendMessage(panel, 0x1788, 0, 0);  // full screen
    RECT update;
    bool pending = GetUpdateRect(panel, &update, FALSE);
    UpdateWindow(panel);
    MSG message;
    bool again = PeekMessage(&message, panel, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    return std::make_pair(pending, again || GetUpdateRect(panel, &update, FALSE));
  });
  DriveClock(shown, 0);
  auto [pending, again] = shown.get();
  RECT r;
  GetWindowRect(panel, &r);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.right);
  EXPECT_TRUE(pending);
  EXPECT_FALSE(again);
}

}  // namespace
