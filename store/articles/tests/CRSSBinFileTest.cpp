/*
 * Exercises CRSSBinFile against real files: records are laid down as raw bytes, changed through
 * one or more objects, and checked through a fresh reader or byte by byte. The cases cover the
 * walk over live records, lookups by link, title and id, the flag and type changes, and the
 * compaction that drops deleted records. Others let several objects or threads work on one file,
 * hold it exclusively, or let the disk fill up, to show that neither marks nor queued records get
 * lost. Several tests depend on which object has loaded a copy and which works on the file
 * directly, so the last argument of Open matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "ArticleRecordFormat.h"
#include "ArticleTestSupport.h"
#include "CRSSBinFile.h"

namespace {

using CRSSBinFileTest = ArticleFileTest;

TEST_F(CRSSBinFileTest, ConstructorReadsAndClampsArticlesNumber) {
  struct Case {
    int stored;
    bool present;
    // The -5 is stored as a DWORD, 0xFFFFFFFB, and has to be read back as signed: taken as
    // unsigned it would clamp to 500 instead of 1.
    int expected;
  } cases[] = {{0, false, 50}, {120, true, 120}, {500, true, 500}, {900, true, 500}, {0, true, 1}, {-5, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.present)
      SetSettingDword(u"ArticlesNumber", static_cast<DWORD>(c.stored));
    else
      DeleteSetting(u"ArticlesNumber");
    EXPECT_EQ(c.expected, CRSSBinFile(1).ArticlesNumber);
    EXPECT_EQ(c.expected, CRSSBinFile(0, 0, 1).ArticlesNumber);
    // With 0 as its only argument the constructor leaves the number at 0, whatever the setting
    // holds.
    EXPECT_EQ(0, CRSSBinFile(0).ArticlesNumber);
  }
  DeleteSetting(u"ArticlesNumber");
}

TEST_F(CRSSBinFileTest, WalkSkipsDeletedRecords) {
  WriteRecords(native, {Article("gone", "l0", "", 0, ArticleTypeDeleted), Article("a", "l1"),
                        Article("gone too", "l2", "", 0, ArticleKindDeleted | 1), Article("b", "l3")});
  for (int load : {1, 0}) {
    SCOPED_TRACE(load);
    CRSSBinFile file(1);
    file.Open(path, 0, load);
    // Indexes count live records only: of the four records in the file, l1 is 0 and l3 is 1, so
    // index 2 is past the end. ReadRecord fills the fields, but currentRecord stays at -1.
    ASSERT_EQ(1, file.ReadRecord(0));
    EXPECT_EQ(CString(u"l1"), file.link);
    EXPECT_EQ(-1, file.currentRecord);
    EXPECT_EQ(0, file.ReadRecord(2));
    EXPECT_EQ(CString(), file.link);

    file.Reset();
    ASSERT_EQ(1, file.MoveNext());
    ASSERT_EQ(1, file.MoveNext());
    EXPECT_EQ(CString(u"l3"), file.link);
    EXPECT_EQ(0, file.MoveNext());  // the last record stays current
    EXPECT_EQ(CString(u"l3"), file.link);
    EXPECT_EQ(1, file.currentRecord);
    // Walking back reads from the start again.
    ASSERT_EQ(1, file.ReadRecord(0));
    EXPECT_EQ(CString(u"b"), (file.ReadRecord(1), file.title));
  }
}

// Lookups, marks and deletes on a missing file all answer 0 and must not create it as a side
// effect; only the append at the end does.
TEST_F(CRSSBinFileTest, MissingFileReadsAsEmpty) {
  CRSSBinFile file(1);
  file.Open(path, 1, 1);
  EXPECT_EQ(0, file.IsLoaded());
  file.Reset();
  EXPECT_EQ(0, file.MoveNext());
  EXPECT_EQ(0, file.FindItem(u"x", u""));
  EXPECT_EQ(0, file.IsKnownItem(u"x", u"", u""));
  EXPECT_EQ(0, file.SetIntValueAll(u"ReadFlag", 2));
  EXPECT_EQ(0, file.SetIntValue(u"x", u"ReadFlag", 2));
  EXPECT_EQ(0, file.DeleteArticle(u"x"));
  EXPECT_FALSE(ExistsNative(native));
  // An append with nothing queued creates the empty file.
  EXPECT_EQ(1, file.SaveBufToFile());
  EXPECT_TRUE(ExistsNative(native));
  EXPECT_EQ(0u, ReadNative(native).size());
}

TEST_F(CRSSBinFileTest, FindItemByLinkOrTitle) {
  WriteRecords(native, {Article("Alpha", "l1"), Article("Beta", "l2"), Article("Gamma", "")});
  CRSSBinFile file(1);
  file.Open(path, 0, 1);
  ASSERT_EQ(1, file.FindItem(u"l2", u""));
  EXPECT_EQ(1, file.currentRecord);
  // No record has this link, so the title decides, and the cursor moves back from record 1 to
  // record 0.
  ASSERT_EQ(1, file.FindItem(u"none", u"Alpha"));
  EXPECT_EQ(0, file.currentRecord);
  EXPECT_EQ(0, file.FindItem(u"L2", u"alpha"));  // exact, case-sensitive
  EXPECT_EQ(CString(u"Alpha"), file.title);     // the current record is read again
  // An empty link finds the record whose link is empty, not the first one.
  ASSERT_EQ(1, file.FindItem(u"", u""));
  EXPECT_EQ(CString(u"Gamma"), file.title);
}

TEST_F(CRSSBinFileTest, IsKnownItem) {
  WriteRecords(native, {Article("Alpha", "l1", "", 0, 0, "", "", "id-1"), Article("Beta", "l2"),
                        Article("Gone", "l3", "", 0, ArticleTypeDeleted, "", "", "id-3")});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  // Link and title are looked up separately: l1 with the title Beta is known although the two
  // belong to different records, while l1 with Other is not. A given id decides over the link:
  // id-1 is found despite the link x, and id-9 is unknown despite l1. Deleted records count for
  // neither, as l3 and id-3 show.
  struct Case {
    const char16_t* link;
    const char16_t* title;
    const char16_t* id;
    int known;
  } cases[] = {
      {u"l1", u"", u"", 1},      {u"l3", u"", u"", 0},        {u"L1", u"", u"", 0},
      {u"l1", u"Beta", u"", 1},  {u"l1", u"Other", u"", 0},   {u"x", u"", u"id-1", 1},
      {u"l1", u"", u"id-9", 0},  {u"x", u"", u"id-3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << CString(c.link).GetLength() << " " << CString(c.id).GetLength());
    EXPECT_EQ(c.known, file.IsKnownItem(c.link, c.title, c.id));
  }
  // The lists are kept: an article appended later is not in them.
  ASSERT_EQ(1, file.AddChannelItem(u"New", u"l9", u"", u"", 0, 0, u"", u""));
  EXPECT_EQ(0, file.IsKnownItem(u"l9", u"", u""));
  file.BuildLookupLists();
  EXPECT_EQ(1, file.IsKnownItem(u"l9", u"", u""));
}

// The read-flag changes SetIntValue makes: (stored, asked) -> stored afterwards.
TEST_F(CRSSBinFileTest, ReadFlagTransitions) {
  // The flags form two pairs, 0 with 2 and 1 with 3. Asking for 0 or 2 moves a record only within
  // the first pair, asking for 1 or 3 only within the second. So stored 1 asked 2 stays 1, and
  // stored 3 asked 1 becomes 1. Only 9999 crosses over, from 0 to 1.
  const DWORD asked[] = {0, 1, 2, 3, 9999};
  const DWORD after[4][5] = {
      // asked:  0  1  2  3  9999
      /* 0 */ {0, 0, 2, 0, 1},
      /* 1 */ {1, 1, 1, 3, 1},
      /* 2 */ {0, 2, 2, 2, 2},
      /* 3 */ {3, 1, 3, 3, 3},
  };
  for (DWORD stored = 0; stored < 4; ++stored) {
    for (int a = 0; a < 5; ++a) {
      SCOPED_TRACE(testing::Message() << "stored " << stored << " asked " << asked[a]);
      // The neighbours on both sides would show a flag written at the wrong offset.
      WriteRecords(native, {Article("other", "o", "", 0), Article("t", "l", "", stored), Article("other", "p", "", 0)});
      CRSSBinFile file(1);
      file.Open(path, 0, 1);
      int changed = file.SetIntValue(u"l", u"ReadFlag", asked[a]);
      std::vector<ArticleRecord> records = ReadAllLive(path);
      EXPECT_EQ(after[stored][a], records[1].readFlag);
      // The result tells whether the stored value changed, not whether the article was found:
      // stored 2 asked 2 returns 0.
      EXPECT_EQ(after[stored][a] != stored ? 1 : 0, changed);
      EXPECT_EQ(0u, records[0].readFlag);
      EXPECT_EQ(0u, records[2].readFlag);
      // The current record is none, and the loaded copy shows the change.
      EXPECT_EQ(-1, file.currentRecord);
      EXPECT_EQ(CString(), file.link);
      ASSERT_EQ(1, file.FindItem(u"l", u""));
      EXPECT_EQ(after[stored][a], file.ReadFlag);
    }
  }
}

