#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "CTouchPopupMenu.h"
#include "MessageBox.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

std::vector<int> g_opened;
HeadlineListResult g_answer;

bool StandInHeadlines(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                      HeadlineListResult* result) {
  g_opened.push_back(channel);
  *result = g_answer;
  // Overrides the id in g_answer, so a test sets just the counts: {0, 7, 2} for channel 2 comes
  // back as {2, 7, 2}.
  result->channel = channel;
  return true;
}

// Twelve channels, enough to reach below the bottom band.
std::string ManyChannels() {
  std::string text = "<opml version=\"1.0\"><head/><body><outline text=\"News\">";
  for (int i = 1; i <= 12; ++i) {
    char line[200];
    // Two digits keep name order equal to number order, Channel 02 before Channel 10.
    std::snprintf(line, sizeof line,
                  "<outline text=\"Channel %02d\" xmlUrl=\"http://127.0.0.1/%d.xml\" uniqueID=\"%d\" itemCount=\"%d\""
                  " newItemCount=\"1\"/>",
                  i, i, i, i);
    text += line;
  }
  return text + "</outline></body></opml>";
}

class ChannelListInput : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    g_opened.clear();
    g_answer = HeadlineListResult{};
    SetHeadlineListRunner(StandInHeadlines);
  }
  // After the first load.
  void StartLoaded(const std::string& channels = kFixtureChannels) {
    WriteChannels(channels);
    Start();
  }
  static ScreenDriver::Step Wait(DWORD ms) { return ScreenDriver::Advance(ms); }
  std::vector<ScreenDriver::Step> TapAt(POINT p) { return ScreenDriver::Tap(p.x, p.y); }
  std::vector<ScreenDriver::Step> Steps(std::initializer_list<std::vector<ScreenDriver::Step>> parts) {
    // Each script built here begins with 300 ms of waiting, which gives the program time for its
    // first load.
    std::vector<ScreenDriver::Step> all{Wait(300)};
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  std::vector<ScreenDriver::Step> One(ScreenDriver::Step step) { return {std::move(step)}; }
  int Selected() const { return Channels()->ValidSelected(); }
  // The bottom band (the tool bar's left, middle or right button in the touch layout).
  POINT BarPoint(int button) const {
    RECT client;
    GetClientRect(Screen()->m_hWnd, &client);
    // The centre of one fifth of the width: on a 240 wide client button 0 gives 24, button 1 gives
    // 72 and button 3 gives 168.
    int x = client.right * (2 * button + 1) / 10;
    return ScreenPoint(x, client.bottom - Screen()->BarHeight() / 2);
  }
};

TEST_P(ChannelListInput, KeysMoveTheSelectionAndEnterOpensTheRow) {
  StartLoaded();
  std::vector<int> seen;
  // Makes a step; the inner function reads the selection when the step runs, not when the script
  // is built.
  auto note = [&] { return ScreenDriver::Call([&] { seen.push_back(Selected()); }); };
  // From row 1 the keys give 2, 3, 2 and 1, so Enter acts on the row the test began with.
  Run(Steps({One(ScreenDriver::Call([&] { Channels()->selected = 1; })), One(ScreenDriver::Key(VK_DOWN)), One(note()),
             One(ScreenDriver::Key(VK_RIGHT)), One(note()), One(ScreenDriver::Key(VK_UP)), One(note()),
             One(ScreenDriver::Key(VK_LEFT)), One(note()), One(ScreenDriver::Key(VK_RETURN)), One(Wait(100))}));
  // Left and right move like up and down.
  EXPECT_EQ(seen, std::vector<int>({2, 3, 2, 1}));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], 2);  // row 1: "beta world report"
}

