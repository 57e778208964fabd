// The data storage page over cards of the test's own: the card filter, the same root, the journalled move with
// its failures and kills, the refusals and the question.
#include "OptionsTestSupport.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "AppFolder.h"
#include "FileBytes.h"
#include "OwnProgramFolder.h"
#include "PhoneFolder.h"

namespace {

const unsigned long long MB = 1048576ull;

// Folders in a temporary directory play the cards, and two environment variables give the list of
// them and their sizes. Tests fill a card, choose another one on the page, and compare the folder
// trees and settings afterwards.
class StoragePage : public OptionsTest {
protected:
  StoragePage() {
    for (const char* card : {"CardA", "CardB", "Small"}) mkdir(folder.File(card).c_str(), 0755);
    cards = folder.File("CardA") + ":" + folder.File("CardB") + ":" + folder.File("Small");
    setenv("TARVEL_STORAGE_CARDS", cards.c_str(), 1);
    SetSizes(64 * MB, 20 * MB, 5000 * MB, 4000 * MB);
    // The path cache is cleared after the variables change, so that no root worked out for an
    // earlier test is used again.
    ResetPathCache();
  }
  ~StoragePage() override {
    unsetenv("TARVEL_STORAGE_CARDS");
    unsetenv("TARVEL_CARD_SIZES");
    ResetPathCache();
  }
  // Builds entries of the form path=total:free, joined by semicolons. The third card stays at 32
  // MB in total with 1 MB free, whatever the arguments.
  void SetSizes(unsigned long long aTotal, unsigned long long aFree, unsigned long long bTotal,
                unsigned long long bFree) {
    std::string sizes = folder.File("CardA") + "=" + std::to_string(aTotal) + ":" + std::to_string(aFree) + ";" +
                        folder.File("CardB") + "=" + std::to_string(bTotal) + ":" + std::to_string(bFree) + ";" +
                        folder.File("Small") + "=" + std::to_string(32 * MB) + ":" + std::to_string(MB);
    setenv("TARVEL_CARD_SIZES", sizes.c_str(), 1);
  }
  // Drops the first character of the phone path, which leaves the name as the page's list and the
  // StorageCardName setting hold it.
  CString CardName(const char* card) const {
    CString phone = PhoneFolder::PhonePath(folder.File(card));
    return phone.Mid(1);
  }
  std::string Data(const char* card) const { return folder.File(card) + "/Program Files/Tarvel/ChannelData"; }
  // A channel list, two channel folders and a template on the card.
  void FillCard(const char* card) { Fill(Data(card)); }
  // The same in a ChannelData folder.
  static void Fill(const std::string& data) {
    std::filesystem::create_directories(data);
    WriteFileBytes(data + "/Channels.opml", "<opml/>");
    // Each channel's file has its own text, so a file copied into the wrong folder can be told
    // from the right one.
    for (const char* channel : {"0", "1"}) {
      mkdir((data + "/" + channel).c_str(), 0755);
      WriteFileBytes(data + "/" + channel + "/articles.dat", std::string("articles of ") + channel);
    }
    WriteFileBytes(data + "/site.tpl", "template");
  }
  // Returns the relative names of files and folders, not their contents. A folder that does not
  // exist gives an empty set, just like an empty one.
  static std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> names;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                            const std::string& prefix) {
      if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
          std::string n = e->d_name;
          // Following these two entries would lead the walk back to the same folder and its parent
          // again and again.
          if (n == "." || n == "..") continue;
          names.insert(prefix + n);
          struct stat st;
          if (stat((dir + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(dir + "/" + n, prefix + n + "/");
        }
        closedir(d);
      }
    };
    walk(root, "");
    return names;
  }
  // Writes the settings directly instead of going through the page, so no data is moved.
  void UseCard(const char* card) {
    WriteSettingInt(u"UseStorageCard", 1);
    WriteSettingText(u"StorageCardName", CardName(card));
  }
  // Opens the page, picks the card (null: unticks), and presses OK.
  INT_PTR Choose(const char* card, std::function<void(COptionStorageDlg&)> before = nullptr) {
    COptionStorageDlg page;
    return Run(page, kSmall, [&] {
      if (before) before(page);
      if (card) {
        page.m_useCard.SetCheck(BST_CHECKED);
        // The entry is found by name, so tests do not depend on the order of the list. A name that
        // is not listed gives -1, which clears the selection.
        page.m_cards.SetCurSel(page.m_cards.FindStringExact(-1, CardName(card)));
      } else {
        page.m_useCard.SetCheck(BST_UNCHECKED);
      }
      page.SendMessage(WM_COMMAND, IDOK);
      // After a refusal or a failed move the page is still open and is cancelled here. Choose
      // therefore returns IDOK for an accepted choice and IDCANCEL otherwise.
      if (page.m_hWnd && ::IsWindowVisible(page.m_hWnd)) page.SendMessage(WM_COMMAND, IDCANCEL);
    }, false);
  }
  CString Root() {
    ResetPathCache();
    WCHAR root[MAX_PATH] = {};
    GetStorageRoot(root);
    return root;
  }