TEST_F(CRSSBinFileTest, MarkAllKeepsTheFullTextHalf) {
  WriteRecords(native, {Article("a", "l0", "", 0), Article("b", "l1", "", 1), Article("c", "l2", "", 2),
                        Article("d", "l3", "", 3), Article("e", "", "", 0)});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  // One article with an empty link: that one alone.
  EXPECT_EQ(1, file.SetIntValue(u"", u"ReadFlag", 2));
  std::vector<ArticleRecord> records = ReadAllLive(path);
  EXPECT_EQ(0u, records[0].readFlag);
  EXPECT_EQ(2u, records[4].readFlag);
  // Every record: 2 turns each 0 into 2, then 3 each 1 into 3.
  EXPECT_EQ(1, file.SetIntValueAll(u"ReadFlag", 2));
  records = ReadAllLive(path);
  EXPECT_EQ((std::vector<DWORD>{2, 1, 2, 3, 2}),
            (std::vector<DWORD>{records[0].readFlag, records[1].readFlag, records[2].readFlag, records[3].readFlag,
                                records[4].readFlag}));
  // Only the record holding 1 can still change, so this call returns 1 and its repetition returns
  // 0.
  EXPECT_EQ(1, file.SetIntValueAll(u"ReadFlag", 3));
  EXPECT_EQ(3u, ReadAllLive(path)[1].readFlag);
  EXPECT_EQ(0, file.SetIntValueAll(u"ReadFlag", 3));
  // Unknown names change nothing.
  EXPECT_EQ(0, file.SetIntValueAll(u"readflag", 0));
}