TEST_P(ChannelListInput, TapOpensTheChannelAndItsCountsReachRowAndList) {
  StartLoaded();
  // Row 1 holds 40/0 in the fixture, so 7/2 can come just from this answer.
  g_answer = HeadlineListResult{0, 7, 2};
  Run(Steps({TapAt(RowPoint(1)), One(Wait(600))}));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], 2);  // "beta world report"
  EXPECT_EQ(Rows(), "Alpha Daily(12/3) beta world report(7/2) delta(-1/-1) Gamma Scores(5/5)");
  std::string list = ReadText(folder->Data("Channels.opml"));
  // Matched as one string, so the attributes' order and the neighbouring id are checked with the
  // counts.
  EXPECT_NE(list.find("xmlUrl=\"http://127.0.0.1/beta.xml\" uniqueID=\"2\" itemCount=\"7\" newItemCount=\"2\""),
            std::string::npos)
      << list;
}

TEST_P(ChannelListInput, HeaderBandSwallowsThePen) {
  StartLoaded();
  Run(Steps({TapAt(ScreenPoint(Scaled(60), Screen()->BandHeight() / 2)), One(Wait(600))}));
  EXPECT_TRUE(g_opened.empty());
}

TEST_P(ChannelListInput, BottomBandBelongsToTheBar) {
  StartLoaded(ManyChannels());
  // Starts at -1, so the later check fails if the script never gets to read the offset.
  int offset = -1;
  Run(Steps({One(ScreenDriver::Call([&] { Channels()->selected = 2; })),
             // Pressed on the left button, dragged and released over the list: nothing, no scrolling.
             One(ScreenDriver::Press(BarPoint(0).x, BarPoint(0).y)), One(ScreenDriver::Move(BarPoint(0).x, RowPoint(3).y)),
             One(ScreenDriver::Move(BarPoint(0).x, RowPoint(1).y, 20)),
             One(ScreenDriver::Release(BarPoint(0).x, RowPoint(1).y, 20)), One(Wait(600)),
             One(ScreenDriver::Call([&] {
               offset = Channels()->scroller.offset;
               EXPECT_EQ(Selected(), 2);
             }))}));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(g_opened.empty());
  if (!layout.touch) return;
  // Released over the button it began on: the category button clears the selection.
  Run({ScreenDriver::Press(BarPoint(0).x, BarPoint(0).y), ScreenDriver::Release(BarPoint(0).x, BarPoint(0).y, 50),
       Wait(100), ScreenDriver::Call([&] { EXPECT_EQ(Selected(), -1); })});
}

// Taps the second and fourth fifths of the bar. A tap that went through would add the covered
// row's id to g_opened.
TEST_P(ChannelListInput, BottomBandNeverReachesTheRowsBelowIt) {
  StartLoaded(ManyChannels());
  // A row lies under the band in both layouts with twelve channels.
  Run(Steps({TapAt(BarPoint(1)), One(Wait(600)), TapAt(BarPoint(3)), One(Wait(600))}));
  EXPECT_TRUE(g_opened.empty());
}

TEST_P(ChannelListInput, QueuedRowNeitherOpensNorShowsItsMenu) {
  StartLoaded();
  int menus = 0;
  // The first tap is answered as a hold and must show no menu, the second as a tap and must open
  // nothing. Then the test clears the flag alone, leaving the address in the queue, and the same
  // tap opens the row.
  Run(Steps({One(ScreenDriver::Call([&] {
               Screen()->m_bDownloading = 1;
               Screen()->m_updateQueue.AddTail(u"http://127.0.0.1/alpha.xml");
               shell::SetGestureAnswer(GN_CONTEXTMENU);
             })),
             TapAt(RowPoint(0)), One(Wait(700)), One(ScreenDriver::Call([&] {
               if (Screen()->m_pPopupMenu) ++menus;
               shell::SetGestureAnswer(0);
             })),
             TapAt(RowPoint(0)), One(Wait(600)), One(ScreenDriver::Call([&] {
               EXPECT_TRUE(g_opened.empty());
               Screen()->m_bDownloading = 0;
             })),
             One(Wait(600)), TapAt(RowPoint(0)), One(Wait(600))}));
  EXPECT_EQ(menus, 0);
  ASSERT_EQ(g_opened.size(), 1u);  // after the update it opens
  EXPECT_EQ(g_opened[0], 1);
}

