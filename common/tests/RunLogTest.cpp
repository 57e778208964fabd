/*
 * Checks the run log by writing lines and reading the files back from the program folder. The logs
 * are appended to and not emptied between tests, so a test finds its own lines by a marker or by
 * looking past the earlier size. The switch belongs to the whole process, so the fixture turns it
 * off after each test.
 */
#include "RunLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "AppFolder.h"
#include "TestEnvironment.h"

namespace {

// Turns the phone path into a Linux one by swapping the separators; each unit is narrowed to a
// char, so the folder has to be ASCII.
std::string LogPath(const char* name) {
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  std::string path;
  for (const WCHAR* p = folder; *p; ++p) path += *p == u'\\' ? '/' : char(*p);
  return path + "/" + name;
}

// A file that does not exist reads as empty, so tests also work before the first line is logged.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of the run log that carry the marker; other test programs may log into the same folder.
std::vector<std::string> LinesWith(const std::string& text, const std::string& marker) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(marker) != std::string::npos) lines.push_back(line);
  return lines;
}

// The process id tells runs apart, since rand is not seeded here and repeats its sequence; rand
// tells the tests of one run apart.
std::string Marker() { return "marker-" + std::to_string(getpid()) + "-" + std::to_string(rand()); }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

class RunLogTest : public ::testing::Test {
protected:
  void SetUp() override { setenv("TARVEL_CONFIG_HOME", config_.Path().c_str(), 1); }
  void TearDown() override { SetRunLogEnabled(0); }
  TestFolder config_;
};

TEST_F(RunLogTest, NothingIsWrittenWhileSwitchedOff) {
  SetRunLogEnabled(0);
  std::string marker = Marker();
  WriteRunLog(Wide(marker).c_str());
  EXPECT_TRUE(LinesWith(ReadAll(LogPath("Tarvel_RunLog.txt")), marker).empty());
}

TEST_F(RunLogTest, LineCarriesTimeTickAndModuleHandle) {
  EXPECT_EQ(SetRunLogEnabled(1), 1);
  std::string marker = Marker();
  WriteRunLog(Wide("CDownloader::SaveHeaders() " + marker).c_str());
  auto lines = LinesWith(ReadAll(LogPath("Tarvel_RunLog.txt")), marker);
  ASSERT_EQ(lines.size(), 1u);
  // The whole line has to match. The optional minus allows for a tick count past 2^31 ms, which is
  // printed as a signed number.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d\d:\d\d:\d\d -?\d{8,}\([0-9a-f]{8}\)\] CDownloader::SaveHeaders\(\) marker-.*)")))
      << lines[0];
}

TEST_F(RunLogTest, FormattedLineEqualsThePlainLine) {
  SetRunLogEnabled(1);
  std::string marker = Marker();
  WriteRunLogF(u"Status %d of %s", 404, Wide(marker).c_str());
  auto lines = LinesWith(ReadAll(LogPath("Tarvel_RunLog.txt")), marker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("] Status 404 of " + marker), std::string::npos);
}

TEST_F(RunLogTest, MemDisplayGoesToTheMemoryLogOnly) {
  SetRunLogEnabled(1);
  // Taken before the write, so that the check below sees just the tail added since.
  std::string before = ReadAll(LogPath("Tarvel_MemLog.txt"));
  WriteRunLog(u"mem_display");
  std::string after = ReadAll(LogPath("Tarvel_MemLog.txt"));
  ASSERT_GT(after.size(), before.size());
  std::string added = after.substr(before.size());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(added, m, std::regex(R"(AvailPhys: (\d+); AvailPageFile: (\d+); AvailVirtual: (\d+)\.\n)")))
      << added;
  // The figures keep the 32-bit format: a 64-bit process's address space is printed capped.
  EXPECT_EQ(m[3].str(), "2147483647");
  // Parsed as 64-bit, so an uncapped figure fails the comparison instead of overflowing the
  // conversion.
  for (int i = 1; i <= 3; ++i) EXPECT_LE(std::stoll(m[i].str()), 2147483647LL);
}

TEST_F(RunLogTest, NearMissesOfMemDisplayAreOrdinaryLines) {
  SetRunLogEnabled(1);
  std::string log = LogPath("Tarvel_RunLog.txt");
  // The size serves as the offset at which this test's two lines begin.
  std::size_t before = ReadAll(log).size();
  WriteRunLog(u"MEM_DISPLAY");
  WriteRunLog(u"mem_display ");
  std::string added = ReadAll(log).substr(before);
  EXPECT_NE(added.find("] MEM_DISPLAY\n"), std::string::npos);
  EXPECT_NE(added.find("] mem_display \n"), std::string::npos);
}

TEST_F(RunLogTest, CharactersBeyondAsciiAreKept) {
  SetRunLogEnabled(1);
  std::string marker = Marker();
  WriteRunLog((u"Nachrichten \u00FCber \U0001F600 " + Wide(marker)).c_str());
  auto lines = LinesWith(ReadAll(LogPath("Tarvel_RunLog.txt")), marker);
  ASSERT_EQ(lines.size(), 1u);
  // The log holds UTF-8: two bytes for U+00FC, four for U+1F600. The literal is split before "ber"
  // because the hex escape would otherwise take in the b and e as digits.
  EXPECT_NE(lines[0].find("Nachrichten \xC3\xBC" "ber \xF0\x9F\x98\x80 "), std::string::npos);
}