  TempFolder folder{"tarvel-options-cards"};
  std::string cards;
  // This is the tree that Fill creates, so the two must be changed together.
  const std::set<std::string> kFull{"Channels.opml", "0", "0/articles.dat", "1", "1/articles.dat", "site.tpl"};
};

TEST_F(StoragePage, CardsFromSixtyFourMegabytesAreListedWithTheirSizes) {
  COptionStorageDlg page;
  Run(page, kSmall, [&] {
    // The 32 MB card is left out, while the one of exactly 64 MB is listed, so the limit itself
    // counts as large enough.
    ASSERT_EQ(page.m_cards.GetCount(), 2);
    EXPECT_EQ(page.m_cards.FindStringExact(-1, CardName("Small")), -1);
    EXPECT_EQ(page.m_cards.GetCurSel(), -1);  // nothing stored: no card named
    page.m_cards.SetCurSel(page.m_cards.FindStringExact(-1, CardName("CardB")));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1015, CBN_SELCHANGE), reinterpret_cast<LPARAM>(page.m_cards.m_hWnd));
    CString total, free;
    page.m_total.GetWindowText(total);
    page.m_free.GetWindowText(free);
    EXPECT_EQ(total, CString(u"5000 MB"));
    EXPECT_EQ(free, CString(u"4000 MB"));
    page.m_cards.SetCurSel(page.m_cards.FindStringExact(-1, CardName("CardA")));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1015, CBN_SELCHANGE), reinterpret_cast<LPARAM>(page.m_cards.m_hWnd));
    page.m_total.GetWindowText(total);
    page.m_free.GetWindowText(free);
    EXPECT_EQ(total, CString(u"64 MB"));
    EXPECT_EQ(free, CString(u"20 MB"));
  }, false, "storage-cards-240x320");
}

TEST_F(StoragePage, PreselectsByNameNotByPosition) {
  UseCard("CardB");
  // The stored number and the stored name are both present, and the name has to decide which card
  // is selected.
  WriteSettingInt(u"StorageCardNo", 0);
  COptionStorageDlg page;
  Run(page, kSmall, [&] {
    CString chosen;
    page.m_cards.GetLBText(page.m_cards.GetCurSel(), chosen);
    EXPECT_EQ(chosen, CardName("CardB"));
  }, false);
}

TEST_F(StoragePage, TickedWithNoCardChosenIsRefused) {
  COptionStorageDlg page;
  Run(page, kSmall, [&] {
    page.m_useCard.SetCheck(BST_CHECKED);
    page.SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(::IsWindowVisible(page.m_hWnd));
  }, false);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(NothingStored());
}

