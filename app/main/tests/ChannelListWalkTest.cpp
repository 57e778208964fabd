/*
 * Loads channel lists through LoadChannelList without starting the program, and checks the rows,
 * categories, labels and feed addresses it fills in. Load binds a fresh Loaded to a new store: the
 * store calls back with attributes, OnAttribute hands them to the walk together with the filter
 * and targets, and the walk fills the control and lists. A test can then change the queue or store
 * and load again into the same targets. The last test checks file deletion by channel id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "COPMLXML.h"
#include "ChannelFiles.h"
#include "ChannelListWalk.h"
#include "ScreenDriver.h"
#include "TouchEdition.h"

namespace {

// Each part sets up one case: names out of order and in mixed case, a link outline to be dropped,
// a category with a translated name, label lists with News beside Newsy, and an address outside
// any category.
const char kChannels[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
    "<outline text=\"Sport\">"
    "<outline text=\"zeta\" xmlUrl=\"http://127.0.0.1/zeta\" uniqueID=\"3\" itemCount=\"5\" newItemCount=\"2\""
    " lastUpdateTime=\"2026-01-01 08:00:00\"/>"
    "<outline text=\"Alpha\" xmlUrl=\"http://127.0.0.1/alpha\" uniqueID=\"1\"/></outline>"
    "<outline text=\"News\">"
    "<outline text=\"Page\" type=\"link\" xmlUrl=\"http://127.0.0.1/page\" uniqueID=\"9\"/>"
    "<outline text=\"beta\" type=\"rss\" xmlUrl=\"http://127.0.0.1/beta\" uniqueID=\"2\"/></outline>"
    "<outline text=\"Andere\">"
    "<outline text=\"Delta\" xmlUrl=\"http://127.0.0.1/delta\" uniqueID=\"7\"/></outline>"
    "<outline text=\"Google Reader\">"
    "<outline text=\"GR one\" xmlUrl=\"http://127.0.0.1/gr1\" uniqueID=\"4\" label=\"News;Sport\"/>"
    "<outline text=\"GR two\" xmlUrl=\"http://127.0.0.1/gr2\" uniqueID=\"5\" label=\"Newsy\"/>"
    "<outline text=\"GR three\" xmlUrl=\"http://127.0.0.1/gr3\" uniqueID=\"6\"/></outline>"
    "<outline text=\"Top\" xmlUrl=\"http://127.0.0.1/top\" uniqueID=\"8\"/>"
    "</body></opml>";

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The targets point into this object and the store holds its address, so it must stay where it was
// made; Load keeps it on the heap.
struct Loaded {
  CTouchChannelCtrl ctrl;
  CList<CString> categories, labels, readerFeeds, queue;
  std::set<CString> feedUrls;
  CChannelListWalk walk;
  CString filter;
  ChannelListTargets targets;

  static void OnAttribute(void* context, const CString& parent, const CString& name, const CString& value) {
    auto* self = static_cast<Loaded*>(context);
    self->walk.OnAttribute(self->filter, self->targets, parent, name, value);
  }
  // Prints name(id,category,items/new), with ,q added for a row whose state is not zero, as in
  // zeta(3,Sport,5/2,q).
  std::string Rows() {
    std::string out;
    for (int i = 0; i < ctrl.count; ++i) {
      TouchChannelItem* row = ctrl.Row(i);
      out += Narrow(row->name) + "(" + std::to_string(row->channel) + "," + Narrow(row->category) + "," +
             std::to_string(row->itemCount) + "/" + std::to_string(row->newItemCount) + (row->state ? ",q" : "") +
             ")";
      if (i + 1 < ctrl.count) out += " ";
    }
    return out;
  }
};

std::string Join(const CList<CString>& list) {
  std::string out;
  for (POSITION p = list.GetHeadPosition(); p;) out += Narrow(list.GetNext(p)) + ";";
  return out;
}

class ChannelListLoad : public ::testing::Test {
protected:
  void SetUp() override {
    // A static, because a window class is registered once per process while SetUp runs for each
    // test.
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = u"WalkOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    owner = CreateWindowEx(0, u"WalkOwner", u"", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    // A translation table that names "Others" "Andere".
    std::string root = folder.Root() + "/program";
    // The file opens with a UTF-16 byte order mark. The escape ends before O, which is no hex
    // digit, so it yields exactly FEFF.
    std::u16string line = u"\xFEFFOthers=Andere\r\n";
    WriteText(root + "/Localization/Test/Default.txt",
              std::string(reinterpret_cast<const char*>(line.data()), line.size() * 2));
    AppTestFolder::SetSettingString(u"Root", AppTestFolder::Phone(root));
    AppTestFolder::SetSettingString(u"Language", u"Test");
  }
  void TearDown() override { DestroyWindow(owner); }

  std::unique_ptr<Loaded> Load(const CString& filter, COPMLXML** storeOut = nullptr) {
    auto loaded = std::make_unique<Loaded>();
    loaded->ctrl.Create(0, owner, 0, 0, 240, 300, nullptr);
    loaded->filter = filter;
    loaded->targets.channelCtrl = &loaded->ctrl;
    loaded->targets.categories = &loaded->categories;
    loaded->targets.labels = &loaded->labels;
    loaded->targets.feedUrls = &loaded->feedUrls;
    Loaded* raw = loaded.get();
    // Looks in the queue when called, so an address added after a load counts in the next one.
    loaded->targets.isQueued = [raw](const CString& url) { return raw->queue.Find(url) != nullptr; };
    // Replaces the store of the previous Load. Its callback context is the raw pointer, so the
    // returned object must outlive any later walk of this store.
    store.reset(new COPMLXML(Loaded::OnAttribute, raw, 1));
    store->SetPath(FindChannelListFile(), 0);
    LoadChannelList(store.get(), &loaded->walk, loaded->targets, &loaded->readerFeeds);
    if (storeOut) *storeOut = store.get();
    return loaded;
  }

  ScreenDriver driver{240, 320, 96};
  AppTestFolder folder;
  HWND owner = nullptr;
  std::unique_ptr<COPMLXML> store;
};

TEST_F(ChannelListLoad, FiltersOrderAndLists) {
  WriteText(folder.Data("Channels.opml"), kChannels);
  // N/A and an empty filter let every row through. Others finds Andere through the translation
  // table. A label filter matches a whole label, so News finds GR one but not GR two with Newsy,
  // and GR three, which has no label, appears under both labels tried.
  struct {
    const char16_t* filter;
    const char* rows;
  } cases[] = {
      {u"N/A",
       "Alpha(1,Sport,-1/-1) beta(2,News,-1/-1) Delta(7,Andere,-1/-1) GR one(4,Google Reader,-1/-1) "
       "GR three(6,Google Reader,-1/-1) GR two(5,Google Reader,-1/-1) zeta(3,Sport,5/2)"},
      {u"", "Alpha(1,Sport,-1/-1) beta(2,News,-1/-1) Delta(7,Andere,-1/-1) GR one(4,Google Reader,-1/-1) "
            "GR three(6,Google Reader,-1/-1) GR two(5,Google Reader,-1/-1) zeta(3,Sport,5/2)"},
      {u"Sport", "Alpha(1,Sport,-1/-1) zeta(3,Sport,5/2)"},
      {u"Others", "Delta(7,Andere,-1/-1)"},
      {u"Andere", "Delta(7,Andere,-1/-1)"},
      {u"Google Reader - News", "GR one(4,Google Reader,-1/-1) GR three(6,Google Reader,-1/-1)"},
      {u"Google Reader - Newsy", "GR three(6,Google Reader,-1/-1) GR two(5,Google Reader,-1/-1)"},
      {u"Google Reader", "GR one(4,Google Reader,-1/-1) GR three(6,Google Reader,-1/-1) GR two(5,Google Reader,-1/-1)"},
      {u"Nothing", ""},
  };
  for (const auto& c : cases) {
    auto loaded = Load(c.filter);
    EXPECT_EQ(loaded->Rows(), c.rows) << Narrow(c.filter);
    // Built from the whole file whatever the filter. Labels follow Google Reader in the order
    // first met: News and Sport from GR one, then Newsy from GR two; Top is listed though it is a
    // channel outline.
    EXPECT_EQ(Join(loaded->categories),
              "Sport;News;Andere;Google Reader;Google Reader - News;Google Reader - Sport;Google Reader - Newsy;Top;")
        << Narrow(c.filter);
    EXPECT_EQ(Join(loaded->labels), "News;Sport;Newsy;");
    // Every channel's address in a category, whatever the filter; not the dropped link, not the top-level one.
    EXPECT_EQ(loaded->feedUrls.size(), 7u) << Narrow(c.filter);
    EXPECT_EQ(loaded->feedUrls.count(u"http://127.0.0.1/page"), 0u);
  }
}

TEST_F(ChannelListLoad, QueuedRowsKeepTheirMarkAcrossAReload) {
  WriteText(folder.Data("Channels.opml"), kChannels);
  auto loaded = Load(u"Sport");
  loaded->queue.AddTail(u"http://127.0.0.1/zeta");
  // Loads into the same control: two rows, not four, so the reload replaces the old ones.
  LoadChannelList(store.get(), &loaded->walk, loaded->targets, &loaded->readerFeeds);
  EXPECT_EQ(loaded->Rows(), "Alpha(1,Sport,-1/-1) zeta(3,Sport,5/2,q)");
}

TEST_F(ChannelListLoad, AddressSetIsRebuiltAfterADelete) {
  WriteText(folder.Data("Channels.opml"), kChannels);
  auto loaded = Load(u"N/A");
  ASSERT_EQ(loaded->feedUrls.count(u"http://127.0.0.1/alpha"), 1u);
  store->DeleteChannel(u"http://127.0.0.1/alpha");
  LoadChannelList(store.get(), &loaded->walk, loaded->targets, &loaded->readerFeeds);
  EXPECT_EQ(loaded->feedUrls.count(u"http://127.0.0.1/alpha"), 0u);
  // Seven addresses less one gives six; a load that just added to the set would leave seven.
  EXPECT_EQ(loaded->feedUrls.size(), 6u);
  EXPECT_EQ(loaded->Rows().find("Alpha"), std::string::npos);
}

// A link outline before a channel: nothing of it reaches the channel's row.
TEST_F(ChannelListLoad, LinkOutlineBeforeAChannelLeavesNoTrace) {
  WriteText(folder.Data("Channels.opml"),
            "<opml><body><outline text=\"News\">"
            "<outline text=\"Link\" xmlUrl=\"http://127.0.0.1/l\" uniqueID=\"5\" itemCount=\"9\" type=\"link\"/>"
            "<outline text=\"Feed\" xmlUrl=\"http://127.0.0.1/f\"/>"
            "</outline></body></opml>");
  auto loaded = Load(u"N/A");
  EXPECT_EQ(loaded->Rows(), "");  // the feed has no uniqueID of its own
  // A channel without an id has no row, but its address is still collected; the link's address is
  // not.
  EXPECT_EQ(loaded->feedUrls.size(), 1u);
}

TEST_F(ChannelListLoad, MissingOrBrokenListGivesAnEmptyListAndSavesNothing) {
  struct {
    const char* text;  // null: no file
  } cases[] = {{nullptr}, {""}, {"<opml><body><outline text=\"x\""}};
  for (const auto& c : cases) {
    // The cases share one folder, so a file left by the case before must go first.
    std::filesystem::remove(folder.Data("Channels.opml"));
    if (c.text) WriteText(folder.Data("Channels.opml"), c.text);
    auto loaded = Load(u"N/A");
    EXPECT_EQ(loaded->ctrl.count, 0);
    EXPECT_TRUE(loaded->categories.IsEmpty());
    // A failed load still has to leave a document behind.
    EXPECT_NE(store->GetDocument(), nullptr);
    // Nothing written: no list appears, a broken one is left as it was or set aside.
    bool exists = std::filesystem::exists(folder.Data("Channels.opml"));
    if (!c.text) EXPECT_FALSE(exists);
    if (c.text && exists) EXPECT_EQ(ReadText(folder.Data("Channels.opml")), c.text);
  }
}

TEST_F(ChannelListLoad, DeleteChannelFilesRemovesTheChannelOnly) {
  // The names for 12 are padded to three digits, Ch012. Channel 13 is the neighbour that must
  // survive.
  for (const char* name : {"Ch012/Ch012.bin", "Ch012/Ch012~.xml", "Ch012/Ch012_1.htm", "Ch012/Ch012.ico",
                           "Ch012.tpl", "Ch013/Ch013.bin", "Ch013.tpl"})
    WriteText(folder.Data(name), "x");
  DeleteChannelFiles(12);
  // Its four files all carry the channel's name, so the folder ends up empty and goes too; the
  // .tpl file lies beside it.
  EXPECT_FALSE(std::filesystem::exists(folder.Data("Ch012")));
  EXPECT_FALSE(std::filesystem::exists(folder.Data("Ch012.tpl")));
  EXPECT_TRUE(std::filesystem::exists(folder.Data("Ch013/Ch013.bin")));
  EXPECT_TRUE(std::filesystem::exists(folder.Data("Ch013.tpl")));
  // A file of another name keeps the folder.
  WriteText(folder.Data("Ch014/Ch014.bin"), "x");
  WriteText(folder.Data("Ch014/notes.txt"), "x");
  DeleteChannelFiles(14);
  EXPECT_FALSE(std::filesystem::exists(folder.Data("Ch014/Ch014.bin")));
  EXPECT_TRUE(std::filesystem::exists(folder.Data("Ch014/notes.txt")));
}

}  // namespace