// Three records share the link l0. A type change reaches both live ones, not just the first match,
// and passes over the deleted one between them, which must not come back to life.
TEST_F(CRSSBinFileTest, TypeChanges) {
  WriteRecords(native, {Article("a", "l0", "", 0, 0), Article("gone", "l0", "", 0, ArticleTypeDeleted),
                        Article("b", "l0", "", 0, 1)});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  EXPECT_EQ(1, SetArticleType(file, u"l0", 3));
  // The pointer form does the same as the reference form; it returns 0 because both live records
  // already have type 3.
  EXPECT_EQ(0, SetArticleType(&file, u"l0", 3));
  std::vector<uint8_t> bytes = ReadNative(native);
  RecordSpan span;
  std::vector<DWORD> types;
  // The raw spans are walked because ReadAllLive would hide the deleted record. Each step advances
  // by the size of the span just parsed, and the loop ends when no further record parses.
  for (size_t at = 0; ParseRecordSpan(bytes.data(), bytes.size(), at, span); at += span.size) types.push_back(span.type);
  EXPECT_EQ((std::vector<DWORD>{3, ArticleTypeDeleted, 3}), types);
  EXPECT_EQ(1, SetArticleReadFlag(file, u"l0", 2));
}

// Compaction drops the record whose type is ArticleTypeDeleted but keeps the one with
// ArticleKindDeleted combined with 2, even though the walk skips both.
TEST_F(CRSSBinFileTest, SaveToDiskDropsDeletedRecords) {
  WriteRecords(native, {Article("a", "l0"), Article("gone", "l1", "", 0, ArticleTypeDeleted),
                        Article("flagged", "l2", "", 0, ArticleKindDeleted | 2), Article("b", "l3")});
  CRSSBinFile unloaded(1);
  unloaded.Open(path, 0, 0);
  std::vector<uint8_t> before = ReadNative(native);
  EXPECT_EQ(0, unloaded.SaveToDisk());  // without a loaded copy: untouched
  EXPECT_EQ(before, ReadNative(native));

  CRSSBinFile file(1);
  file.Open(path, 0, 1);
  ASSERT_EQ(1, file.SaveToDisk());
  std::vector<uint8_t> expected = RecordBytes(Article("a", "l0"));
  for (const ArticleRecord& r : {Article("flagged", "l2", "", 0, ArticleKindDeleted | 2), Article("b", "l3")}) {
    std::vector<uint8_t> more = RecordBytes(r);
    expected.insert(expected.end(), more.begin(), more.end());
  }
  EXPECT_EQ(expected, ReadNative(native));
  EXPECT_FALSE(ExistsNative(native + ".tmp"));
  // The walk now runs over the compacted file: l0 comes first, the flagged record is skipped, and
  // l3 is the second live record.
  file.Reset();
  ASSERT_EQ(1, file.MoveNext());
  ASSERT_EQ(1, file.MoveNext());
  EXPECT_EQ(CString(u"l3"), file.link);
}

