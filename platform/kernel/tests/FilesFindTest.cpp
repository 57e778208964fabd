/*
 * Searches a small temporary folder with FindFirstFile and FindNextFile and checks which names
 * match, in what order and with which attributes. The fixture builds the same files, subfolder and
 * links before each test. Find returns the names and also keeps the full records in a shared list,
 * where Entry looks them up, so a search has to come before Entry.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "Files.h"
#include "FilesTestSupport.h"

namespace {

class FilesFind : public ::testing::Test {
protected:
  // The files are not created in name order, so the sorted results expected below can't simply be
  // the order of creation.
  void SetUp() override {
    folder.Write("b.txt", "12345");
    folder.Write("A.dat", "");
    folder.Write("noext", "");
    folder.Write("c.TXT", "");
    folder.Write("sub/inner.txt", "");
    ASSERT_EQ(symlink("sub", folder.Linux("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", folder.Linux("dangling").c_str()), 0);
  }

  // The names FindFirstFile/FindNextFile give for pattern, in their order; the error when there is none.
  std::vector<std::string> Find(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    // The caller's error is written only when nothing was found; after a successful search it
    // keeps its old value.
    if (find == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    do {
      names.push_back(Narrow(data.cFileName));
      // The list is not cleared between searches, so its last record belongs to the latest match.
      found.push_back(data);
    } while (FindNextFile(find, &data));
    // FindNextFile returns FALSE for the end and for a failure alike; this error tells that the
    // end was reached.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
  }

  const WIN32_FIND_DATA& Entry(const std::string& name) {
    for (const WIN32_FIND_DATA& data : found)
      if (Narrow(data.cFileName) == name) return data;
    // A reference has to be returned even after the failure is recorded, so the list must hold at
    // least one record.
    ADD_FAILURE() << name;
    return found.front();
  }

  FilesFolder folder;
  std::vector<WIN32_FIND_DATA> found;
};

using Names = std::vector<std::string>;

// As in DOS patterns, "*.*" also takes names without a dot and "noext.*" takes "noext". Matches
// stay in the folder searched: "*.txt" does not bring up sub/inner.txt.
TEST_F(FilesFind, WildcardsMatchWithoutCaseInOrderByName) {
  struct Case {
    const char16_t* pattern;
    Names names;
  } cases[] = {
      {u"*.*", {"A.dat", "b.txt", "c.TXT", "dangling", "link", "noext", "sub"}},
      {u"*", {"A.dat", "b.txt", "c.TXT", "dangling", "link", "noext", "sub"}},
      {u"*.txt", {"b.txt", "c.TXT"}},
      {u"?.TXT", {"b.txt", "c.TXT"}},
      {u"no*", {"noext"}},
      {u"noext.*", {"noext"}},
      {u"*e*t", {"noext"}},
      {u"a.???", {"A.dat"}},
      {u"SUB", {"sub"}},  // one name: the entry as it is spelled on disk
  };
  for (const Case& c : cases) EXPECT_EQ(Find(folder.Phone(c.pattern)), c.names) << Narrow(c.pattern);
}

TEST_F(FilesFind, FoldersAreExactlyDirectoryAndLinksArePlainEntries) {
  // Called for the records it stores; the names are not needed.
  Find(folder.Phone(u"*.*"));
  EXPECT_EQ(Entry("sub").dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Entry("link").dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  // A symbolic link's size is the length of its target text, and "sub" has three characters.
  EXPECT_EQ(Entry("link").nFileSizeLow, 3u);  // the link itself, not its folder
  EXPECT_EQ(Entry("dangling").dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Entry("b.txt").dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Entry("b.txt").nFileSizeLow, 5u);
  // Searching the folder a link names lists the folder, never the link followed.
  EXPECT_EQ(Find(folder.Phone(u"link")), Names{"link"});
  EXPECT_EQ(found.back().dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
}

TEST_F(FilesFind, NeverDotEntriesAndClearErrors) {
  DWORD error = 0;
  // The exact comparison also rules out "." and "..".
  EXPECT_EQ(Find(folder.Phone(u"sub\\*.*")), Names{"inner.txt"});
  std::filesystem::remove(folder.Linux("sub/inner.txt"));
  EXPECT_TRUE(Find(folder.Phone(u"sub\\*.*"), &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Find(folder.Phone(u"x*"), &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Here the folder itself is missing, hence a different error from that of a folder with no
  // match.
  EXPECT_TRUE(Find(folder.Phone(u"missing\\*.*"), &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(Find(folder.Phone(u"."), &error).empty());
}

}  // namespace