TEST_F(StoragePage, SameRootInAnotherCaseMovesNothing) {
  FillCard("CardA");
  WriteSettingInt(u"UseStorageCard", 1);
  // The stored name differs from the card's only in case. The root is therefore the same, and OK
  // succeeds without moving data or calling the handler.
  WriteSettingText(u"StorageCardName", CardName("CardA").MakeUpper());
  int changed = 0;
  SetDataRootChangedHandler([&] { ++changed; });
  EXPECT_EQ(Choose("CardA"), IDOK);
  EXPECT_EQ(Tree(Data("CardA")), kFull);
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(StoragePage, MovesToAnotherCardAndBackKeepingEverything) {
  FillCard("CardA");
  UseCard("CardA");
  int changed = 0;
  SetDataRootChangedHandler([&] { ++changed; });
  EXPECT_EQ(Choose("CardB"), IDOK);
  EXPECT_EQ(Tree(Data("CardB")), kFull);
  EXPECT_TRUE(Tree(Data("CardA")).empty());
  EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CardName("CardB"));
  // The root worked out from the settings and the one written to Storage have to name the same
  // folder after a move.
  EXPECT_TRUE(IsSameRoot(Root(), GetSettingText(u"Storage", u"")));
  // Tree compares names only, so one file is read to show that its contents came across as well.
  EXPECT_EQ(ReadFileBytes(Data("CardB") + "/1/articles.dat"), "articles of 1");
  EXPECT_EQ(Choose("CardA"), IDOK);
  EXPECT_EQ(Tree(Data("CardA")), kFull);
  EXPECT_TRUE(Tree(Data("CardB")).empty());
  // One call for each completed move, there and back.
  EXPECT_EQ(changed, 2);
  EXPECT_TRUE(messages.empty());
  // StorageMoveFrom is the journal entry of a move under way, so it must be empty once the move
  // has finished.
  EXPECT_EQ(GetSettingText(u"StorageMoveFrom", u""), CString());
}

TEST_F(StoragePage, AFailingCopyKeepsTheOldRootWholeAndSaysSo) {
  FillCard("CardA");
  UseCard("CardA");
  // Only the articles file of channel 1 fails. Other files may have been copied by then, and they
  // must be gone from the new card afterwards.
  SetStorageCopyFault([](const CString& from) { return from.Find(u"articles.dat") >= 0 && from.Find(u"\\1\\") >= 0; });
  int changed = 0;
  SetDataRootChangedHandler([&] { ++changed; });
  EXPECT_EQ(Choose("CardB"), IDCANCEL);
  ASSERT_EQ(messages.size(), 1u);
  // The message has to name the file that could not be copied.
  EXPECT_GE(messages[0].Find(u"articles.dat"), 0);
  EXPECT_EQ(Tree(Data("CardA")), kFull);
  EXPECT_TRUE(Tree(Data("CardB")).empty());
  EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CardName("CardA"));
  EXPECT_EQ(changed, 0);
}

TEST_F(StoragePage, AKillAtEachPhaseLeavesOneWholeRootAfterTheNextStart) {
  for (StorageMovePhase phase : {MoveCopying, MoveCopied, MoveCommitted, MoveRemoving}) {
    SCOPED_TRACE(static_cast<int>(phase));
    // The pass before leaves its data on one of the cards, and a card that holds data is refused
    // as a target, so both are emptied first.
    for (const char* card : {"CardA", "CardB"}) {
      std::string cmd = "rm -rf '" + folder.File(card) + "/Program Files'";
      ASSERT_EQ(system(cmd.c_str()), 0);
    }
    FillCard("CardA");
    UseCard("CardA");
    // Returning true stops the move at that phase, which stands for the program being killed
    // there.
    SetStorageMovePhaseHook([phase](StorageMovePhase now) { return now == phase; });
    Choose("CardB");
    // The hook is removed before FinishStorageMove, which plays the next start, so that it cannot
    // stop the recovery as well.
    SetStorageMovePhaseHook(nullptr);
    FinishStorageMove();
    // The commit decides which side survives. Stopped while copying or just after, the old card
    // keeps the data and the copy is removed. From the commit on, the new card has it and the old
    // data goes.
    bool committed = phase == MoveCommitted || phase == MoveRemoving;
    const char* kept = committed ? "CardB" : "CardA";
    const char* gone = committed ? "CardA" : "CardB";
    EXPECT_EQ(Tree(Data(kept)), kFull);
    EXPECT_TRUE(Tree(Data(gone)).empty());
    EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CardName(kept));
    EXPECT_EQ(GetSettingText(u"StorageMoveFrom", u""), CString());
  }
}