// A mark made by another object after this one loaded the file survives the compaction.
TEST_F(CRSSBinFileTest, SaveToDiskCompactsTheFileAsItIsNow) {
  WriteRecords(native, {Article("a", "l0"), Article("gone", "l1", "", 0, ArticleTypeDeleted), Article("b", "l2")});
  CRSSBinFile updater(1);
  updater.Open(path, 0, 1);
  CRSSBinFile screen(1);
  screen.Open(path, 0, 0);
  // Both changes go straight to the file, while the copy the updater loaded still has l2 unread
  // and no l3. Writing that copy back would undo them, so compaction has to start from the file:
  // three records, less the deleted one, plus the appended one, make three.
  ASSERT_EQ(1, screen.SetIntValue(u"l2", u"ReadFlag", 2));
  ASSERT_EQ(1, screen.AddChannelItem(u"c", u"l3", u"", u"", 0, 0, u"", u""));
  ASSERT_EQ(1, updater.SaveToDisk());
  std::vector<ArticleRecord> records = ReadAllLive(path);
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(2u, records[1].readFlag);
  EXPECT_EQ(CString(u"l3"), records[2].link);
  // The object's copy is the compacted file.
  ASSERT_EQ(1, updater.FindItem(u"l2", u""));
  EXPECT_EQ(2u, updater.ReadFlag);
}

