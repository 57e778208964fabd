/*
 * Checks that the folders listed in TARVEL_STORAGE_CARDS, separated by colons, are enumerated as
 * flash cards and recognised by name. Each test sets the variable before it asks, and the fixture
 * unsets it afterwards so that no card list leaks into the next test. The expected names come from
 * the folder helper's phone spelling of the same folders.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "FilesTestSupport.h"
#include "StorageCard.h"

namespace {

class StorageCards : public ::testing::Test {
protected:
  void TearDown() override { unsetenv("TARVEL_STORAGE_CARDS"); }

  std::vector<WIN32_FIND_DATA> Cards() {
    std::vector<WIN32_FIND_DATA> cards;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFlashCard(&data);
    if (find == INVALID_HANDLE_VALUE) return cards;
    do cards.push_back(data);
    while (FindNextFlashCard(find, &data));
    FindClose(find);
    return cards;
  }
  FilesFolder folder;
};

TEST_F(StorageCards, ListedFoldersAreTheCards) {
  std::filesystem::create_directories(folder.Linux("Card B"));
  std::filesystem::create_directories(folder.Linux("card a"));
  // Three entries give two cards: the folder that was never created is left out, and the trailing
  // slash on the first entry must not show up in the card's name or path.
  setenv("TARVEL_STORAGE_CARDS", (folder.Linux("Card B") + "/:" + folder.Linux("card a") + ":" + folder.Linux("gone")).c_str(), 1);
  std::vector<WIN32_FIND_DATA> cards = Cards();
  ASSERT_EQ(cards.size(), 2u);
  std::u16string nameA = folder.Phone(u"card a").substr(1), nameB = folder.Phone(u"Card B").substr(1);
  // The order ignores case and the order of the list: "card a" comes before "Card B", though it is
  // listed second and capitals sort first by byte value.
  EXPECT_EQ(std::u16string(cards[0].cFileName), nameA);
  EXPECT_EQ(std::u16string(cards[1].cFileName), nameB);
  EXPECT_EQ(cards[0].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
  // "\" + name is the card's root.
  EXPECT_EQ(PhonePathToLinux((u"\\" + nameB).c_str()), folder.Linux("Card B"));

  EXPECT_TRUE(IsStorageCardName(nameA.c_str()));
  EXPECT_TRUE(IsStorageCardName((u"\\" + nameB).c_str()));
  EXPECT_TRUE(IsStorageCardName(folder.Phone(u"CARD A").c_str()));
  EXPECT_FALSE(IsStorageCardName(folder.Phone(u"gone").substr(1).c_str()));
  EXPECT_FALSE(IsStorageCardName(u"Storage Card"));
  EXPECT_FALSE(IsStorageCardName(u""));
}

TEST_F(StorageCards, NoCardWhenNoneIsListed) {
  setenv("TARVEL_STORAGE_CARDS", "", 1);
  WIN32_FIND_DATA data;
  EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_FALSE(IsStorageCardName(u"media"));
}

}  // namespace