// The program folder's ChannelData: the data root while no card is used.
std::string ProgramData() { return own_program::ProgramFolder() + "/ChannelData"; }

TEST_F(StoragePage, MovesFromTheProgramFolderToACardAndBack) {
  TEST_IN_OWN_PROGRAM_FOLDER();
  Fill(ProgramData());
  int changed = 0;
  SetDataRootChangedHandler([&] { ++changed; });
  EXPECT_EQ(Choose("CardA"), IDOK);
  EXPECT_EQ(Tree(Data("CardA")), kFull);
  EXPECT_TRUE(Tree(ProgramData()).empty());
  EXPECT_EQ(GetSettingInt(u"UseStorageCard", 9), 1u);
  EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CardName("CardA"));
  EXPECT_TRUE(IsSameRoot(Root(), GetSettingText(u"Storage", u"")));
  EXPECT_EQ(ReadFileBytes(Data("CardA") + "/0/articles.dat"), "articles of 0");
  // A null card unticks the box, which moves the data back to the program folder.
  EXPECT_EQ(Choose(nullptr), IDOK);
  EXPECT_EQ(Tree(ProgramData()), kFull);
  EXPECT_TRUE(Tree(Data("CardA")).empty());
  EXPECT_EQ(GetSettingInt(u"UseStorageCard", 9), 0u);
  // Without a card the root is the program folder itself, and the data lies in ChannelData beneath
  // it.
  EXPECT_TRUE(IsSameRoot(Root(), PhoneFolder::PhonePath(own_program::ProgramFolder())));
  EXPECT_TRUE(IsSameRoot(GetSettingText(u"Storage", u""), PhoneFolder::PhonePath(own_program::ProgramFolder())));
  EXPECT_EQ(ReadFileBytes(ProgramData() + "/1/articles.dat"), "articles of 1");
  EXPECT_EQ(changed, 2);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(GetSettingText(u"StorageMoveFrom", u""), CString());
}

TEST_F(StoragePage, AKillWithTheProgramFolderOnOneSideLeavesOneWholeRoot) {
  TEST_IN_OWN_PROGRAM_FOLDER();
  for (bool toCard : {true, false}) {
    for (StorageMovePhase phase : {MoveCopying, MoveCopied, MoveCommitted, MoveRemoving}) {
      SCOPED_TRACE(std::string(toCard ? "to the card, " : "to the program folder, ") +
                   std::to_string(static_cast<int>(phase)));
      std::filesystem::remove_all(ProgramData());
      std::filesystem::remove_all(folder.File("CardA") + "/Program Files");
      if (toCard) {
        Fill(ProgramData());
        // A pass that ended on the card leaves this setting at 1, so it is set back before the
        // program folder can be the starting point again.
        WriteSettingInt(u"UseStorageCard", 0);
      } else {
        FillCard("CardA");
        UseCard("CardA");
      }
      SetStorageMovePhaseHook([phase](StorageMovePhase now) { return now == phase; });
      Choose(toCard ? "CardA" : nullptr);
      SetStorageMovePhaseHook(nullptr);
      FinishStorageMove();
      bool committed = phase == MoveCommitted || phase == MoveRemoving;
      // The data ends on the card when a move to it was committed, or when a move away from it was
      // not. Toward the program folder, a stop at MoveCopied gives false == false, so the card
      // keeps the data.
      bool onCard = committed == toCard;
      EXPECT_EQ(Tree(onCard ? Data("CardA") : ProgramData()), kFull);
      EXPECT_TRUE(Tree(onCard ? ProgramData() : Data("CardA")).empty());
      EXPECT_EQ(GetSettingInt(u"UseStorageCard", 9), onCard ? 1u : 0u);
      EXPECT_EQ(GetSettingText(u"StorageMoveFrom", u""), CString());
    }
  }
}

