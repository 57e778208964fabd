#include <gtest/gtest.h>

#include "ArticleRecordFormat.h"
#include "ArticleTestSupport.h"
#include "CRSSBinFile.h"

namespace {

std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    int v = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return bytes;
}

CString Repeat(WCHAR c, int n) { return CString(c, n); }

using ArticleRecordTest = ArticleFileTest;

TEST_F(ArticleRecordTest, GoldenRecordOfOneCharacterTexts) {
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  ASSERT_EQ(1, file.AddChannelItem(u"T", u"L", u"", u"2024-01-02 03:04:05", 2, 1, u"D", u"P.htm"));
  std::vector<uint8_t> expected = Hex(
      "9c000000"                      // record length 156 = 104 + 4 + 4 + 0 + 40 + 4
      "01000000"                      // Type
      "04000000 5400 0000"            // T, "T"
      "0400 0000"                     // L, I (no id)
      "4c00 0000"                     // "L"
      "28000000"                      // D
      "3200 3000 3200 3400 2d00 3000 3100 2d00 3000 3200 2000 3000 3300 3a00 3000 3400 3a00 3000 3500 0000"
      "02000000"                      // ReadFlag
      "04000000 4400 0000"            // S, "D"
      "5000 2e00 6800 7400 6d00"      // "P.htm"
      "0000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000");
  ASSERT_EQ(160u, expected.size());
  EXPECT_EQ(expected, ReadNative(native));
}

TEST_F(ArticleRecordTest, RecordsRoundTrip) {
  CString longPage = Repeat(u'p', 41) + u".htm";
  CString bigDescription = Repeat(u'x', 20000);  // 40002 bytes: a record of more than 32768 bytes
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  file.AddPendingItem(u"First", u"http://a/1", u"tag:1", u"2024-01-02 03:04:05", 0, 0, u"<p>one</p>", u"Ch101-1.htm");
  file.AddPendingItem(u"Second", u"http://a/2", u"", u"2024-01-03 03:04:05", 2, 3, bigDescription, longPage);
  file.AddPendingItem(u"Third \u00e9\U0001F600", u"http://a/3", u"i", u"", 3, 0x10000, u"", u"");
  ASSERT_EQ(1, file.SaveBufToFile());
  EXPECT_EQ(0, file.GetPendingCount());

  std::vector<ArticleRecord> records = ReadAllLive(path);
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(CString(u"First"), records[0].title);
  EXPECT_EQ(CString(u"tag:1"), records[0].id);
  EXPECT_EQ(CString(u"Ch101-1.htm"), records[0].pageFileName);
  EXPECT_EQ(CString(u"<p>one</p>"), records[0].description);
  EXPECT_EQ(CString(u""), records[1].id);
  EXPECT_EQ(bigDescription, records[1].description);
  EXPECT_EQ(longPage.Left(39), records[1].pageFileName);
  EXPECT_EQ(2u, records[1].readFlag);
  EXPECT_EQ(3u, records[1].type);
  EXPECT_EQ(CString(u"Third \u00e9\U0001F600"), records[2].title);
  EXPECT_EQ(CString(u"i"), records[2].id);
  EXPECT_EQ(0x10000u, records[2].type);
  // The same through reads from the file itself.
  std::vector<ArticleRecord> fromFile = ReadAllLive(path, false);
  ASSERT_EQ(3u, fromFile.size());
  EXPECT_EQ(bigDescription, fromFile[1].description);

  // An id of one character takes 4 bytes; the record after it without id reads an empty id.
  std::vector<uint8_t> bytes = ReadNative(native);
  RecordSpan span;
  ASSERT_TRUE(ParseRecordSpan(bytes.data(), bytes.size(), 0, span));
  size_t second = span.size;
  ASSERT_TRUE(ParseRecordSpan(bytes.data(), bytes.size(), second, span));
  EXPECT_EQ(0u, span.idBytes);
  ASSERT_TRUE(ParseRecordSpan(bytes.data(), bytes.size(), second + span.size, span));
  EXPECT_EQ(4u, span.idBytes);
}

