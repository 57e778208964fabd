/*
 * Runs the OPML import page over a table of small files and checks the rows it shows, the channels
 * it stores and the message it gives. A step queued on the screen driver taps the menu rows and
 * sends the page its timer messages by hand, while the wizard's loop runs. Browsing and adding use
 * separate pages but one store, so the browsing pass has to come first. Two further tests import a
 * copy of an exported list and try files that cannot be read.
 */
#include <map>

#include "OpmlDisplayDlg.h"
#include "PageTestSupport.h"

namespace {

// What the page shows and stores for one file.
struct OpmlCase {
  // Printed when a check fails, and also searched by the test: the word "known" in it makes the
  // test store a channel beforehand.
  const char* what;
  std::string file;
  std::vector<std::string> rows;    // "folder path: row, row" per folder visited, top level first
  std::vector<std::string> stored;  // "category|title|address" after add entire
  std::string summary;              // the one message after add entire, "" when none
};

// Names no encoding; the export case brings its own head because it is written in ISO-8859-1.
const char kHead[] = "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>";
const char kTail[] = "</body></opml>";

// The body goes in as it is, so an & in an address has to be written as &amp;amp; by the caller.
std::string Opml(const std::string& body) { return kHead + body + kTail; }

std::string Feed(const std::string& name, const std::string& path, const std::string& extra = "type=\"rss\"") {
  return "<outline text=\"" + name + "\" " + extra + " xmlUrl=\"http://127.0.0.1/" + path + "\"/>";
}

const std::vector<OpmlCase>& Cases() {
  // A folder without rows still has its line, ending in a colon and a space. In "one feed twice"
  // the address is first met at the top level, so folder F is listed as "F: " and the channel is
  // stored once, under Others.
  static const std::vector<OpmlCase> cases = {
      {"top level goes to Others", Opml(Feed("A", "a") + Feed("B", "b")), {": A, B"},
       {"Others|A|http://127.0.0.1/a", "Others|B|http://127.0.0.1/b"}, ""},
      {"two folders deep: the outer one is the category",
       Opml("<outline text=\"Tech\"><outline text=\"Deep\">" + Feed("T", "t") + "</outline></outline>"),
       {": Tech", "Tech: Deep", "Tech/Deep: T"}, {"Tech|T|http://127.0.0.1/t"}, ""},
      {"a known address is not offered and counted", Opml(Feed("Known", "known") + Feed("New", "new")), {": New"},
       {"Others|Held|http://127.0.0.1/known", "Others|New|http://127.0.0.1/new"},
       "1 channels added, 1 skipped:\n1 already subscribed"},
      {"text and title: the later one names it",
       Opml("<outline title=\"First\" text=\"Text\" type=\"rss\" xmlUrl=\"http://127.0.0.1/1\"/>"
            "<outline text=\"Text\" title=\"Title\" type=\"rss\" xmlUrl=\"http://127.0.0.1/2\"/>"),
       {": Text, Title"}, {"Others|Text|http://127.0.0.1/1", "Others|Title|http://127.0.0.1/2"}, ""},
      {"no name: named by its address",
       Opml("<outline text=\"F\"><outline type=\"rss\" xmlUrl=\"http://127.0.0.1/x\"/>"
            "<outline type=\"rss\" xmlUrl=\"http://127.0.0.1/y\"/></outline>"),
       {": F", "F: http://127.0.0.1/x, http://127.0.0.1/y"},
       {"F|http://127.0.0.1/x|http://127.0.0.1/x", "F|http://127.0.0.1/y|http://127.0.0.1/y"}, ""},
      {"same-named folders stay apart",
       Opml("<outline text=\"Tech\"><outline text=\"News\">" + Feed("T1", "t1") +
            "</outline></outline><outline text=\"World\"><outline text=\"News\">" + Feed("W1", "w1") +
            "</outline></outline>"),
       {": Tech, World", "Tech: News", "Tech/News: T1", "World: News", "World/News: W1"},
       {"Tech|T1|http://127.0.0.1/t1", "World|W1|http://127.0.0.1/w1"}, ""},
      {"a folder inside one of its name",
       Opml("<outline text=\"Tech\"><outline text=\"Tech\">" + Feed("F", "f") + "</outline></outline>"),
       {": Tech", "Tech: Tech", "Tech/Tech: F"}, {"Tech|F|http://127.0.0.1/f"}, ""},
      {"a typed folder keeps its feeds",
       Opml("<outline text=\"Links\" type=\"link\">" + Feed("L", "l") + "</outline>"
            "<outline text=\"Box\" type=\"folder\">" + Feed("B", "b") + "</outline>"),
       {": Links, Box", "Links: L", "Box: B"}, {"Links|L|http://127.0.0.1/l", "Box|B|http://127.0.0.1/b"}, ""},
      {"xmlUrl before a bad type drops the feed and what it holds",
       Opml("<outline xmlUrl=\"http://127.0.0.1/bad\" text=\"Bad\" type=\"link\">" + Feed("Under", "under") +
            "</outline>" + "<outline text=\"Next\"/>" + Feed("Good", "good")),
       {": Next, Good", "Next: "}, {"Others|Good|http://127.0.0.1/good"}, ""},
      {"atom feeds are kept", Opml(Feed("At", "atom", "type=\"Atom\"")), {": At"},
       {"Others|At|http://127.0.0.1/atom"}, ""},
      {"a desktop reader's export",
       std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml version=\"1.1\"><head><title>Export</title>"
                   "</head><body><outline title=\"Caf\xe9s\" text=\"Caf\xe9s\">"
                   "<outline text=\"Cr\xe8me\" title=\"Cr\xe8me\" type=\"rss\" version=\"RSS\" language=\"fr\" "
                   "description=\"d\" htmlUrl=\"http://127.0.0.1/\" xmlUrl=\"http://127.0.0.1/f?a=1&amp;b=2\"/>"
                   "</outline></body></opml>"),
       {": Cafés", "Cafés: Crème"}, {"Cafés|Crème|http://127.0.0.1/f?a=1&b=2"}, ""},
      {"one feed twice: once", Opml(Feed("Twice", "2") + "<outline text=\"F\">" + Feed("Again", "2") + "</outline>"),
       {": Twice, F", "F: "}, {"Others|Twice|http://127.0.0.1/2"}, ""},
      {"the sync service's folder is no category",
       Opml("<outline text=\"Google Reader\">" + Feed("G", "g") + "</outline>"), {": Google Reader", "Google Reader: G"},
       {"Others|G|http://127.0.0.1/g"}, ""},
      {"not http: listed, skipped and counted",
       Opml(Feed("Web", "web") + "<outline text=\"Ftp\" type=\"rss\" xmlUrl=\"ftp://127.0.0.1/f\"/>"),
       {": Web, Ftp"}, {"Others|Web|http://127.0.0.1/web"}, "1 channels added, 1 skipped:\n1 not an http or https address"},
  };
  return cases;
}