// The row menu of a tap-and-hold: its rows, and Delete this Channel through the confirmation.
TEST_P(ChannelListInput, HoldShowsTheChannelMenu) {
  StartLoaded();
  std::vector<std::string> rows;
  // Known after the menu opens. The steps that press it read it inside their own functions,
  // because Press would have taken 0, 0 while the script was built.
  POINT deleteRow = {0, 0};
  int answers = 0;
  // Answers the confirmation with Yes; the count shows that it was asked once.
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    ++answers;
    return IDYES;
  });
  Run(Steps({One(ScreenDriver::Call([&] { shell::SetGestureAnswer(GN_CONTEXTMENU); })),
             One(ScreenDriver::Press(RowPoint(2).x, RowPoint(2).y)), One(Wait(300)),
             One(ScreenDriver::Call([&] {
               CTouchPopupMenu* menu = Screen()->m_pPopupMenu;
               ASSERT_NE(menu, nullptr);
               shell::SetGestureAnswer(0);
               for (CTouchMenuItem* item : menu->rootList.items) {
                 rows.push_back(Narrow(CString(item->rowText.GetText())) + ":" + std::to_string(item->commandId));
                 if (item->commandId == 3) {
                   // Item positions are relative to the menu's content: box top 100, item 60 to 90
                   // and offset 0 give y = 100 + 75 = 175.
                   deleteRow = {(menu->box.left + menu->box.right) / 2,
                                menu->box.top + (item->top + item->bottom) / 2 - menu->scroller.offset};
                 }
               }
             })),
             One(ScreenDriver::Release(RowPoint(2).x, RowPoint(2).y)), One(Wait(300)),
             One(ScreenDriver::Step{0, [&] { user::InjectPen(user::Pen::Down, deleteRow.x, deleteRow.y); return true; },
                                    "press on Delete this Channel"}),
             One(ScreenDriver::Step{50, [&] { user::InjectPen(user::Pen::Up, deleteRow.x, deleteRow.y); return true; },
                                    "release"}),
             One(Wait(300))}));
  std::vector<std::string> expected = {"Cancel:0", "Mark All As Read:6", "Mark All As Unread:7",
                                       "Delete this Channel:3", "Change Category:4"};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(Rows(), "Alpha Daily(12/3) beta world report(40/0) Gamma Scores(5/5)");
}

// Exit inside the headline list: the screen is gone when the list returns, and nothing is written through it.
bool ExitInHeadlines(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                     HeadlineListResult* result) {
  g_opened.push_back(channel);
  ::SendMessage(AfxGetMainWnd()->m_hWnd, WM_COMMAND, ID_EXIT, 0);
  *result = HeadlineListResult{channel, 99, 99};
  return true;
}

TEST_P(ChannelListInput, NothingRunsOnAScreenClosedMeanwhile) {
  StartLoaded();
  SetHeadlineListRunner(ExitInHeadlines);
  // Read after the start, so anything the start itself writes is not counted as a change.
  std::string before = ReadText(folder->Data("Channels.opml"));
  HWND frame = nullptr;
  Run(Steps({One(ScreenDriver::Call([&] { frame = Frame()->m_hWnd; })), TapAt(RowPoint(0)), One(Wait(600))}));
  EXPECT_EQ(g_opened.size(), 1u);
  EXPECT_FALSE(::IsWindow(frame));
  // Stops TearDown from reading a handle through the closed frame's pointer.
  app->m_pMainWnd = nullptr;
  // Counts of 99/99 for channel 1 would show here as a difference.
  EXPECT_EQ(ReadText(folder->Data("Channels.opml")), before);
}

// The namer turns dashes into underscores, as test names allow no dashes: touch_480x640_192.
INSTANTIATE_TEST_SUITE_P(Layouts, ChannelListInput, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
