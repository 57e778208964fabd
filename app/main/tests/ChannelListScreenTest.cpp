/*
 * Starts the program on the fixture channels in every layout, checks the rows, then turns
 * downloading on, draws the progress at 25 and compares the screen with that layout's stored
 * picture. All this is one script, so the picture shows list, header and progress together.
 */
#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "CTouchPopupMenu.h"
#include "ChannelListHeader.h"
#include "MessageBox.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "aygshell.h"

namespace {

struct Opened {
  std::string name;
  int channel = 0;
};
std::vector<Opened> g_opened;
HeadlineListResult g_answer{0, 0, 0};

bool StandInHeadlines(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                      HeadlineListResult* result) {
  g_opened.push_back({Narrow(name), channel});
  *result = g_answer;
  result->channel = channel;
  return true;
}

using ChannelListScreen = MainProgram;

TEST_P(ChannelListScreen, ShowsTheListWithHeaderAndProgress) {
  WriteChannels();
  Start();
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         ASSERT_NE(Channels(), nullptr);
         // Names sort across both categories without regard to case; delta has no counts in the
         // file and shows -1/-1.
         EXPECT_EQ(Rows(), "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(5/5)");
       }),
       ScreenDriver::Call([&] { View()->SetDownloading(1); }), ScreenDriver::Advance(50),
       ScreenDriver::Call([&] { Screen()->DrawProgress(25); }), ScreenDriver::Advance(50),
       ScreenDriver::Call([&] { ExpectGolden("channel-list"); })});
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChannelListScreen, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
