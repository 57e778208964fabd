/*
 * Exercises a channel list on disk through COPMLXML and compares three things after a step: the
 * number returned, the document in memory and the bytes of the file. The fixture gives each test a
 * folder of its own with one list path, in host form for reading bytes and in phone form for the
 * store. A list is opened by setting the path, loading, and falling back to the empty list; edits
 * follow, and a second store often reads the result back. Walk callbacks write into a recorder
 * passed as context, while the delete callback has no context and so writes to a global that SetUp
 * clears. Full disks, missing descriptors, killed processes and parallel writers are produced for
 * real, with limits, forks and threads.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <set>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppFolder.h"
#include "COPMLXML.h"
#include "RunLog.h"
#include "ServicesTestSupport.h"

namespace {

// Channels are looked up by address in these tests, so the three must differ from each other.
const WCHAR kUrlA[] = u"http://127.0.0.1/a.xml";
const WCHAR kUrlB[] = u"http://127.0.0.1/b.xml";
const WCHAR kUrlTop[] = u"http://127.0.0.1/top.xml";

// Records what a walk reports, in order of arrival, as "category|name|value". A top-level outline
// has an empty category, as in "|text|News", and a call with empty name and value, as in "News||",
// marks the end of an outline's attributes.
struct Report {
  std::vector<std::string> calls;
  // Static, because the store takes a plain function and hands back the context pointer. That
  // pointer must be a Report that is still alive during the load.
  static void Callback(void* context, const CString& category, const CString& name, const CString& value) {
    static_cast<Report*>(context)->calls.push_back(Narrow(category) + "|" + Narrow(name) + "|" + Narrow(value));
  }
};

// Numbers handed to OnDeleted, in order. The callback receives only an int, so there is nowhere
// but a global to collect them, and a test that uses it relies on SetUp having emptied it.
std::vector<int> g_deleted;
void OnDeleted(int number) { g_deleted.push_back(number); }

// Files of folder that a save left behind (temporaries).
std::vector<std::string> SaveLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // The length test keeps size() - 4 from wrapping around on short names, which would make
    // compare throw. A file called just ".tmp" is not counted.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  return names;
}

// Memory as TinyXML's own printer shows it, for comparing two moments of one document. The bytes
// of the file are checked separately with ReadBytes. The store must already hold a document, since
// the pointer is used unchecked.
std::string DocumentText(const COPMLXML& store) {
  TiXmlPrinter printer;
  store.GetDocument()->Accept(&printer);
  return printer.CStr();
}

// A channel list in a private data folder.
class ChannelList : public ::testing::Test {
protected:
  // The folder has to exist before a test writes the list into it. Both file and path name the
  // same list: file for the test's own reads and writes, path for the store.
  void SetUp() override {
    std::filesystem::create_directories(folder.File("ChannelData"));
    file = folder.File("ChannelData/Channels.opml");
    path = folder.Phone("ChannelData/Channels.opml");
    g_deleted.clear();
  }
  // The main screen's way: path set, load, empty list when there is none.
  void Open(COPMLXML& store) {
    // Setting the path before loading is what makes the file the store's own list. The tests below
    // show a damaged file being set aside after SetPath, but only read when it is loaded without
    // it.
    store.SetPath(path, 0);
    if (!store.LoadAndWalk(path)) store.CreateDefault();
  }
  // Puts body into a minimal list as it stands, so markup in it must already be escaped. The
  // attributes are glued directly to "<body", so they need a leading space, as in "
  // nextID=\"104\"".
  void WriteList(const std::string& body, const std::string& bodyAttributes = "") {
    WriteBytes(file, "<?xml version=\"1.0\" ?><opml version=\"1.0\"><head><title>Channels</title></head><body" +
                         bodyAttributes + ">" + body + "</body></opml>");
  }

  PhoneFolder folder;
  std::string file;
  CString path;
};

// Runs a chain of edits that depend on each other and compares the file byte for byte with a
// stored one. The numbers show how they are handed out: the first add makes category News and
// channel A, and both carry 100; B takes 101, the category Sport 102 and the top-level channel
// 103.
TEST_F(ChannelList, GoldenFileAfterAddsCategoryEditsAndCounts) {
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  EXPECT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  EXPECT_EQ(store.AddChannel(u"news", u"B", kUrlB), 101);  // the category matches without case
  EXPECT_EQ(store.AddCategory(u"Sport"), COPMLXML::kCategoryAdded);
  EXPECT_EQ(store.AddChannel(nullptr, u"Top | Stories", kUrlTop), 103);
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"12"), 1);
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"newItemCount", u"3"), 1);
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"lastUpdateTime", u"2008-03-05 14:07:00"), 1);
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"13"), 1);  // keeps its place
  // The accented letter, the ampersand and the angle brackets have to survive escaping on the save
  // and decoding on the load; the report below expects them unchanged.
  EXPECT_EQ(store.SetChannelAttribute(kUrlB, u"label", u"Tech;Caf\u00e9 & <Bar>"), 1);
  EXPECT_EQ(store.RenameOutline(u"Sport", u"Sports"), 1);
  // The target is the name given by the rename just before, so this also shows that the category
  // is found under its new name.
  EXPECT_EQ(store.MoveChannel(kUrlB, u"Sports"), 1);
  EXPECT_EQ(store.AddCategory(u"Empty"), COPMLXML::kCategoryAdded);
  EXPECT_EQ(store.DeleteOutline(u"Empty", OnDeleted), 1);
  // A category without channels is deleted without a call, because the callback is for channels.
  EXPECT_TRUE(g_deleted.empty());
  EXPECT_EQ(ReadBytes(file), ReadBytes(FixturePath("golden/Channels-edited.opml")));

  // The saved file reads back with every value whole.
  Report report;
  COPMLXML reader(Report::Callback, &report, 1);
  ASSERT_EQ(reader.LoadAndWalk(path), 1);
  // Attributes come in file order. B now stands in Sports with its number 101 kept, and itemCount
  // is still ahead of newItemCount although it was set a second time.
  std::vector<std::string> expected = {
      "|type|rss", "|text|News", "|uniqueID|100", "||",
      "News|type|rss", "News|text|A", "News|uniqueID|100", "News|xmlUrl|http://127.0.0.1/a.xml",
      "News|itemCount|13", "News|newItemCount|3", "News|lastUpdateTime|2008-03-05 14:07:00", "News||",
      "|type|rss", "|text|Sports", "|uniqueID|102", "||",
      "Sports|type|rss", "Sports|text|B", "Sports|uniqueID|101", "Sports|xmlUrl|http://127.0.0.1/b.xml",
      "Sports|label|Tech;Café & <Bar>", "Sports||",
      "|type|rss", "|text|Top | Stories", "|uniqueID|103", "|xmlUrl|http://127.0.0.1/top.xml", "||"};
  EXPECT_EQ(report.calls, expected);
}

// Several attributes set with one save give the same file as one save per attribute; a failed save keeps none.
TEST_F(ChannelList, AttributesSetTogetherSaveTheSameFile) {
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  ASSERT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  ASSERT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"1"), 1);
  // The common starting point already holds itemCount but neither of the other two attributes. One
  // value is therefore replaced in place while two are appended, and the order in the file is
  // tested along with the values.
  const std::string start = ReadBytes(file);
  ASSERT_EQ(store.SetChannelAttribute(kUrlA, u"lastUpdateTime", u"2008-03-05 14:07:00"), 1);
  ASSERT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"20"), 1);
  ASSERT_EQ(store.SetChannelAttribute(kUrlA, u"newItemCount", u"7"), 1);
  const std::string oneByOne = ReadBytes(file);

  struct Case {
    const WCHAR* address;
    std::vector<std::pair<const WCHAR*, const WCHAR*>> values;
    int result;
    bool saved;
  };
  // The second row sets the value already there: success, but no save. The third names an unknown
  // address. The last has a null name in its second pair, and the whole call is refused, so the
  // valid itemCount of 20 is not saved on its own.
  const Case cases[] = {
      {kUrlA, {{u"lastUpdateTime", u"2008-03-05 14:07:00"}, {u"itemCount", u"20"}, {u"newItemCount", u"7"}}, 1, true},
      {kUrlA, {{u"itemCount", u"1"}}, 1, false},  // nothing changes: nothing saved
      {u"http://127.0.0.1/none", {{u"itemCount", u"20"}}, 0, false},
      {kUrlA, {{u"itemCount", u"20"}, {nullptr, u"7"}}, 0, false},
  };
  for (const Case& c : cases) {
    // Each row begins with the same bytes and a new store, so no row sees the changes of an
    // earlier one.
    WriteBytes(file, start);
    COPMLXML fresh(nullptr, nullptr, 1);
    Open(fresh);
    EXPECT_EQ(fresh.SetChannelAttributes(c.address, c.values), c.result);
    EXPECT_EQ(ReadBytes(file), c.saved ? oneByOne : start);
  }

  // The disk is full: neither value stays, in memory or on disk.
  WriteBytes(file, start);
  COPMLXML full(nullptr, nullptr, 1);
  Open(full);
  // Taken after the load and before the limit, so that the failed call is the only thing that
  // could make memory differ.
  const std::string memory = DocumentText(full);
  {
    // The limit ends with the block. The list has to be loaded before it, and comparisons come
    // after it.
    ScopedFileSizeLimit limit(16);
    EXPECT_EQ(full.SetChannelAttributes(kUrlA, {{u"itemCount", u"20"}, {u"newItemCount", u"7"}}), 0);
  }
  EXPECT_EQ(DocumentText(full), memory);
  EXPECT_EQ(ReadBytes(file), start);
}

// Follows nextID through accepted and refused changes. The steps build on each other: each number
// expected here depends on how many calls before it used one up.
TEST_F(ChannelList, AddingFollowsTheRulesOfTheList) {
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  EXPECT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  EXPECT_EQ(store.AddChannel(u"News", u"a", kUrlB), 0);  // same title in the category
  // The add refused for its title has still used up 101, so the next number is 102. The refusal
  // after this one uses 102, which is why the channel in Other gets 103.
  EXPECT_NE(DocumentText(store).find("nextID=\"102\""), std::string::npos);
  EXPECT_EQ(store.AddChannel(nullptr, u"News", kUrlB), 0);  // a top-level outline of that title exists
  EXPECT_EQ(store.AddChannel(u"Other", u"A", kUrlB), 103);  // the same title in another category is fine
  // Snapshot with nextID at 104. An empty category name is turned down before a number is taken,
  // so the whole text must stay equal.
  std::string before = DocumentText(store);
  EXPECT_EQ(store.AddCategory(u""), COPMLXML::kCategoryFailed);
  EXPECT_EQ(DocumentText(store), before);
  // Asking for a category that exists moves nextID from 104 to 105 and adds nothing.
  EXPECT_EQ(store.AddCategory(u"News"), COPMLXML::kCategoryExisted);  // only nextID moves
  std::string after = DocumentText(store);
  EXPECT_NE(after.find("nextID=\"105\""), std::string::npos);
  // The printer puts elements on lines of their own, so an equal number of line breaks means that
  // no outline was added.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));

  std::string disk = ReadBytes(file);
  EXPECT_EQ(store.SetChannelAttribute(u"http://127.0.0.1/none", u"itemCount", u"1"), 0);
  EXPECT_EQ(ReadBytes(file), disk);
  // Two kinds of absence are told apart. An unknown address gives 0 and leaves the caller's value
  // alone; a known channel without the attribute gives 1 and an empty value.
  CString value = u"unchanged";
  EXPECT_EQ(store.GetChannelAttribute(u"http://127.0.0.1/none", u"label", value), 0);
  EXPECT_EQ(Narrow(value), "unchanged");
  EXPECT_EQ(store.GetChannelAttribute(kUrlA, u"label", value), 1);
  EXPECT_EQ(Narrow(value), "");
  EXPECT_EQ(store.HasChannel(kUrlB), 1);
  EXPECT_EQ(store.DeleteChannel(kUrlB), 1);
  EXPECT_EQ(store.HasChannel(kUrlB), 0);
  EXPECT_EQ(store.DeleteChannel(kUrlB), 0);

  // A channel already in the category moves to its end.
  EXPECT_EQ(store.AddChannel(u"News", u"C", kUrlB), 105);
  // The number 105 returned just before is the one the existing category left in nextID.
  EXPECT_EQ(store.MoveChannel(kUrlA, u"News"), 1);
  std::string text = DocumentText(store);
  // Compares positions in the printed text. The other channel titled A was deleted above, so the
  // only match for that title is the channel just moved.
  EXPECT_LT(text.find("text=\"C\""), text.find("text=\"A\""));
  EXPECT_EQ(store.MoveChannel(kUrlA, u"Nowhere"), 0);
  EXPECT_EQ(store.MoveChannel(u"http://127.0.0.1/none", u"News"), 0);
}

// An outline with xmlUrl is a channel and one without it is a category, whatever they are called.
// The list holds two top-level channels, News and Self, and a category Cat with one channel, so
// that names of channels can be passed where a category is expected.
TEST_F(ChannelList, CategoryOperationsNeverTouchChannels) {
  WriteList("<outline type=\"rss\" text=\"News\" uniqueID=\"100\" xmlUrl=\"http://127.0.0.1/a.xml\"/>"
            "<outline type=\"rss\" text=\"Self\" uniqueID=\"101\" xmlUrl=\"http://127.0.0.1/b.xml\"/>"
            "<outline type=\"rss\" text=\"Cat\" uniqueID=\"102\">"
            "<outline type=\"rss\" text=\"Inner\" uniqueID=\"103\" xmlUrl=\"http://127.0.0.1/top.xml\"/></outline>",
            " nextID=\"104\"");
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  // "News" is a channel: the add makes a category of that name instead of nesting in the channel.
  EXPECT_EQ(store.AddChannel(u"News", u"X", u"http://127.0.0.1/x.xml"), 104);
  TiXmlElement* body = store.GetDocument()->RootElement()->FirstChildElement("body");
  // This pointer is read again after the rename further down, so the calls in between have to edit
  // this document and not replace it.
  TiXmlElement* channel = body->FirstChildElement("outline");
  EXPECT_EQ(channel->FirstChildElement(), nullptr);
  // A new category is appended to the body, so it is the last child, behind the channel of the
  // same name.
  TiXmlElement* category = body->LastChild()->ToElement();
  EXPECT_STREQ(category->Attribute("text"), "News");
  EXPECT_EQ(category->Attribute("xmlUrl"), nullptr);
  EXPECT_STREQ(category->FirstChildElement()->Attribute("text"), "X");

  EXPECT_EQ(store.RenameOutline(u"Inner", u"Renamed"), COPMLXML::kRenameNoSuchCategory);  // a channel inside a category
  EXPECT_EQ(store.RenameOutline(u"Self", u"Renamed"), COPMLXML::kRenameNoSuchCategory);  // a top-level channel
  EXPECT_EQ(store.DeleteOutline(u"Self", OnDeleted), 0);
  EXPECT_EQ(store.DeleteOutline(u"Inner", OnDeleted), 0);
  EXPECT_EQ(store.HasChannel(u"http://127.0.0.1/b.xml"), 1);
  // Self names a channel, so it does not count as a target and the move finds no category.
  EXPECT_EQ(store.MoveChannel(u"http://127.0.0.1/b.xml", u"Self"), 0);  // into itself
  EXPECT_EQ(store.MoveChannel(u"http://127.0.0.1/top.xml", u"Self"), 0);  // into a channel
  EXPECT_EQ(store.RenameOutline(u"Cat", u""), 0);
  // The channel News comes first in the body, so a search by title alone would stop at the wrong
  // outline.
  EXPECT_EQ(store.RenameOutline(u"News", u"Headlines"), 1);  // the category, not the channel
  EXPECT_STREQ(channel->Attribute("text"), "News");
  EXPECT_EQ(store.DeleteOutline(u"Cat", OnDeleted), 1);
  // The callback gets the number of the channel inside, 103, and not the category's own 102.
  EXPECT_EQ(g_deleted, std::vector<int>{103});
  EXPECT_EQ(store.HasChannel(u"http://127.0.0.1/top.xml"), 0);
}

// The next number comes from nextID if that is a whole positive number in range, otherwise from
// the highest uniqueID plus one, with 100 as the lowest start. It is then raised past numbers held
// by an outline, a channel folder or a template file.
TEST_F(ChannelList, ChannelNumbersAreNeverZeroOrInUse) {
  // Some rows traced: "abc" with outlines 100 and 205 gives 206. A valid "7" is taken as it is,
  // although it is below 100. For 150 with Ch150/ and Ch151.tpl on disk, both numbers are skipped
  // and 152 is used; an outline numbered 150 blocks it just as a folder does.
  struct {
    const char* bodyAttributes;
    const char* outlines;
    const char* onDisk;
    int expected;
  } cases[] = {
      {"", "", "", 100},
      {"", "<outline text=\"C\" uniqueID=\"100\"><outline text=\"A\" uniqueID=\"101\" xmlUrl=\"u\"/></outline>", "",
       102},
      {" nextID=\"abc\"", "<outline text=\"A\" uniqueID=\"100\" xmlUrl=\"u\"/><outline text=\"B\" uniqueID=\"205\" xmlUrl=\"v\"/>",
       "", 206},
      {" nextID=\"abc\"", "", "", 100},
      {" nextID=\"0\"", "", "", 100},
      {" nextID=\"-5\"", "", "", 100},
      {" nextID=\"\"", "", "", 100},
      {" nextID=\"12abc\"", "", "", 100},
      {" nextID=\"99999999999999\"", "", "", 100},
      {" nextID=\"7\"", "", "", 7},
      {" nextID=\"150\"", "", "Ch150/", 151},
      {" nextID=\"150\"", "", "Ch150/ Ch151.tpl", 152},
      {" nextID=\"150\"", "<outline text=\"A\" uniqueID=\"150\" xmlUrl=\"u\"/>", "Ch151.tpl", 152},
  };
  int index = 0;
  for (const auto& c : cases) {
    // A folder per row, since files left by one row would block numbers in the next. The fixture's
    // WriteList writes to the shared folder and so cannot be used here.
    PhoneFolder data;
    std::filesystem::create_directories(data.File("ChannelData"));
    std::string disk = c.onDisk;
    size_t start = 0;
    // Splits the entries at spaces: "Ch150/ Ch151.tpl" gives "Ch150/" from position 0 and
    // "Ch151.tpl" from position 7. A trailing slash asks for a folder, anything else for a file.
    // An empty string skips the loop.
    while (start < disk.size()) {
      size_t end = disk.find(' ', start);
      std::string entry = disk.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!entry.empty() && entry.back() == '/')
        std::filesystem::create_directories(data.File("ChannelData/" + entry));
      else if (!entry.empty())
        WriteBytes(data.File("ChannelData/" + entry), "template");
      // Without another space the start jumps to the end of the text, which stops the loop.
      start = end == std::string::npos ? disk.size() : end + 1;
    }
    WriteBytes(data.File("ChannelData/Channels.opml"), std::string("<opml version=\"1.0\"><head/><body") +
                                                          c.bodyAttributes + ">" + c.outlines + "</body></opml>");
    COPMLXML store(nullptr, nullptr, 1);
    CString listPath = data.Phone("ChannelData/Channels.opml");
    store.SetPath(listPath, 0);
    ASSERT_EQ(store.LoadAndWalk(listPath), 1) << index;
    EXPECT_EQ(store.AddChannel(u"New", u"Title", u"http://127.0.0.1/new.xml"), c.expected) << "case " << index;
    // The saved nextID must be one past the number given, not one past the old nextID: the row
    // that starts at 150 and gets 152 must store 153.
    std::string next = "nextID=\"" + std::to_string(c.expected + 1) + "\"";
    EXPECT_NE(ReadBytes(data.File("ChannelData/Channels.opml")).find(next), std::string::npos) << "case " << index;
    ++index;
  }
}

TEST_F(ChannelList, WalkReportsOutlinesForTheScreens) {
  // The list mixes cases the walk must tell apart: a title with "|" and ":" in it, an outline
  // without attributes, a folder named by title only, padded text, an attribute name in capitals
  // and an element that is no outline.
  WriteList("<outline text=\"News\" type=\"rss\">"
            "<outline text=\"A | B: C\" type=\"rss\" xmlUrl=\"http://127.0.0.1/a.xml\"/>"
            "<outline/>"
            "</outline>"
            "<outline text=\"Mixed\" type=\"link\" url=\"http://127.0.0.1/\"/>"
            "<outline title=\"Folder\" type=\"folder\"><outline text=\"Hidden\" type=\"rss\"/></outline>"
            "<outline text=\"  Padded  \" TYPE=\"RSS\"/>"
            "<notoutline text=\"x\"/>");
  Report report;
  COPMLXML store(Report::Callback, &report, 1);
  Open(store);
  // Outlines without "xmlUrl" are folders and stay whatever their type.
  std::vector<std::string> expected = {"|text|News",          "|type|rss",   "||",          "News|text|A | B: C",
                                       "News|type|rss",       "News|xmlUrl|http://127.0.0.1/a.xml", "News||",
                                       "|text|Mixed",         "|type|link",  "|url|http://127.0.0.1/", "||",
                                       "|title|Folder",       "|type|folder", "||",
                                       "Folder|text|Hidden",  "Folder|type|rss", "Folder||",
                                       "|text|Padded", "|TYPE|RSS", "||"};
  EXPECT_EQ(report.calls, expected);

  // Without the rss-only switch everything is reported, and "title" names the category.
  Report all;
  // The same file again with the switch off; both entries checked belong to outlines whose own
  // type or parent's type is not rss.
  COPMLXML reader(Report::Callback, &all, 0);
  ASSERT_EQ(reader.LoadAndWalk(path), 1);
  EXPECT_NE(std::find(all.calls.begin(), all.calls.end(), "Folder|text|Hidden"), all.calls.end());
  EXPECT_NE(std::find(all.calls.begin(), all.calls.end(), "|url|http://127.0.0.1/"), all.calls.end());
}

// Under rss-only a feed of another type reports nothing, nor does anything inside it, so none of its attributes
// reaches the next outline; feeds typed rss or atom in any case are kept.
TEST_F(ChannelList, RssOnlyDropsFeedsOfOtherTypesWhole) {
  // In the first row the type comes after text and xmlUrl, so the decision has to be made before
  // anything is reported, or the text "L" would slip out. Row two needs the type compared without
  // case and padding. In row four the inner outlines have no type of their own and still go with
  // their parent. In the last row Dir has no xmlUrl, so it is a folder and stays.
  struct {
    const char* outlines;
    std::vector<std::string> expected;
  } cases[] = {
      {"<outline text=\"L\" xmlUrl=\"http://127.0.0.1/l\" type=\"link\"/><outline text=\"B\" xmlUrl=\"u\"/>",
       {"|text|B", "|xmlUrl|u", "||"}},
      {"<outline xmlUrl=\"http://127.0.0.1/l\" text=\"L\" TYPE=\" Link \"/><outline text=\"B\"/>", {"|text|B", "||"}},
      {"<outline text=\"A\" xmlUrl=\"a\" type=\"ATOM\"/><outline text=\"R\" xmlUrl=\"r\" type=\"Rss\"/>",
       {"|text|A", "|xmlUrl|a", "|type|ATOM", "||", "|text|R", "|xmlUrl|r", "|type|Rss", "||"}},
      {"<outline text=\"F\" type=\"link\" xmlUrl=\"f\"><outline text=\"In\" xmlUrl=\"i\">"
       "<outline text=\"Deep\"/></outline></outline><outline text=\"N\"/>",
       {"|text|N", "||"}},
      {"<outline text=\"Dir\" type=\"link\"><outline text=\"In\" xmlUrl=\"i\" type=\"rss\"/></outline>",
       {"|text|Dir", "|type|link", "||", "Dir|text|In", "Dir|xmlUrl|i", "Dir|type|rss", "Dir||"}},
  };
  for (const auto& c : cases) {
    WriteList(c.outlines);
    Report report;
    COPMLXML store(Report::Callback, &report, 1);
    Open(store);
    EXPECT_EQ(report.calls, c.expected) << c.outlines;
  }
}

// Each fixture holds one category with a channel, in text that its encoding must carry, some of it
// outside that character set.
TEST_F(ChannelList, OpmlInEveryEncodingReadsWhole) {
  struct {
    const char* file;
    const char* category;
    const char* title;
  } cases[] = {
      {"xml/opml-windows-1251.opml", "Новости", "Лента «Вести» №1 😀 é"},
      {"xml/opml-iso-8859-1.opml", "Catégorie", "Café Ünïcödé €5"},
      {"xml/opml-utf-8-bom.opml", "日本語", "絵文字 😀 Ελληνικά"},
      {"xml/opml-utf-8.opml", "Ελληνικά", "Ärger ½ 😀"},
      {"xml/opml-utf-16.opml", "Кириллица", "😀 ok"},
  };
  for (const auto& c : cases) {
    Report report;
    COPMLXML reader(Report::Callback, &report, 1);
    // Loaded without SetPath, so that a fixture which fails to load would not be moved aside.
    ASSERT_EQ(reader.LoadAndWalk(PhoneFolder::PhonePath(FixturePath(c.file))), 1) << c.file;
    std::string title = std::string(c.category) + "|text|" + c.title;
    EXPECT_NE(std::find(report.calls.begin(), report.calls.end(), title), report.calls.end())
        << c.file << ": " << (report.calls.size() > 4 ? report.calls[4] : "");
    // The first call of the walk is the category's text, so a wrong decoding shows up in the very
    // first entry.
    EXPECT_EQ(report.calls[0], std::string("|text|") + c.category) << c.file;
  }
}

TEST_F(ChannelList, ConvertedListIsSavedAsUtf8) {
  WriteBytes(file, ReadBytes(FixturePath("xml/opml-windows-1251.opml")));
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  ASSERT_NE(store.GetDocument()->RootElement(), nullptr);
  // The new title is Cyrillic as well, so the saved file mixes text decoded from the old encoding
  // with text that arrived from the caller.
  EXPECT_EQ(store.AddChannel(u"Новости", u"Ещё один", u"http://127.0.0.1/more.xml"), 101);
  std::string saved = ReadBytes(file);
  // The declaration has to change together with the bytes. If it still named windows-1251, the
  // next load would decode UTF-8 as that and garble the titles.
  EXPECT_NE(saved.find("encoding=\"UTF-8\""), std::string::npos);
  EXPECT_NE(saved.find("Ещё один"), std::string::npos);
  EXPECT_NE(saved.find("Лента «Вести» №1 😀 é"), std::string::npos);

  WriteBytes(file, ReadBytes(FixturePath("xml/opml-utf-8-bom.opml")));
  // Loading into the same store replaces its document, so the byte-order mark checked below
  // belongs to this second file and not to the first.
  Open(store);
  EXPECT_EQ(store.AddCategory(u"More"), COPMLXML::kCategoryAdded);
  EXPECT_EQ(ReadBytes(file).compare(0, 3, "\xEF\xBB\xBF"), 0);  // the mark stays
}

TEST_F(ChannelList, DamagedListIsSetAsideNeverOverwritten) {
  // Cut off in the middle of an attribute, as an interrupted write would leave it.
  const std::string damaged = "<?xml version=\"1.0\"?><opml><body><outline text=\"Mine\" xmlUrl=";
  WriteBytes(file, damaged);
  {
    WCHAR appFolder[MAX_PATH] = {};
    GetAppFolder(appFolder);
    std::string log = Narrow(CString(appFolder)) + "/Tarvel_RunLog.txt";
    std::replace(log.begin(), log.end(), '\\', '/');
    // The log may already hold text from earlier runs. Remembering its size lets the check below
    // look only at what this load appended.
    size_t logged = ReadBytes(log).size();
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(path, 0);
    // Logging is on just for the load, which is the step whose message is wanted.
    SetRunLogEnabled(1);
    EXPECT_EQ(store.LoadAndWalk(path), 0);
    SetRunLogEnabled(0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReadBytes(folder.File("ChannelData/Channels-damaged.opml")), damaged);
    // Removing five characters takes ".opml" off the path, so the search text ends in "Channels"
    // and matches the start of the new name "Channels-damaged.opml".
    EXPECT_NE(ReadBytes(log).substr(logged).find("set aside as " + Narrow(path).substr(0, Narrow(path).size() - 5)),
              std::string::npos);
    store.CreateDefault();
    // The damaged file has moved, so the original name is free and the save can create a new list
    // there with the first number again.
    EXPECT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);  // a change after the start
  }
  EXPECT_EQ(ReadBytes(folder.File("ChannelData/Channels-damaged.opml")), damaged);
  COPMLXML again(nullptr, nullptr, 1);
  Open(again);
  EXPECT_EQ(again.HasChannel(kUrlA), 1);

  // Well-formed but no channel list: set aside as well, under the next free name.
  WriteBytes(file, "<html><body><p>not a list</p></body></html>");
  // Here the load fails on content and not on syntax. The store drops the list it held and starts
  // with an empty one, because Open falls through to CreateDefault.
  Open(again);
  EXPECT_EQ(ReadBytes(folder.File("ChannelData/Channels-damaged-2.opml")),
            "<html><body><p>not a list</p></body></html>");

  // Files read for import are only read.
  WriteBytes(folder.File("import.opml"), damaged);
  COPMLXML importer(nullptr, nullptr, 1);
  // No SetPath before this load, so the file is not the store's list and stays where it is even
  // though it is damaged.
  EXPECT_EQ(importer.LoadAndWalk(folder.Phone("import.opml")), 0);
  EXPECT_EQ(ReadBytes(folder.File("import.opml")), damaged);
}

TEST_F(ChannelList, DamagedListThatCannotBeSetAsideIsNotSavedOver) {
  const std::string damaged = "garbage";
  WriteBytes(file, damaged);
  WriteBytes(folder.File("ChannelData/Channels-damaged.opml"), "older");
  // Takes the plain name and the numbers 2 to 100, a hundred names in all, so the search for a
  // free one comes up empty.
  for (int i = 2; i <= 100; ++i) WriteBytes(folder.File("ChannelData/Channels-damaged-" + std::to_string(i) + ".opml"), "older");
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  // With the damaged file still in place, a save would destroy it. The add therefore reports 0,
  // and the channel is taken out of memory too.
  EXPECT_EQ(store.AddChannel(u"News", u"A", kUrlA), 0);
  EXPECT_EQ(store.HasChannel(kUrlA), 0);
  EXPECT_EQ(ReadBytes(file), damaged);
}

// A file that cannot be read may be perfectly good, so it is neither set aside nor overwritten.
// The store has to refuse saves until a later load succeeds.
TEST_F(ChannelList, ListThatCannotBeReadIsLeftInPlaceAndNotSavedOver) {
  struct Case {
    const char* what;
    bool descriptorLimit;  // else the list's name is taken by a folder, which cannot be read as a file
  } cases[] = {{"no descriptor left", true}, {"read error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second row would otherwise start with the files of the first, including the channel that
    // was added at its end.
    std::filesystem::remove_all(folder.File("ChannelData"));
    std::filesystem::create_directories(folder.File("ChannelData"));
    WriteList("<outline text=\"A\" type=\"rss\" xmlUrl=\"http://127.0.0.1/a.xml\" uniqueID=\"100\" />",
              " nextID=\"101\"");
    const std::string good = ReadBytes(file);
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(path, 0);
    int loaded = 0;
    {
      rlimit old{};
      getrlimit(RLIMIT_NOFILE, &old);
      if (c.descriptorLimit) {
        // Only the soft limit drops to 0, so every new open fails. The hard limit is kept, because
        // an unprivileged process could not raise it again afterwards.
        rlimit none = {0, old.rlim_max};
        setrlimit(RLIMIT_NOFILE, &none);
      } else {
        // The good list is parked under another name and a folder takes its place, so the path
        // exists but cannot be read as a file.
        std::filesystem::rename(file, file + ".aside");
        std::filesystem::create_directory(file);
      }
      // Only stored here and checked after the restore, so that no assertion runs while the
      // process is out of descriptors.
      loaded = store.LoadAndWalk(path);
      if (c.descriptorLimit) {
        setrlimit(RLIMIT_NOFILE, &old);
      } else {
        std::filesystem::remove(file);
        std::filesystem::rename(file + ".aside", file);
      }
    }
    EXPECT_EQ(loaded, 0);
    // The main screen's way after a failed load: the empty list; a change must not be saved over the list.
    store.CreateDefault();
    EXPECT_EQ(store.AddChannel(u"News", u"B", kUrlB), 0);
    EXPECT_EQ(ReadBytes(file), good);
    EXPECT_FALSE(std::filesystem::exists(folder.File("ChannelData/Channels-damaged.opml")));
    // Once it reads again, all is as before.
    ASSERT_EQ(store.LoadAndWalk(path), 1);
    EXPECT_EQ(store.HasChannel(u"http://127.0.0.1/a.xml"), 1);
    EXPECT_EQ(store.AddChannel(u"News", u"B", kUrlB), 101);
  }
}

// Two programs change one list while a third reads it: every read is a whole list, nothing is set aside, and
// every value read is one its writer reported saved.
TEST_F(ChannelList, TwoWriterProcessesAndAReader) {
  {
    COPMLXML store(nullptr, nullptr, 1);
    Open(store);
    // Forty channels, 0 to 39. Number 7 is the one the writers change, and number 39, the last,
    // lets the reader confirm that it received the list to its end.
    for (int i = 0; i < 40; ++i) {
      CString title, url;
      title.Format(u"Channel %d", i);
      url.Format(u"http://127.0.0.1/%d.xml", i);
      ASSERT_GT(store.AddChannel(u"News", title, url), 0);
    }
  }
  // The running time can be raised from outside: "10" gives 10000 ms, and without the variable it
  // is 3000 ms.
  const char* seconds = std::getenv("TARVEL_WRITERS_SECONDS");
  auto length = std::chrono::milliseconds(seconds ? std::atoi(seconds) * 1000 : 3000);
  // Worked out before the forks, so both writers and the reader stop at the same moment.
  auto end = std::chrono::steady_clock::now() + length;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      // Each writer notes a number once its save is reported done, and only then.
      std::ofstream saved(folder.File("saved" + std::to_string(w)));
      CString name;
      // Each writer has an attribute of its own, w0 or w1, so one does not replace the other's
      // value and the reader can tell them apart.
      name.Format(u"w%d", w);
      int failures = 0;
      for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
        // A new store each time round, so each change starts from the list as it is on disk, with
        // what the other writer has saved.
        COPMLXML store(nullptr, nullptr, 1);
        store.SetPath(path, 0);
        // The child must leave with _exit: returning would carry on with the test run in a second
        // process. Code 2 means a failed load, 3 at least one failed save, 0 neither.
        if (!store.LoadAndWalk(path)) _exit(2);
        CString count;
        count.Format(u"%d", i);
        if (store.SetChannelAttribute(u"http://127.0.0.1/7.xml", name, count))
          saved << i << std::endl;
        else
          ++failures;
      }
      _exit(failures ? 3 : 0);
    }
  }
  std::set<std::string> seen[2];
  int reads = 0;
  while (std::chrono::steady_clock::now() < end) {
    COPMLXML reader(nullptr, nullptr, 1);
    reader.SetPath(path, 0);
    // A single torn or missing list ends the test, since the reader has to get a whole one while
    // two processes are replacing it.
    ASSERT_EQ(reader.LoadAndWalk(path), 1) << "read " << reads;
    ASSERT_EQ(reader.HasChannel(u"http://127.0.0.1/39.xml"), 1);
    for (int w = 0; w < 2; ++w) {
      CString value;
      reader.GetChannelAttribute(u"http://127.0.0.1/7.xml", w ? u"w1" : u"w0", value);
      // The value is empty until the writer's first save has gone through, which is not an error.
      if (!value.IsEmpty()) seen[w].insert(Narrow(value));
    }
    ++reads;
  }
  // Both writers must have ended before their notes are read. A value can be visible in the list a
  // moment before its writer has noted it.
  for (pid_t writer : writers) {
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("ChannelData/Channels-damaged.opml")));
  EXPECT_TRUE(SaveLeftovers(folder.File("ChannelData")).empty());
  for (int w = 0; w < 2; ++w) {
    std::set<std::string> saved;
    std::ifstream in(folder.File("saved" + std::to_string(w)));
    for (std::string line; std::getline(in, line);) saved.insert(line);
    // A lower bound on the work done, so that the comparison below cannot pass with next to
    // nothing saved.
    EXPECT_GT(saved.size(), 10u);
    // Checks one direction only: what was read must have been noted. Many noted values are never
    // seen, because the reader does not catch every save.
    for (const std::string& value : seen[w]) EXPECT_TRUE(saved.count(value)) << "writer " << w << " value " << value;
  }
  EXPECT_GT(reads, 10);
}

TEST_F(ChannelList, FailedSaveLeavesMemoryAndDiskAsTheyWere) {
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  ASSERT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  ASSERT_EQ(store.AddChannel(u"Old", u"B", kUrlB), 101);
  ASSERT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"5"), 1);
  const std::string disk = ReadBytes(file);
  const std::string memory = DocumentText(store);
  // The disk is full: every save fails.
  auto full = std::make_unique<ScopedFileSizeLimit>(16);

  EXPECT_EQ(store.AddChannel(u"News", u"C", u"http://127.0.0.1/c.xml"), 0);
  EXPECT_EQ(store.AddCategory(u"Fresh"), COPMLXML::kCategoryFailed);
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"6"), 0);
  // Setting the value already there succeeds even now. It is also proof that the failed 6 just
  // before was undone: were 6 still in memory, this call would have to save and would fail.
  EXPECT_EQ(store.SetChannelAttribute(kUrlA, u"itemCount", u"5"), 1);  // no change, nothing to save
  EXPECT_EQ(store.MoveChannel(kUrlA, u"Old"), 0);
  EXPECT_EQ(store.RenameOutline(u"News", u"Renamed"), COPMLXML::kRenameFailed);
  EXPECT_EQ(store.DeleteOutline(u"Old", OnDeleted), 0);
  EXPECT_TRUE(g_deleted.empty());  // the channel files stay while the list names them
  EXPECT_EQ(store.DeleteChannel(kUrlB), 0);
  EXPECT_EQ(DocumentText(store), memory);
  EXPECT_EQ(ReadBytes(file), disk);
  EXPECT_EQ(store.HasChannel(kUrlB), 1);

  // The cause of the failed saves can still be read here, after several lookups.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  full.reset();
  EXPECT_TRUE(SaveLeftovers(folder.File("ChannelData")).empty());
  // Gets 102, the number right after B's 101: the adds that failed on the full disk gave their
  // numbers back.
  EXPECT_EQ(store.AddChannel(u"News", u"C", u"http://127.0.0.1/c.xml"), 102);
  EXPECT_EQ(store.DeleteOutline(u"Old", OnDeleted), 1);
  EXPECT_EQ(g_deleted, std::vector<int>{101});
}

// A save must replace the list in one step, so that a process killed at any point leaves either
// the old or the new list. Eight rounds with different delays move the kill to different points of
// a save.
TEST_F(ChannelList, SaveKilledAtAnyMomentLeavesAListThatLoads) {
  {
    COPMLXML store(nullptr, nullptr, 1);
    Open(store);
    for (int i = 0; i < 40; ++i) {
      CString title, url;
      title.Format(u"Channel %d", i);
      url.Format(u"http://127.0.0.1/%d.xml", i);
      ASSERT_GT(store.AddChannel(u"News", title, url), 0);
    }
  }
  int changed = 0;
  for (int round = 0; round < 8; ++round) {
    // Two writers, as two programs would be. The second starts once the first has saved (so it loads the list
    // with that change), and the kill moment counts from the second's first save.
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
      // The pipe carries a single byte that says the first save is done, so that the parent waits
      // for an event and not for a guessed time.
      int saved[2];
      ASSERT_EQ(pipe(saved), 0);
      children[w] = fork();
      ASSERT_GE(children[w], 0);
      if (children[w] == 0) {
        close(saved[0]);
        COPMLXML store(nullptr, nullptr, 1);
        store.SetPath(path, 0);
        if (!store.LoadAndWalk(path)) _exit(3);
        // Has no end of its own. The child runs until it is killed, which the parent checks from
        // the way it ended.
        for (int i = 1;; ++i) {
          CString count;
          count.Format(u"%d", i);
          int done = store.SetChannelAttribute(u"http://127.0.0.1/7.xml", w ? u"newItemCount" : u"itemCount", count);
          // Only the first successful save is announced. The descriptor is then set to -1, which
          // keeps later rounds from writing to it or closing it again.
          if (done && saved[1] >= 0) {
            char byte = 1;
            if (write(saved[1], &byte, 1) != 1) _exit(4);
            close(saved[1]);
            saved[1] = -1;
          }
        }
      }
      // The parent must close its copy of the write end. Otherwise a child that died before saving
      // would leave the read below waiting forever, as the end of the pipe would never be seen.
      close(saved[1]);
      char byte = 0;
      ssize_t got;
      // An interrupted read is repeated. Afterwards 1 means the byte came, and 0 means the child
      // ended without a save.
      while ((got = read(saved[0], &byte, 1)) < 0 && errno == EINTR) {
      }
      close(saved[0]);
      ASSERT_EQ(got, 1) << "writer " << w << " saved nothing";
    }
    // From 20 ms in round 0 to 69 ms in round 7.
    usleep(static_cast<useconds_t>(20000 + round * 7000));
    // Both are killed before either is waited for, so the second does not go on saving alone in
    // the meantime.
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      // A child that left through one of its _exit codes had a problem of its own, and the round
      // would say nothing about a kill.
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    }
    COPMLXML reader(nullptr, nullptr, 1);
    reader.SetPath(path, 0);
    ASSERT_EQ(reader.LoadAndWalk(path), 1) << "round " << round;
    EXPECT_EQ(reader.HasChannel(u"http://127.0.0.1/39.xml"), 1);
    CString count;
    reader.GetChannelAttribute(u"http://127.0.0.1/7.xml", u"itemCount", count);
    // Writer 0 sets itemCount. Counting the rounds in which it is there makes sure that its saves
    // really reached the file.
    if (!count.IsEmpty()) ++changed;
  }
  EXPECT_GT(changed, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.File("ChannelData/Channels-damaged.opml")));
  // The temporaries of killed saves go with the next save.
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  // This add is needed before the check: killed processes cannot remove their temporaries, so
  // another save has to do it.
  EXPECT_GT(store.AddChannel(u"News", u"After", u"http://127.0.0.1/after.xml"), 0);
  EXPECT_TRUE(SaveLeftovers(folder.File("ChannelData")).empty());
}

// One store object used by two threads at once, one adding and one changing, looking up and
// reloading. No add may be lost, neither in memory nor through a reload that comes between a
// change and its save.
TEST_F(ChannelList, OneListSharedByTwoThreads) {
  Report report;
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  std::thread adder([&] {
    for (int i = 0; i < 60; ++i) {
      CString title, url;
      title.Format(u"Channel %d", i);
      url.Format(u"http://127.0.0.1/%d.xml", i);
      EXPECT_GT(store.AddChannel(i % 2 ? u"Odd" : u"Even", title, url), 0);
    }
  });
  std::thread other([&] {
    for (int i = 0; i < 60; ++i) {
      CString url;
      // Uses i / 2, so the addresses advance at half the adder's pace. A channel may not be there
      // yet, which is why the results are not checked.
      url.Format(u"http://127.0.0.1/%d.xml", i / 2);
      store.SetChannelAttribute(url, u"newItemCount", u"1");
      store.HasChannel(url);
      // Reloads at 0, 10, 20, 30, 40 and 50. The first may come before a list exists, and then the
      // empty one is set up.
      if (i % 10 == 0) {
        if (!store.LoadAndWalk(path)) store.CreateDefault();
      }
    }
  });
  adder.join();
  other.join();
  // Read from disk with a new store after both threads have ended, so that what was saved is
  // tested and not what the shared store remembers.
  COPMLXML reader(nullptr, nullptr, 1);
  ASSERT_EQ(reader.LoadAndWalk(path), 1);
  for (int i = 0; i < 60; ++i) {
    CString url;
    url.Format(u"http://127.0.0.1/%d.xml", i);
    EXPECT_EQ(reader.HasChannel(url), 1) << i;
  }
}

TEST_F(ChannelList, ForeignDocumentsAndNoDocument) {
  // No path and no document: lookups and edits return 0 instead of reaching into a missing
  // document. A null delete callback is accepted here as well, since nothing is deleted.
  COPMLXML empty(nullptr, nullptr, 1);
  EXPECT_EQ(empty.HasChannel(kUrlA), 0);
  EXPECT_EQ(empty.SetChannelAttribute(kUrlA, u"a", u"b"), 0);
  EXPECT_EQ(empty.MoveChannel(kUrlA, u"x"), 0);
  EXPECT_EQ(empty.DeleteOutline(u"x", nullptr), 0);
  CString value;
  EXPECT_EQ(empty.GetChannelAttribute(kUrlA, u"a", value), 0);
  EXPECT_EQ(empty.CreateDefault(), 1);
  EXPECT_EQ(DocumentText(empty).find("<title>Channels</title>") != std::string::npos, true);

  // An import file without body: the walk reads it, editing starts from the empty list.
  WriteBytes(folder.File("foreign.opml"), "<opml><head/></opml>");
  COPMLXML foreign(nullptr, nullptr, 1);
  ASSERT_EQ(foreign.LoadAndWalk(folder.Phone("foreign.opml")), 1);
  EXPECT_EQ(foreign.HasChannel(kUrlA), 0);
  {
    ScopedFileSizeLimit full(16);
    EXPECT_EQ(foreign.AddChannel(u"News", u"A", kUrlA), 0);  // a failed save gives the foreign document back
  }
  // The exact text TinyXML prints for the file as loaded. The add had to build a list with a body
  // first, so undoing just the new channel would not be enough.
  EXPECT_EQ(DocumentText(foreign), "<opml>\n    <head />\n</opml>\n");
  // Editing starts from the empty list, so numbering begins at 100. The save goes to the import
  // file, because a load without SetPath still leaves its path for saving.
  EXPECT_EQ(foreign.AddChannel(u"News", u"A", kUrlA), 100);
  EXPECT_NE(ReadBytes(folder.File("foreign.opml")).find("xmlUrl"), std::string::npos);

  // A load that fails on a path too long to hold leaves no path: the list loaded before is not saved over.
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  ASSERT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  const std::string disk = ReadBytes(file);
  // Grows by two characters a turn until it is at least MAX_PATH long, which leaves no room for
  // the terminating null in a buffer of MAX_PATH characters.
  CString longPath = folder.Phone();
  while (longPath.GetLength() < MAX_PATH) longPath += u"\\x";
  EXPECT_EQ(store.LoadAndWalk(longPath), 0);
  EXPECT_EQ(store.AddChannel(u"News", u"B", kUrlB), 0);
  EXPECT_EQ(ReadBytes(file), disk);
}

}  // namespace

namespace {

// The counterpart of Report for the outline callback, which receives all enclosing folders and not
// just the nearest one.
struct Outlines {
  std::vector<std::string> calls;
  // Joins the folders from the outside in, each with a slash after it: Tech and News around
  // channel A give "Tech/News/|text|A". Without folders the text begins with "|".
  static void Callback(void* context, const std::vector<CString>& folders, const CString& name,
                       const CString& value) {
    std::string chain;
    for (const CString& folder : folders) chain += Narrow(folder) + "/";
    static_cast<Outlines*>(context)->calls.push_back(chain + "|" + Narrow(name) + "|" + Narrow(value));
  }
};

}  // namespace

// The walk names every folder around an outline, so same-named folders in different places stay apart; the
// category callback hears what it always did.
TEST_F(ChannelList, WalkGivesEachOutlineItsFolders) {
  WriteList("<outline text=\"Tech\"><outline text=\"News\"><outline text=\"A\" xmlUrl=\"a\"/></outline></outline>"
            "<outline title=\"World\" text=\"W\"><outline text=\"News\" title=\"Latest\">"
            "<outline text=\"B\" xmlUrl=\"b\"/></outline></outline>"
            "<outline text=\"Top\" xmlUrl=\"t\"/>"
            "<outline text=\"L\" type=\"link\" xmlUrl=\"l\"><outline text=\"In\" xmlUrl=\"i\"/></outline>");
  Outlines outlines;
  Report report;
  COPMLXML store(Report::Callback, &report, 1);
  // Has to be set before Open, because the walk that calls it runs during the load.
  store.SetOutlineCallback(Outlines::Callback, &outlines);
  Open(store);
  // When an outline has both title and text, the one that stands later in the file names the
  // folder: title World then text W gives "W/", and text News then title Latest gives "Latest/".
  // The link feed and the channel inside it are missing altogether.
  std::vector<std::string> expected = {
      "|text|Tech", "||",
      "Tech/|text|News", "Tech/||",
      "Tech/News/|text|A", "Tech/News/|xmlUrl|a", "Tech/News/||",
      "|title|World", "|text|W", "||",
      "W/|text|News", "W/|title|Latest", "W/||",
      "W/Latest/|text|B", "W/Latest/|xmlUrl|b", "W/Latest/||",
      "|text|Top", "|xmlUrl|t", "||"};
  EXPECT_EQ(outlines.calls, expected);
  // The same walk as seen by the older callback: it gets the innermost folder alone, so A is under
  // "News" where the other list says "Tech/News/".
  std::vector<std::string> categories = {
      "|text|Tech", "||", "Tech|text|News", "Tech||", "News|text|A", "News|xmlUrl|a", "News||",
      "|title|World", "|text|W", "||", "W|text|News", "W|title|Latest", "W||",
      "Latest|text|B", "Latest|xmlUrl|b", "Latest||", "|text|Top", "|xmlUrl|t", "||"};
  EXPECT_EQ(report.calls, categories);
}

// An address the list holds is refused wherever it sits, also one added in the same run; each refusal says why,
// and the list and its file stay as they were.
TEST_F(ChannelList, AddingRefusesAKnownAddressAndTellsWhy) {
  WriteList("<outline text=\"Deep\"><outline text=\"Sub\"><outline text=\"D\" uniqueID=\"100\" "
            "xmlUrl=\"http://127.0.0.1/deep.xml\"/></outline></outline>",
            " nextID=\"101\"");
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  // Starts with a value the add must not return, so None afterwards shows that a successful call
  // writes the reason too.
  AddRefusal why = AddRefusal::SaveFailed;
  ASSERT_EQ(store.AddChannel(u"News", u"A", kUrlA, &why), 101);
  EXPECT_EQ(why, AddRefusal::None);
  std::string disk = ReadBytes(file);
  // The third address has spaces around it and still counts as known, so it is trimmed before the
  // comparison. The fourth sits two folders deep. Neither another category nor another title makes
  // a known address acceptable.
  struct {
    const WCHAR* category;
    const WCHAR* title;
    const WCHAR* address;
    AddRefusal expected;
  } cases[] = {
      {u"News", u"Other title", kUrlA, AddRefusal::KnownAddress},
      {u"Elsewhere", u"A", kUrlA, AddRefusal::KnownAddress},
      {nullptr, u"A", u"  http://127.0.0.1/a.xml ", AddRefusal::KnownAddress},
      {u"News", u"X", u"http://127.0.0.1/deep.xml", AddRefusal::KnownAddress},
  };
  for (const auto& c : cases) {
    // Set back for each row, so that a reason left over from the previous one cannot pass for a
    // new one.
    why = AddRefusal::None;
    EXPECT_EQ(store.AddChannel(c.category, c.title, c.address, &why), 0) << Narrow(CString(c.address));
    EXPECT_EQ(why, c.expected) << Narrow(CString(c.address));
  }
  EXPECT_EQ(ReadBytes(file), disk);
  EXPECT_EQ(store.AddChannel(u"News", u"a", kUrlB, &why), 0);
  EXPECT_EQ(why, AddRefusal::TitleTaken);
  // The four refusals for a known address used no number, but the one for the title used 102, so
  // this channel gets 103.
  EXPECT_EQ(store.AddChannel(u"News", u"B", kUrlB), 103);  // callers reading only the number
  {
    ScopedFileSizeLimit full(16);
    EXPECT_EQ(store.AddChannel(u"News", u"C", u"http://127.0.0.1/c.xml", &why), 0);
    EXPECT_EQ(why, AddRefusal::SaveFailed);
  }
  // The failed add left no trace: the address is new again.
  EXPECT_EQ(store.AddChannel(u"News", u"C", u"http://127.0.0.1/c.xml", &why), 104);
  EXPECT_EQ(why, AddRefusal::None);
}

TEST_F(ChannelList, RenameTellsWhatHappenedAndRefusesATakenName) {
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  ASSERT_EQ(store.AddChannel(u"News", u"A", kUrlA), 100);
  ASSERT_EQ(store.AddCategory(u"Sport"), COPMLXML::kCategoryAdded);
  // The rows run in order on one store and build on each other: Sport becomes SPORT in the sixth,
  // and the seventh renames it from there. The new name is compared without case against other
  // categories, while the old one must match exactly.
  struct Case {
    const char16_t* from;
    const char16_t* to;
    int result;
    const char* category;  // a category that must be there afterwards
  } cases[] = {
      {u"Sport", u"NEWS", COPMLXML::kRenameNameTaken, "Sport"},
      {u"Sport", u"News", COPMLXML::kRenameNameTaken, "Sport"},
      {u"Missing", u"Other", COPMLXML::kRenameNoSuchCategory, "Sport"},
      {u"sport", u"Other", COPMLXML::kRenameNoSuchCategory, "Sport"},  // the old name matches exactly
      {u"Sport", u"", COPMLXML::kRenameFailed, "Sport"},
      {u"Sport", u"SPORT", COPMLXML::kRenamed, "SPORT"},  // its own name in another case
      {u"SPORT", u"Games", COPMLXML::kRenamed, "Games"},
  };
  for (const Case& c : cases) {
    // Read again for each row, because a successful rename changes the file that the next refusal
    // is compared with.
    std::string disk = ReadBytes(file);
    EXPECT_EQ(store.RenameOutline(c.from, c.to), c.result) << Narrow(c.from) << " -> " << Narrow(c.to);
    if (c.result != COPMLXML::kRenamed) EXPECT_EQ(ReadBytes(file), disk);
    std::string wanted = std::string("text=\"") + c.category + "\"";
    EXPECT_NE(ReadBytes(file).find(wanted), std::string::npos) << wanted;
  }
  EXPECT_NE(ReadBytes(file).find("text=\"News\""), std::string::npos);
}

namespace {

// The batch add does what the same adds one by one do: the same numbers, refusals and file.
TEST_F(ChannelList, BatchAddMatchesTheAddsOneByOne) {
  struct Case {
    const char* what;
    const char* bodyAttributes;
    const char* outlines;
    const char* onDisk;  // channel folders and template files left on disk
    std::vector<COPMLXML::NewChannel> batch;
  } cases[] = {
      {"new categories, a title taken in any case, an address twice, one held three deep", " nextID=\"150\"",
       "<outline text=\"News\" uniqueID=\"1\"><outline text=\"Held\" uniqueID=\"2\" xmlUrl=\"http://127.0.0.1/h\"/>"
       "</outline><outline text=\"Deep\"><outline text=\"Sub\"><outline text=\"D\" uniqueID=\"3\" "
       "xmlUrl=\"http://127.0.0.1/deep\"/></outline></outline>",
       "Ch151/ Ch153.tpl",
       {{u"news", u"A", u"http://127.0.0.1/a"},
        {u"News", u"held", u"http://127.0.0.1/other"},
        {u"Sport", u"A", u"http://127.0.0.1/b"},
        {u"Sport", u"C", u" http://127.0.0.1/a "},
        {u"", u"Top", u"http://127.0.0.1/top"},
        {u"Tech", u"X", u"http://127.0.0.1/deep"},
        {u"Sport", u"a", u"http://127.0.0.1/c"},
        {u"Sport", u"E", u"http://127.0.0.1/e"}}},
      {"numbers after the highest when nextID is no number", " nextID=\"x\"",
       "<outline text=\"A\" uniqueID=\"205\" xmlUrl=\"http://127.0.0.1/205\"/>", "",
       {{u"N", u"One", u"http://127.0.0.1/1"}, {u"N", u"Two", u"http://127.0.0.1/2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lists[2];
    std::vector<int> numbers[2];
    std::vector<AddRefusal> refusals[2];
    // Way 0 adds one by one and way 1 in a batch, each from the same files in a folder of its own.
    // Results are gathered by index and compared once both are done.
    for (int way = 0; way < 2; ++way) {
      PhoneFolder data;
      std::filesystem::create_directories(data.File("ChannelData"));
      std::istringstream disk(c.onDisk);
      for (std::string entry; disk >> entry;) {
        if (entry.back() == '/') std::filesystem::create_directories(data.File("ChannelData/" + entry));
        else WriteBytes(data.File("ChannelData/" + entry), "template");
      }
      WriteBytes(data.File("ChannelData/Channels.opml"), std::string("<opml version=\"1.0\"><head/><body") +
                                                            c.bodyAttributes + ">" + c.outlines + "</body></opml>");
      COPMLXML store(nullptr, nullptr, 1);
      CString listPath = data.Phone("ChannelData/Channels.opml");
      store.SetPath(listPath, 0);
      ASSERT_EQ(store.LoadAndWalk(listPath), 1);
      if (way == 0) {
        for (const auto& channel : c.batch) {
          // None stands for an accepted channel in both ways, so the two lists of reasons can be
          // compared entry by entry.
          AddRefusal why = AddRefusal::None;
          numbers[0].push_back(store.AddChannel(channel.category, channel.title, channel.address, &why));
          refusals[0].push_back(why);
        }
      } else {
        int added = store.AddChannels(c.batch, &numbers[1], &refusals[1]);
        int nonzero = 0;
        // A refused entry has number 0, so the entries that are not 0 must add up to the count
        // returned.
        for (int number : numbers[1]) nonzero += number != 0;
        EXPECT_EQ(added, nonzero);
      }
      // Read inside the loop, while the folder of this way still exists.
      lists[way] = ReadBytes(data.File("ChannelData/Channels.opml"));
    }
    EXPECT_EQ(numbers[1], numbers[0]);
    EXPECT_EQ(refusals[1], refusals[0]);
    EXPECT_EQ(lists[1], lists[0]);
  }
}

// A batch whose save fails leaves nothing: not in memory, not on disk, and each channel it held is SaveFailed.
TEST_F(ChannelList, FailedBatchSaveTakesTheWholeBatchBack) {
  WriteList("<outline text=\"News\" uniqueID=\"1\"><outline text=\"Held\" uniqueID=\"2\" "
            "xmlUrl=\"http://127.0.0.1/h\"/></outline>",
            " nextID=\"100\"");
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  std::string before = ReadBytes(file);
  // Three different fates: one for an existing category, one whose address the list already holds,
  // and one that needs a new category.
  std::vector<COPMLXML::NewChannel> batch = {{u"News", u"A", u"http://127.0.0.1/a"},
                                             {u"News", u"B", u"http://127.0.0.1/h"},
                                             {u"Sport", u"C", u"http://127.0.0.1/c"}};
  std::vector<int> numbers;
  std::vector<AddRefusal> refusals;
  {
    ScopedFileSizeLimit full(16);
    EXPECT_EQ(store.AddChannels(batch, &numbers, &refusals), 0);
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 0, 0}));
  // The second entry keeps its own reason. It was refused before the save, so the failure of the
  // save does not apply to it.
  EXPECT_EQ(refusals, (std::vector<AddRefusal>{AddRefusal::SaveFailed, AddRefusal::KnownAddress, AddRefusal::SaveFailed}));
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_FALSE(store.HoldsChannelAddress(u"http://127.0.0.1/a"));
  CString value;
  // The answer Added, and not Existed, proves that Sport is gone. This call takes number 100,
  // which the failed batch had given back.
  EXPECT_EQ(store.AddCategory(u"Sport"), COPMLXML::kCategoryAdded);  // the batch's new category went too
  // The numbers the failed batch took are free again.
  EXPECT_EQ(store.AddChannels(batch, &numbers, &refusals), 2);
  // After the category's 100 the numbers go on with 101 and 102. The refused entry between them
  // uses none.
  EXPECT_EQ(numbers, (std::vector<int>{101, 0, 102}));
}

// Lookups by address reach a channel at any depth (an imported list may nest deeper than categories).
TEST_F(ChannelList, LookupsByAddressReachAnyDepth) {
  // The channel lies three folders deep, and its number and address are the only ones in the list.
  WriteList("<outline text=\"A\"><outline text=\"B\"><outline text=\"C\"><outline text=\"Deep\" uniqueID=\"7\" "
            "xmlUrl=\"http://127.0.0.1/deep\"/></outline></outline></outline>");
  COPMLXML store(nullptr, nullptr, 1);
  Open(store);
  EXPECT_TRUE(store.HoldsChannelAddress(u"http://127.0.0.1/deep"));
  // Changes the title through the address, so the channel can be recognised by its new text after
  // the move.
  EXPECT_EQ(store.SetChannelAttribute(u"http://127.0.0.1/deep", u"text", u"Renamed"), 1);
  CString value;
  EXPECT_EQ(store.GetChannelAttribute(u"http://127.0.0.1/deep", u"text", value), 1);
  EXPECT_EQ(Narrow(value), "Renamed");
  EXPECT_EQ(store.MoveChannel(u"http://127.0.0.1/deep", u"A"), 1);
  // Read again: the channel's parent is now A.
  std::string parentOfRenamed;
  // The lambda captures nothing, so it can be passed as a plain function. It returns its finding
  // through the context: the category reported with the text "Renamed".
  COPMLXML reread(
      [](void* context, const CString& category, const CString& name, const CString& value) {
        if (name == u"text" && value == u"Renamed") *static_cast<std::string*>(context) = Narrow(category);
      },
      &parentOfRenamed, 0);
  ASSERT_EQ(reread.LoadAndWalk(path), 1);
  EXPECT_EQ(parentOfRenamed, "A");
  EXPECT_EQ(store.DeleteChannel(u"http://127.0.0.1/deep"), 1);
  // The search is case-sensitive and the title "Deep" was replaced earlier, so only the address
  // could still contain this word.
  EXPECT_EQ(ReadBytes(file).find("deep"), std::string::npos);
}

}  // namespace