class OpmlTable : public PageTest {
protected:
  // The page on a file, inside the stand-in wizard, on a small screen; steps run in one call.
  void WithPage(const std::string& path, const std::function<void(COpmlDisplayDlg&, WizardStandIn&)>& body) {
    // Comes before the wizard, which takes its size from the screen metrics when it is
    // constructed.
    ScreenDriver driver(240, 320, 96);
    CWinApp app(u"ImportTest");
    WizardStandIn wizard;
    CList<CString> marked;
    COpmlDisplayDlg page(AppTestFolder::Phone(path), marked, nullptr);
    page.SetStore(&store);
    // A failed assertion leaves only this function, not the test that called it; the body is then
    // not run.
    ASSERT_TRUE(page.Create(IDD_OPML_DISPLAY, wizard.Wnd()));
    page.MoveWindow(0, 0, 240, 280);
    // Only queued here: the body runs once Loop pumps messages. Capturing by reference is fine
    // because Loop returns before the locals go.
    driver.Add(ScreenDriver::Call([&] { body(page, wizard); }));
    Loop(wizard.hwnd);
    // The page's window goes while its parent, the wizard, still exists.
    page.DestroyWindow();
  }
  static bool Choose(CImportPage& page, const std::string& text) {
    // The first row with this text wins. The function returns straight after the callback, which
    // may have changed the list being walked.
    for (CTouchMenuItem* item : page.Menu()->currentList->items)
      if (Utf8Of(CString(item->rowText.GetText())) == text) {
        page.Menu()->SelectById(item->commandId, false);
        page.Menu()->InvokeCallback(page.m_hWnd);
        return true;
      }
    return false;
  }
  // Each folder's rows, reached by tapping folder rows and "Back folder".
  static void Visit(COpmlDisplayDlg& page, const std::string& path, std::vector<std::string>& out) {
    // Lines come out parent first: Tech holding Deep holding T gives ": Tech", "Tech: Deep",
    // "Tech/Deep: T".
    std::string line = path + ":";
    // Texts and folder flags are copied before any tap, because opening a folder changes the
    // current list.
    std::vector<std::pair<std::string, bool>> rows;
    for (CTouchMenuItem* item : page.Menu()->currentList->items) {
      // The back row stands for no entry, so its id must not be used as an index into m_entries
      // below.
      if (item->commandId == kImportBackFolderRow) continue;
      std::string text = Utf8Of(CString(item->rowText.GetText()));
      rows.push_back({text, page.m_entries[item->commandId - kImportFirstEntryRow].folder});
      // The row is already in the vector here, so size 1 means the first row and gets a space;
      // later ones get a comma.
      line += (rows.size() > 1 ? ", " : " ") + text;
    }
    out.push_back(line.back() == ':' ? line + " " : line);
    for (const auto& row : rows) {
      if (!row.second) continue;
      Choose(page, row.first);
      // The folder's rows are there only after timer 2. Going back needs no such message.
      page.SendMessage(WM_TIMER, 2);
      Visit(page, path.empty() ? row.first : path + "/" + row.first, out);
      // Returns to this level so that the next folder in rows can be found by its text.
      Choose(page, "Back folder");
    }
  }
};