// Marks made by one thread while another compacts again and again are all kept.
TEST_F(CRSSBinFileTest, CompactionWhileAnotherObjectMarksLosesNoMark) {
  constexpr int kArticles = 150;
  std::vector<ArticleRecord> records;
  for (int i = 0; i < kArticles; ++i) {
    std::string link = "http://a/" + std::to_string(i);
    records.push_back(Article("t", link.c_str(), "2024-01-01 00:00:00", 0, 0, std::string(500, 'd').c_str()));
  }
  WriteRecords(native, records);
  std::atomic<bool> done{false};
  std::thread compactor([&] {
    for (int round = 0; !done; ++round) {
      CRSSBinFile file(1);
      file.Open(path, 0, 1);
      CString scratch;
      scratch.Format(u"http://scratch/%d", round);
      // A record is added and marked deleted in every round, so each compaction has something to
      // drop and really shortens the file. The round number keeps the links distinct.
      file.AddChannelItem(u"s", scratch, u"", u"", 0, 0, u"", u"");
      file.SetIntValue(scratch, u"Type", ArticleTypeDeleted);
      EXPECT_EQ(1, file.SaveToDisk());
    }
  });
  for (int i = 0; i < kArticles; ++i) {
    CRSSBinFile file(1);
    file.Open(path, 0, 0);
    std::string link = "http://a/" + std::to_string(i);
    // EXPECT and not ASSERT: a fatal failure would return from the test while the compactor is
    // still joinable, and destroying such a thread ends the process.
    EXPECT_EQ(1, file.SetIntValue(CString(link.c_str()), u"ReadFlag", 2)) << i;
  }
  done = true;
  // The final read must wait for the join, or a compaction could still be replacing the file.
  compactor.join();
  std::vector<ArticleRecord> after = ReadAllLive(path);
  ASSERT_EQ(static_cast<size_t>(kArticles), after.size());
  for (const ArticleRecord& record : after) EXPECT_EQ(2u, record.readFlag);
}

// Another object holds the file exclusively, in a thread of its own, from the return on for the given time.
std::thread HoldFileFor(const CString& path, int milliseconds) {
  std::promise<void> held;
  // The future has to be taken before the promise is moved into the thread's lambda.
  std::future<void> ready = held.get_future();
  std::thread holder([path, milliseconds, held = std::move(held)]() mutable {
    // A share mode of 0 makes every other open fail with a sharing violation until the handle is
    // closed.
    HANDLE file = CreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    // Signalled only once the open has been tried, so that the caller cannot reach the file before
    // the holder does.
    held.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    CloseHandle(file);
  });
  ready.wait();
  return holder;
}

TEST_F(CRSSBinFileTest, WaitsForAFileHeldByAnotherObject) {
  WriteRecords(native, {Article("a", "l0")});
  std::thread holder = HoldFileFor(path, 300);
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(1, file.SetIntValue(u"l0", u"ReadFlag", 2));
  // The hold of 300 ms began before the clock was started, so the bound is 200 ms to allow for the
  // time in between.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  holder.join();
  EXPECT_EQ(2u, ReadAllLive(path)[0].readFlag);
}

// A hold of 2600 ms outlasts the wait for the file. The append then fails, but the queued record
// stays pending, so calling SaveBufToFile again after the release writes it exactly once.
TEST_F(CRSSBinFileTest, AFileHeldTooLongFailsAndKeepsThePendingRecords) {
  WriteRecords(native, {Article("a", "l0")});
  std::thread holder = HoldFileFor(path, 2600);
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  file.AddPendingItem(u"b", u"l1", u"", u"", 0, 0, u"", u"");
  EXPECT_EQ(0, file.SaveBufToFile());
  EXPECT_EQ(1, file.GetPendingCount());
  holder.join();
  EXPECT_EQ(1, file.SaveBufToFile());
  EXPECT_EQ(0, file.GetPendingCount());
  EXPECT_EQ((std::vector<CString>{u"l0", u"l1"}), LinksOf(ReadAllLive(path)));
}