TEST_F(StoragePage, TheProgramFoldersListTheStoreHoldsMovesWithACardsData) {
  TEST_IN_OWN_PROGRAM_FOLDER();
  // The card's data has no list: the store holds the program folder's.
  FillCard("CardA");
  std::filesystem::remove(Data("CardA") + "/Channels.opml");
  std::filesystem::create_directories(ProgramData());
  WriteFileBytes(ProgramData() + "/Channels.opml", "<opml>program</opml>");
  UseCard("CardA");
  // The query says which list file is in use, here the one in the program folder. The move has to
  // take that file along, since the card's own folder has none.
  SetChannelListFileQuery([] { return PhoneFolder::PhonePath(ProgramData() + "/Channels.opml"); });
  EXPECT_EQ(Choose("CardB"), IDOK);
  // The new card holds the complete tree although the old one lacked the list, and the text read
  // below proves where the list came from.
  EXPECT_EQ(Tree(Data("CardB")), kFull);
  EXPECT_EQ(ReadFileBytes(Data("CardB") + "/Channels.opml"), "<opml>program</opml>");
  EXPECT_TRUE(messages.empty());
}

TEST_F(StoragePage, RefusedInAnUpdateAndOntoDataInUse) {
  FillCard("CardA");
  UseCard("CardA");
  SetOptionsUpdateStateQuery([] { return true; });
  Choose("CardB");
  // The update state is cleared so that the second refusal can only come from the data already on
  // the target card.
  SetOptionsUpdateStateQuery(nullptr);
  FillCard("CardB");
  Choose("CardB");
  // One message for each refusal, and neither attempt moves data or changes the stored card.
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(Tree(Data("CardA")), kFull);
  EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CardName("CardA"));
}

TEST_F(StoragePage, AnAbsentOldCardAsksAndYesSwitchesWithoutMoving) {
  WriteSettingInt(u"UseStorageCard", 1);
  WriteSettingText(u"StorageCardName", u"Gone Card");
  // No comes first because it must leave the stored name as it was, so the Yes pass starts from
  // the same state.
  for (int reply : {IDNO, IDYES}) {
    messages.clear();
    // Only a yes or no question gets the chosen reply; another kind of message box is simply
    // answered with OK.
    answer = [reply](const CString&, UINT type) { return (type & MB_YESNO) ? reply : IDOK; };
    Choose("CardB");
    // The question is the only message: with the old card absent there is nothing to copy, so Yes
    // just changes the stored name.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(GetSettingText(u"StorageCardName", u""), reply == IDYES ? CardName("CardB") : CString(u"Gone Card"));
  }
}

TEST_F(StoragePage, NoCardDisablesTheControlsAndKeepsTheName) {
  unsetenv("TARVEL_STORAGE_CARDS");
  setenv("TARVEL_STORAGE_CARDS", "", 1);
  WriteSettingText(u"StorageCardName", u"Old Card");
  COptionStorageDlg page;
  Run(page, kSmall, [&] {
    EXPECT_FALSE(page.m_useCard.IsWindowEnabled());
    EXPECT_FALSE(page.m_cards.IsWindowEnabled());
  }, true);
  // The setting is read back unsigned, so it is cast to int to compare it with -1, the position
  // stored when no card is selected.
  EXPECT_EQ(static_cast<int>(GetSettingInt(u"StorageCardNo", 5)), -1);
  // The old name outlives the OK although its card is not there, while the use of a card is stored
  // as off.
  EXPECT_EQ(GetSettingText(u"StorageCardName", u""), CString(u"Old Card"));
  EXPECT_EQ(GetSettingInt(u"UseStorageCard", 5), 0u);
}

}  // namespace