TEST_F(OpmlTable, RowsCategoriesAndAddEntire) {
  for (const OpmlCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // One fixture serves the whole table, so the store and the noted messages are reset for each
    // case.
    store.CreateDefault();
    boxes.clear();
    if (std::string(c.what).find("known") != std::string::npos)
      ASSERT_GT(store.AddChannel(u"Others", u"Held", u"http://127.0.0.1/known"), 0);
    // Each case overwrites the same file.
    std::string path = Write("case.opml", c.file);
    WithPage(path, [&](COpmlDisplayDlg& page, WizardStandIn&) {
      ASSERT_TRUE(Choose(page, "Choose specific channels from OPML"));
      // Timer 1 carries out the choice just made; sending it directly lets the rows be read in the
      // same step.
      page.SendMessage(WM_TIMER, 1);
      std::vector<std::string> rows;
      Visit(page, "", rows);
      EXPECT_EQ(rows, c.rows);
    });
    // A new page on the same file. Had this pass come first, the addresses would be known and no
    // longer offered for browsing.
    WithPage(path, [&](COpmlDisplayDlg& page, WizardStandIn& wizard) {
      ASSERT_TRUE(Choose(page, "Add entire OPML channels"));
      page.SendMessage(WM_TIMER, 1);
      // Compares order as well: the added message comes before the close. Both must have been
      // sent, not posted, to be noted by now.
      EXPECT_EQ(wizard.messages, (std::vector<UINT>{WM_WIZARD_CHANNEL_ADDED, WM_CLOSE}));
    });
    // Stored reads the list file again from disk, so this checks what was saved and not the store
    // in memory.
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(boxes.empty() ? std::string() : Utf8Of(boxes.front()), c.summary);
    // The line above looks at the first message only; this one rules out a second.
    EXPECT_LE(boxes.size(), 1u);
  }
}

// A copy of a channel list imported into an empty one gives the same channels.
TEST_F(OpmlTable, AnExportedListComesBackWhole) {
  ASSERT_GT(store.AddChannel(u"Tech", u"One", u"http://127.0.0.1/1"), 0);
  ASSERT_GT(store.AddChannel(u"Tech", u"Two", u"http://127.0.0.1/2"), 0);
  ASSERT_GT(store.AddChannel(u"Others", u"Three", u"http://127.0.0.1/3"), 0);
  // Stored writes lines for outlines with an address only, so this category is in the copied file
  // but not in the comparison.
  ASSERT_GT(store.AddCategory(u"Empty"), 0);
  // Has to be read before the list file is removed.
  std::vector<std::string> before = Stored();
  std::string copy = folder.Root() + "/export.opml";
  std::filesystem::copy_file(AppTestFolder::Linux(list), copy);
  std::filesystem::remove(AppTestFolder::Linux(list));
  // Starts from an empty list; with the old channels still held, their addresses would be skipped
  // as known.
  store.CreateDefault();
  WithPage(copy, [&](COpmlDisplayDlg& page, WizardStandIn&) {
    ASSERT_TRUE(Choose(page, "Add entire OPML channels"));
    page.SendMessage(WM_TIMER, 1);
  });
  EXPECT_EQ(Stored(), before);
  // A skipped channel would bring up a summary, so no message means that none was skipped.
  EXPECT_TRUE(boxes.empty());
}

// A missing or unreadable file: one error naming it, back to the first page, nothing said to be added.
TEST_F(OpmlTable, AFileThatCannotBeReadIsNamedAndTheWizardGoesBack) {
  struct {
    // Serves as the file's name too, which the error message must contain.
    const char* what;
    bool create;
    const char* text;
  } files[] = {{"missing", false, ""}, {"not xml", true, "<opml><body><outline text=\"x\""}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    boxes.clear();
    std::string path = folder.Root() + "/" + f.what + ".opml";
    if (f.create) Write(std::string(f.what) + ".opml", f.text);
    WithPage(path, [&](COpmlDisplayDlg& page, WizardStandIn& wizard) {
      // Both ways in are tried on the same page, so it has to recover from the first failure.
      for (bool entire : {false, true}) {
        ASSERT_TRUE(Choose(page, entire ? "Add entire OPML channels" : "Choose specific channels from OPML"));
        page.SendMessage(WM_TIMER, 1);
        MSG posted;
        // The back message is posted, so it waits in the queue. Taking it out keeps the second
        // round from finding the first round's message.
        ASSERT_TRUE(PeekMessage(&posted, wizard.hwnd, WM_WIZARD_BACK_OPML, WM_WIZARD_BACK_OPML, PM_REMOVE));
        // Puts the page back at its start menu, which timer 2 shows again, so that the other
        // choice can be tapped.
        page.m_bStartMenu = TRUE;
        page.m_bAddEntire = FALSE;
        page.SendMessage(WM_TIMER, 2);
      }
      EXPECT_TRUE(wizard.messages.empty());
    });
    // One error for each of the two ways in.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(Utf8Of(boxes[0]).find(std::string(f.what) + ".opml"), std::string::npos) << Utf8Of(boxes[0]);
    EXPECT_TRUE(Stored().empty());
  }
}

}  // namespace