TEST_F(CRSSBinFileTest, FullDiskFailsWithItsCauseAndLeavesNoEmptySideFile) {
  struct Case {
    const char* what;
    size_t damagedTail;  // bytes of a cut record after the whole ones
  } cases[] = {{"append", 0}, {"damaged tail kept aside first", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(native + ".damaged");
    WriteRecords(native, {Article("a", "l0")});
    std::vector<uint8_t> bytes = ReadNative(native);
    // In the second case 100 bytes that form no whole record follow the good one; an append has to
    // move them to the side file first.
    bytes.insert(bytes.end(), c.damagedTail, 0x7F);
    WriteNative(native, bytes);
    CRSSBinFile file(1);
    file.Open(path, 0, 0);
    file.AddPendingItem(u"b", u"l1", u"", u"", 0, 0, CString(u'x', 4000), u"");
    {
      // The disk takes a few bytes more: too few for the record, or for the side file.
      ScopedFileSizeLimit full(c.damagedTail ? 10 : bytes.size() + 10);
      // Cleared so that the ERROR_DISK_FULL checked below can only come from this save.
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(0, file.SaveBufToFile());
      EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    }
    EXPECT_EQ(1, file.GetPendingCount());
    // A failed save leaves the file byte for byte as it was, tail included, and the record still
    // queued.
    EXPECT_EQ(bytes, ReadNative(native));
    EXPECT_FALSE(ExistsNative(native + ".damaged"));
    // The size limit ended with the scope above, so the same object can repeat the save, and the
    // new record is readable right after the first one.
    EXPECT_EQ(1, file.SaveBufToFile());
    EXPECT_EQ((std::vector<CString>{u"l0", u"l1"}), LinksOf(ReadAllLive(path)));
  }
}

TEST_F(CRSSBinFileTest, AFileThatCannotBeReadFailsTheLookupOnce) {
  WriteRecords(native, {Article("Alpha", "l1")});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  // Another program holds the file longer than the open waits.
  HANDLE held = CreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // -1 means the file could not be read, as distinct from 0 for an unknown article. A caller that
  // took it for 0 would add articles that are already there.
  EXPECT_EQ(-1, file.IsKnownItem(u"l1", u"", u""));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  CloseHandle(held);
  // The failure stands for the later calls: they neither wait nor take the file for empty.
  for (const WCHAR* link : {u"l1", u"l2", u"l1"}) EXPECT_EQ(-1, file.IsKnownItem(link, u"", u""));
  // Building the lists again is what clears the remembered failure, now that the file is free.
  file.BuildLookupLists();
  EXPECT_EQ(1, file.IsKnownItem(u"l1", u"", u""));
  // No file at all is an empty channel.
  CRSSBinFile none(1);
  none.Open(folder.Phone("Ch999.bin"), 0, 0);
  EXPECT_EQ(0, none.IsKnownItem(u"l1", u"", u""));
}

TEST_F(CRSSBinFileTest, MarkLinksReadInOnePass) {
  WriteRecords(native, {Article("a", "l0", "", 0), Article("b", "l1", "", 1), Article("c", "l2", "", 2),
                        Article("d", "l3", "", 3), Article("e", "l4", "", 0), Article("f", "l0", "", 1),
                        Article("g", "l5", "", 0, ArticleTypeDeleted)});
  CRSSBinFile file(1);
  file.Open(path, 0, 1);
  // One call does for the named links what asking for 2 and for 3 does separately: 0 becomes 2 and
  // 1 becomes 3, while 2 and 3 stay. The link l0 occurs twice and both records change, from 0 to 2
  // and from 1 to 3. The unnamed l4 keeps its 0, and the deleted l5 does not appear in the result.
  EXPECT_EQ(1, file.MarkLinksRead({u"l0", u"l1", u"l2", u"l3", u"l5", u"none"}));
  std::vector<DWORD> flags;
  for (const ArticleRecord& record : ReadAllLive(path)) flags.push_back(record.readFlag);
  EXPECT_EQ((std::vector<DWORD>{2, 3, 2, 3, 0, 3}), flags);
  EXPECT_EQ(0, file.MarkLinksRead({u"l0", u"l1"}));  // nothing left to change
  EXPECT_EQ(0, file.MarkLinksRead({}));
}

}  // namespace
