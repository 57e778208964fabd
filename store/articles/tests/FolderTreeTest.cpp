/*
 * Runs the phone-style file search and the folder move and delete functions against real files in
 * a TestFolder. The tests lay out files by native path, call the code with the phone paths of the
 * same places, and then look at the disk by native path again. The search tests pin down the
 * stepping order: FindFile first, then FindNextFile before an entry is read. The move and delete
 * tests compare the return value and the list of files not moved with what is left on both sides,
 * including a symbolic link and the leftovers of an interrupted move.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ArticleTestSupport.h"
#include "CCeFileFind.h"
#include "FolderTree.h"

namespace {

// FindNextFile steps to an entry and answers whether another one follows, so the name is taken
// after each call, also after the one that returns 0. Testing the result before the push would
// lose the last name. When nothing matches, the loop is not entered and the list is empty.
std::vector<CString> Walk(const CString& pattern) {
  std::vector<CString> names;
  CCeFileFind find;
  int more = find.FindFile(pattern);
  while (more) {
    more = find.FindNextFile();
    names.push_back(find.GetFileName());
  }
  return names;
}

TEST(CCeFileFindTest, WalksEveryEntryOnce) {
  TestFolder folder;
  // Created out of alphabetical order, while the walk below is expected to come back sorted.
  for (const char* name : {"b.txt", "a.txt", "c.bin"}) TouchNative(folder.Native(name));
  std::filesystem::create_directory(folder.Native("sub"));

  CCeFileFind find;
  ASSERT_EQ(1, find.FindFile(folder.Phone() + u"\\*.*"));
  EXPECT_EQ(CString(), find.GetFileName());  // no current entry before the first step
  std::vector<CString> names;
  int steps = 0;
  int more = 1;
  while (more) {
    more = find.FindNextFile();
    ++steps;
    names.push_back(find.GetFileName());
    if (find.GetFileName() == u"sub") {
      EXPECT_EQ(1, find.IsDirectory());
      EXPECT_EQ(1, find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY));
    } else {
      EXPECT_EQ(0, find.IsDirectory());
    }
    EXPECT_EQ(0, find.IsDots());
  }
  // Four entries take four steps: the first three return 1, and the fourth lands on "sub" and
  // returns 0.
  EXPECT_EQ(4, steps);
  EXPECT_EQ((std::vector<CString>{u"a.txt", u"b.txt", u"c.bin", u"sub"}), names);
  // A step past the end returns 0 but leaves the last entry current, so its name and path can
  // still be read.
  EXPECT_EQ(0, find.FindNextFile());
  EXPECT_EQ(CString(u"sub"), find.GetFileName());
  EXPECT_EQ(folder.Phone() + u"\\sub", find.GetFilePath());
  EXPECT_EQ(folder.Phone(), find.GetRoot());

  EXPECT_EQ((std::vector<CString>{u"a.txt", u"b.txt"}), Walk(folder.Phone() + u"\\*.txt"));
}

// After a search without a match the getters give empty strings or 0 rather than data of an
// earlier entry, and both forms of GetLastWriteTime report failure.
TEST(CCeFileFindTest, NothingMatches) {
  TestFolder folder;
  CCeFileFind find;
  EXPECT_EQ(0, find.FindFile(folder.Phone() + u"\\*.none"));
  EXPECT_EQ(0, find.FindNextFile());
  EXPECT_EQ(CString(), find.GetFileName());
  EXPECT_EQ(0, find.IsDirectory());
  FILETIME time{};
  EXPECT_EQ(0, find.GetLastWriteTime(&time));
  CTime local;
  EXPECT_EQ(0, find.GetLastWriteTime(local));
  EXPECT_EQ(CString(), find.GetRoot());
}

TEST(CCeFileFindTest, RootOfThePattern) {
  TestFolder folder;
  TouchNative(folder.Native("x.txt"));
  struct Case {
    CString pattern;
    CString root;
  } cases[] = {{folder.Phone() + u"\\*.*", folder.Phone()}, {u"*.txt", u""}, {u"\\*.*", u"\\"}};
  for (const Case& c : cases) {
    CCeFileFind find;
    find.FindFile(c.pattern);
    find.FindNextFile();
    // The second and third patterns search outside the test's own folder, where a match is not
    // certain. The root is compared only when a step really gave an entry.
    if (!find.GetFileName().IsEmpty()) {
      EXPECT_EQ(c.root, find.GetRoot()) << c.pattern.GetLength();
    }
  }
  CCeFileFind find;
  find.FindFile(folder.Phone() + u"\\*.*");
  find.FindNextFile();
  FILETIME time{};
  EXPECT_EQ(1, find.GetLastWriteTime(&time));
  EXPECT_NE(0u, time.dwLowDateTime | time.dwHighDateTime);
  // A null destination is refused with 0 even though an entry is current.
  EXPECT_EQ(0, find.GetLastWriteTime(nullptr));
  // The time object is the same instant, shown in local time.
  CTime local;
  ASSERT_EQ(1, find.GetLastWriteTime(local));
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  // FILETIME counts steps of 100 ns from 1601. Dividing by 10000000 gives whole seconds, and
  // 11644473600 is the number of seconds from 1601 to 1970, so 116444736000000000 ticks become
  // time 0.
  EXPECT_EQ(local.GetTime(), time_t(ticks.QuadPart / 10000000ULL - 11644473600ULL));
}

// The starting layout: a filled "old", an empty "new", and "elsewhere", which "old" reaches only
// through a link. The channel list is in capitals on disk while the tests name it in other case,
// so the comparison must ignore case.
class FolderTreeTest : public ::testing::Test {
protected:
  TestFolder folder;
  void SetUp() override {
    // create_directory makes one level at a time, so "old" has to come before its subfolders.
    for (const char* dir : {"old", "old/Ch101", "old/Ch102", "new", "elsewhere"})
      std::filesystem::create_directory(folder.Native(dir));
    for (const char* file : {"old/CHANNELS.OPML", "old/Ch101.tpl", "old/Ch101/Ch101.bin", "old/Ch101/Ch101.xml",
                             "old/Ch102/Ch102.bin", "elsewhere/precious.txt"})
      TouchNative(folder.Native(file));
    // The link sits inside a folder that gets moved or emptied, so code that followed it would
    // touch precious.txt.
    std::filesystem::create_directory_symlink(folder.Native("elsewhere"), folder.Native("old/Ch101/link"));
  }
};

TEST_F(FolderTreeTest, MoveKeepsTheChannelListAndReportsNothing) {
  std::vector<CString> notMoved;
  // A file held back by name is no failure: the result is 0 and the list stays empty although
  // CHANNELS.OPML remains.
  EXPECT_EQ(0, MoveFolderTree(folder.Phone("old"), folder.Phone("new"), u"Channels.opml", &notMoved));
  EXPECT_TRUE(notMoved.empty());
  EXPECT_TRUE(ExistsNative(folder.Native("old/CHANNELS.OPML")));
  EXPECT_FALSE(ExistsNative(folder.Native("new/CHANNELS.OPML")));
  for (const char* moved : {"new/Ch101.tpl", "new/Ch101/Ch101.bin", "new/Ch101/Ch101.xml", "new/Ch102/Ch102.bin"})
    EXPECT_TRUE(ExistsNative(folder.Native(moved))) << moved;
  EXPECT_FALSE(ExistsNative(folder.Native("old/Ch101")));
  EXPECT_FALSE(ExistsNative(folder.Native("old/Ch102")));
  // The link went as a link; what it points at stayed where it was.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Native("new/Ch101/link")));
  EXPECT_TRUE(ExistsNative(folder.Native("elsewhere/precious.txt")));
}

TEST_F(FolderTreeTest, MoveReportsWhatStayedBehind) {
  // A folder that already exists at the target is merged into, not refused: Ch101.xml still
  // arrives beside the file that blocks Ch101.bin.
  std::filesystem::create_directory(folder.Native("new/Ch101"));
  WriteNative(folder.Native("new/Ch101/Ch101.bin"), {1, 2, 3});  // another file is there: this move fails
  std::vector<CString> notMoved;
  // Only the blocked file counts. The folder that must remain because of it adds nothing to the
  // result or the list.
  EXPECT_EQ(1, MoveFolderTree(folder.Phone("old"), folder.Phone("new"), u"Channels.opml", &notMoved));
  EXPECT_EQ(std::vector<CString>{folder.Phone("old/Ch101/Ch101.bin")}, notMoved);
  EXPECT_TRUE(ExistsNative(folder.Native("old/Ch101/Ch101.bin")));  // its folder stays, not empty
  EXPECT_TRUE(ExistsNative(folder.Native("new/Ch101/Ch101.xml")));
}

TEST_F(FolderTreeTest, DeleteKeepsListsTemplatesFoldersAndLinkedFolders) {
  // Files with either of these endings are kept, whatever their case: ".opml" covers
  // CHANNELS.OPML. Unlike the move, the delete leaves emptied folders in place.
  DeleteFolderFiles(folder.Phone("old"), u".opml", u".tpl");
  EXPECT_TRUE(ExistsNative(folder.Native("old/CHANNELS.OPML")));
  EXPECT_TRUE(ExistsNative(folder.Native("old/Ch101.tpl")));
  EXPECT_FALSE(ExistsNative(folder.Native("old/Ch101/Ch101.bin")));
  EXPECT_FALSE(ExistsNative(folder.Native("old/Ch101/Ch101.xml")));
  EXPECT_FALSE(ExistsNative(folder.Native("old/Ch102/Ch102.bin")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Native("old/Ch101")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Native("old/Ch102")));
  // Never through the link into the folder it points at.
  EXPECT_TRUE(ExistsNative(folder.Native("elsewhere/precious.txt")));
}

}  // namespace

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// What a move across file systems that was killed leaves behind, and how the next move takes it.
TEST(MoveFolderTreeTest, LeftoversOfAKilledMove) {
  // One starting state and its expected end. Equal text at the target means the file had already
  // arrived, so the source is removed. "new" against "old" has the same length, and "page and
  // more" begins with "page", so neither length nor a common beginning may pass for equality.
  struct Case {
    const char* what;
    const char* source;            // file in the source, relative (empty: none)
    const char* sourceText;
    const char* target;            // file already in the target
    const char* targetText;
    int failures;
    bool sourceStays;
    const char* targetAfter;       // text of "to/<source>" afterwards
  } cases[] = {
      {"copy already at the target", "Ch100/a.html", "page", "Ch100/a.html", "page", 0, false, "page"},
      {"other file at the target", "Ch100/a.html", "new", "Ch100/a.html", "old", 1, true, "old"},
      {"longer file at the target", "Ch100/a.html", "page", "Ch100/a.html", "page and more", 1, true, "page and more"},
      {"hidden copy in the source", "Ch100/.~a.html.Ab12Cd", "page", "", "", 0, false, nullptr},
      {"hidden copy in the target", "Ch100/a.html", "page", "Ch100/.~a.html.Zz99Yy", "pa", 0, false, "page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    WriteText(folder.Native(std::string("from/") + c.source), c.sourceText);
    if (*c.target) WriteText(folder.Native(std::string("to/") + c.target), c.targetText);
    std::filesystem::create_directories(folder.Native("to"));
    std::vector<CString> notMoved;
    // With nullptr as the name to keep, no file is held back from the move.
    EXPECT_EQ(c.failures, MoveFolderTree(folder.Phone("from"), folder.Phone("to"), nullptr, &notMoved));
    EXPECT_EQ(static_cast<size_t>(c.failures), notMoved.size());
    EXPECT_EQ(c.sourceStays, std::filesystem::exists(folder.Native(std::string("from/") + c.source)));
    if (c.sourceStays) EXPECT_EQ(c.sourceText, ReadText(folder.Native(std::string("from/") + c.source)));
    // A null targetAfter marks the hidden copy in the source, which must vanish and not be carried
    // over.
    if (c.targetAfter) EXPECT_EQ(c.targetAfter, ReadText(folder.Native(std::string("to/") + c.source)));
    // No hidden copy anywhere afterwards.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
      EXPECT_NE(0u, entry.path().filename().string().rfind(".~", 0)) << entry.path();
  }
}