TEST_F(ArticleRecordTest, DatesAreNormalisedOrKept) {
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  file.AddPendingItem(u"a", u"l1", u"", u"2003-06-10 04:00:00", 0, 0, u"", u"");  // stored form: kept
  file.AddPendingItem(u"b", u"l2", u"", u"no date at all", 0, 0, u"", u"");       // letters, no parse: empty
  file.AddPendingItem(u"c", u"l3", u"", u"2003-06-10T04:00:00Z", 0, 0, u"", u"");
  file.AddPendingItem(u"d", u"l4", u"", u"Tue, 10 Jun 2003 04:00:00 GMT", 0, 0, u"", u"");
  ASSERT_EQ(1, file.SaveBufToFile());
  std::vector<ArticleRecord> records = ReadAllLive(path);
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(CString(u"2003-06-10 04:00:00"), records[0].date);
  EXPECT_EQ(CString(u""), records[1].date);
  EXPECT_EQ(19, records[2].date.GetLength());
  EXPECT_EQ(19, records[3].date.GetLength());
  EXPECT_EQ(CString(u"2003-06-1"), records[3].date.Left(9));
}

// A link of more than 16382 characters is stored cut, and every lookup cuts its key the same way.
TEST_F(ArticleRecordTest, LongLinksAreCutAndFoundAgain) {
  CString longLink = CString(u"http://a/") + Repeat(u'z', 20000);
  CString longId = Repeat(u'i', 17000);
  CString cut = longLink.Left(ArticleKeyMaxChars);
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  ASSERT_EQ(1, file.AddChannelItem(u"long", longLink, longId, u"", 0, 0, u"", u""));
  ASSERT_EQ(1, file.AddChannelItem(u"short", u"http://b", u"", u"", 0, 0, u"", u""));

  std::vector<uint8_t> bytes = ReadNative(native);
  RecordSpan span;
  ASSERT_TRUE(ParseRecordSpan(bytes.data(), bytes.size(), 0, span));
  EXPECT_EQ(2u * (ArticleKeyMaxChars + 1), span.linkBytes);
  EXPECT_LT(span.linkBytes, 32768u);
  EXPECT_EQ(2u * (ArticleKeyMaxChars + 1), span.idBytes);

  CRSSBinFile reader(1);
  reader.Open(path, 0, 1);
  EXPECT_EQ(1, reader.IsKnownItem(longLink, u"", u""));
  EXPECT_EQ(1, reader.IsKnownItem(u"", u"", longId));
  ASSERT_EQ(1, reader.FindItem(longLink, u""));
  EXPECT_EQ(cut, reader.link);
  EXPECT_EQ(1, reader.SetIntValue(longLink, u"ReadFlag", 2));
  ASSERT_EQ(1, reader.FindItem(cut, u""));
  EXPECT_EQ(2u, reader.ReadFlag);
  EXPECT_EQ(1, reader.DeleteArticle(longLink));
  EXPECT_EQ(std::vector<CString>{CString(u"http://b")}, LinksOf(ReadAllLive(path)));
}

TEST(CutArticleKeyTest, NeverSplitsASurrogatePair) {
  CString text = CString(u'a', ArticleKeyMaxChars - 1) + u"\U0001F600" + u"tail";
  CString cut = CutArticleKey(text);
  EXPECT_EQ(ArticleKeyMaxChars - 1, cut.GetLength());
  EXPECT_EQ(CString(u"abc"), CutArticleKey(u"abc"));
  EXPECT_EQ(CString(), CutArticleKey(nullptr));
}

// Texts of every length up to a few blocks, with the terminator at each place or missing, at an even and an odd
// offset: the text is what comes before the first zero unit, never a zero byte pair that straddles two units.
TEST(FieldTextTest, TextEndsAtTheFirstZeroUnit) {
  for (size_t units : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 70, 97, 130}) {
    std::vector<size_t> zeros{units};  // none
    for (size_t z = 0; z < units; ++z) zeros.push_back(z);
    for (size_t zero : zeros) {
      for (size_t pos : {0, 1}) {
        SCOPED_TRACE(testing::Message() << units << " units, zero at " << zero << ", offset " << pos);
        std::vector<uint8_t> data(pos + 2 * units + 64, 0xEE);
        CString expected;
        for (size_t i = 0; i < units; ++i) {
          // Units with a zero byte on either side, so that neighbours hold a zero byte pair across a boundary.
          WCHAR unit = i % 3 == 0 ? WCHAR(0x0100 + i) : i % 3 == 1 ? WCHAR(0x00AB) : WCHAR(0x4100 + i % 26);
          if (i == zero) unit = 0;
          data[pos + 2 * i] = static_cast<uint8_t>(unit);
          data[pos + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
          if (i < zero) expected += unit;
        }
        EXPECT_EQ(expected, FieldText(data.data(), pos, 2 * units));
        EXPECT_TRUE(FieldEquals(data.data(), pos, 2 * units, expected));
        EXPECT_FALSE(FieldEquals(data.data(), pos, 2 * units, expected + u"x"));
        // Into a text that holds the only reference, one that is shared, and one that is longer.
        CString own(u'q', 3), shared(u'r', 200), copy = shared;
        AssignFieldText(own, data.data(), pos, 2 * units);
        AssignFieldText(shared, data.data(), pos, 2 * units);
        EXPECT_EQ(expected, own);
        EXPECT_EQ(expected, shared);
        EXPECT_EQ(CString(u'r', 200), copy);
      }
    }
  }
}

// Each way a record can be damaged: the records before it stay readable, it and all after it don't.
TEST_F(ArticleRecordTest, DamagedRecordEndsTheReading) {
  std::vector<uint8_t> good1 = RecordBytes(Article("one", "http://a/1"));
  std::vector<uint8_t> good2 = RecordBytes(Article("two", "http://a/2", "2024-01-01 00:00:00", 0, 0, "text"));
  std::vector<uint8_t> after = RecordBytes(Article("after", "http://a/4"));
  auto patch32 = [](std::vector<uint8_t> r, size_t at, uint32_t v) {
    WriteLe32(r.data() + at, v);
    return r;
  };
  auto patch16 = [](std::vector<uint8_t> r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
    return r;
  };
  // good2: title "two" (T = 8) at 12, L at 20, I at 22.
  struct Case {
    const char* what;
    std::vector<uint8_t> damaged;
    bool tail;  // nothing follows the damaged record
  } cases[] = {
      {"cut inside the page name", std::vector<uint8_t>(good2.begin(), good2.end() - 10), true},
      {"cut inside the length word", std::vector<uint8_t>(good2.begin(), good2.begin() + 3), true},
      {"cut after the type", std::vector<uint8_t>(good2.begin(), good2.begin() + 9), true},
      {"record length past the end", patch32(good2, 0, 100000), false},
      {"record length below 104", patch32(good2, 0, 50), false},
      {"negative link length", patch16(good2, 20, 0xFFF0), false},
      {"negative id length", patch16(good2, 22, 0x8000), false},
      {"title length past the record", patch32(good2, 8, 0x7FFFFFF0), false},
      {"fields longer than the record", patch32(good2, 8, 10), false},
      {"fields shorter than the record", patch32(good2, 8, 6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good1;
    bytes.insert(bytes.end(), c.damaged.begin(), c.damaged.end());
    if (!c.tail) bytes.insert(bytes.end(), after.begin(), after.end());
    WriteNative(native, bytes);
    for (bool load : {true, false}) {
      EXPECT_EQ(std::vector<CString>{CString(u"http://a/1")}, LinksOf(ReadAllLive(path, load)));
    }
    CRSSBinFile file(1);
    file.Open(path, 0, 0);
    EXPECT_EQ(0, file.FindItem(u"http://a/4", u""));
    EXPECT_EQ(1, file.SetIntValueAll(u"ReadFlag", 2));
    EXPECT_EQ(2u, ReadAllLive(path)[0].readFlag);
  }
}

// An append after a damaged last record keeps the damaged bytes aside and stays readable.
TEST_F(ArticleRecordTest, AppendAfterDamagedTail) {
  std::vector<uint8_t> bytes = RecordBytes(Article("one", "http://a/1"));
  std::vector<uint8_t> partial = RecordBytes(Article("two", "http://a/2"));
  partial.resize(partial.size() / 2);
  bytes.insert(bytes.end(), partial.begin(), partial.end());
  WriteNative(native, bytes);

  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  ASSERT_EQ(1, file.AddChannelItem(u"three", u"http://a/3", u"", u"", 0, 0, u"", u""));
  EXPECT_EQ((std::vector<CString>{u"http://a/1", u"http://a/3"}), LinksOf(ReadAllLive(path)));
  EXPECT_EQ(partial, ReadNative(native + ".damaged"));
}

}  // namespace
