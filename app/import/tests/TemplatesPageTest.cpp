/*
 * Runs the site template page on template files written by each test and checks its rows, the
 * stored channels, the script files and the messages to the wizard. WithPage builds the page, lets
 * it read the folder and then runs the test's steps; Add uses it to tick channels and press OK.
 * The ticks live in the fixture and not in the page, so a test that opens several pages empties
 * them in between. The last two tests cover additions that are refused, which must leave no new
 * channel or script file behind.
 */
#include <filesystem>

#include "ChannelTemplates.h"
#include "PageTestSupport.h"
#include "ScopedFileSizeLimit.h"
#include "TemplatesDisplayDlg.h"

namespace {

class TemplatesPage : public PageTest {
protected:
  // Write does not create directories, so the folder has to exist before the first template is
  // written.
  TemplatesPage() { std::filesystem::create_directories(folder.Root() + "/Templates"); }
  void Template(const std::string& name, const std::string& text) { Write("Templates/" + name, text); }

  // The page on the test's Templates folder inside the stand-in wizard; body runs once the folder is read.
  void WithPage(const std::function<void(CTemplatesDisplayDlg&, WizardStandIn&)>& body, const PageScreen& screen = {
                    240, 320, 96, true}) {
    // Set before the page is created, so that it is built for the wanted edition.
    g_bTouchEdition = screen.touch;
    ScreenDriver driver(screen.width, screen.height, screen.dpi);
    CWinApp app(u"ImportTest");
    WizardStandIn wizard;
    // The list of ticks belongs to the fixture and outlives the page.
    CTemplatesDisplayDlg page(AppTestFolder::Phone(folder.Root() + "/Templates"), marked, nullptr);
    page.SetStore(&store);
    ASSERT_TRUE(page.Create(IDD_TEMPLATES_DISPLAY, wizard.Wnd()));
    RECT client;
    ::GetClientRect(wizard.hwnd, &client);
    page.MoveWindow(0, 0, client.right, client.bottom);
    page.ShowWindow(SW_SHOW);
    page.SetFocus();
    driver.Add(ScreenDriver::Advance(150));  // timer 1 reads the folder
    driver.Add(ScreenDriver::Call([&] { body(page, wizard); }));
    Loop(wizard.hwnd);
    page.DestroyWindow();
    // Back to the fixture's setting. An early return above skips this, and the fixture's
    // destructor then does it.
    g_bTouchEdition = 1;
  }
  static bool Choose(CImportPage& page, const std::string& text) {
    for (CTouchMenuItem* item : page.Menu()->currentList->items)
      if (Utf8Of(CString(item->rowText.GetText())) == text) {
        page.Menu()->SelectById(item->commandId, false);
        page.Menu()->InvokeCallback(page.m_hWnd);
        return true;
      }
    return false;
  }
  // Includes the "Back folder" row inside a template; a ticked row ends in " [x]".
  static std::vector<std::string> Rows(CImportPage& page) {
    std::vector<std::string> rows;
    for (CTouchMenuItem* item : page.Menu()->currentList->items)
      rows.push_back(Utf8Of(CString(item->rowText.GetText())) + (item->checked ? " [x]" : ""));
    return rows;
  }
  // Opens the template, ticks the channels, goes back; then OK.
  void Add(const std::vector<std::pair<std::string, std::vector<std::string>>>& ticks,
           std::vector<UINT>* messages = nullptr) {
    WithPage([&](CTemplatesDisplayDlg& page, WizardStandIn& wizard) {
      for (const auto& [name, channels] : ticks) {
        ASSERT_TRUE(Choose(page, name)) << name;
        // The template's channels can be tapped only after timer 2.
        page.SendMessage(WM_TIMER, 2);
        for (const std::string& channel : channels) ASSERT_TRUE(Choose(page, channel)) << channel;
        // Back to the list of templates, where the next name is looked up.
        ASSERT_TRUE(Choose(page, "Back folder"));
      }
      page.SendMessage(WM_COMMAND, IDOK);
      // Copied out here because the wizard is gone when WithPage returns.
      if (messages) *messages = wizard.messages;
    });
  }
  void SetNextNumber(int number) {
    // The next channel added gets this number, and its script file is named after it.
    store.GetDocument()->RootElement()->FirstChildElement("body")->SetAttribute("nextID", number);
  }
  std::string Tpl(int number) {
    char name[32];
    // Pads to three digits and does not cut longer numbers: 7 gives Ch007.tpl, 1000 gives
    // Ch1000.tpl.
    snprintf(name, sizeof name, "Ch%03d.tpl", number);
    std::string path = folder.Data(name);
    // Keeps a missing file apart from an empty one.
    if (!std::filesystem::exists(path)) return "<none>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  CList<CString> marked;
};

// Has a character outside ASCII and a CRLF in its script, to show the conversion on writing.
const char kSite[] =
    "<template version=\"1.0\" name=\"Site\"><channel><name>One</name><url>http://127.0.0.1/1</url></channel>"
    "<channel type=\"rss\"><name>Two</name><url>http://127.0.0.1/2</url></channel>"
    "<parse_article>article.body = \"é\";\r\nend();</parse_article></template>";
const char kBare[] =
    "<template name=\"Bare\"><channel><name>Lone</name><url>http://127.0.0.1/lone</url></channel></template>";
// Its second channel repeats the address of "One" in kSite, so it is dropped when that file is
// read first.
const char kLater[] =
    "<template name=\"Later\"><parse_channel>ignored</parse_channel>"
    "<channel><name>Late</name><url>http://127.0.0.1/late</url></channel>"
    "<channel><name>Again</name><url>http://127.0.0.1/1</url></channel>"
    "<parse_article>later script</parse_article></template>";

// Browsing: templates as folders in name order, an address read twice shows once where it was first read, a
// known channel is not offered, ticks stay after leaving a template.
TEST_F(TemplatesPage, BrowseAndTick) {
  // The rows follow the file names, not the template names: a-bare, b-site, c-later give Bare,
  // Site, Later. The broken file gives no row.
  Template("b-site.xml", kSite);
  Template("a-bare.xml", kBare);
  Template("c-later.xml", kLater);
  Template("broken.xml", "<template name=\"Broken\"><channel>");
  // Holds the address of "Late". With "Again" already read from Site, the template Later opens
  // with nothing but its back row.
  ASSERT_GT(store.AddChannel(u"News", u"Held", u"http://127.0.0.1/late"), 0);
  for (const PageScreen& s : PageScreens()) {
    SCOPED_TRACE(s.Name());
    // Ticks outlive the page, so "Two" would otherwise start out ticked on the next screen.
    marked.RemoveAll();
    WithPage(
        [&](CTemplatesDisplayDlg& page, WizardStandIn&) {
          EXPECT_EQ(Rows(page), (std::vector<std::string>{"Bare", "Site", "Later"}));
          EXPECT_TRUE(ScreenDriver::SaveScreen(ShotPath("templates-top-" + s.Name())));
          ASSERT_TRUE(Choose(page, "Site"));
          page.SendMessage(WM_TIMER, 2);
          ASSERT_TRUE(Choose(page, "Two"));
          EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "One", "Two [x]"}));
          EXPECT_TRUE(ScreenDriver::SaveScreen(ShotPath("templates-ticked-" + s.Name())));
          ASSERT_TRUE(Choose(page, "Back folder"));
          ASSERT_TRUE(Choose(page, "Later"));
          page.SendMessage(WM_TIMER, 2);
          EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder"}));
          ASSERT_TRUE(Choose(page, "Back folder"));
          ASSERT_TRUE(Choose(page, "Site"));
          page.SendMessage(WM_TIMER, 2);
          // The tick is still there after visiting another template.
          EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "One", "Two [x]"}));
        },
        s);
  }
}

// What OK writes: the titles, the numbers' template files, the scripts as UTF-8 with LF line ends.
TEST_F(TemplatesPage, AddedChannelsAndTheirTemplateFiles) {
  Template("a-bare.xml", kBare);
  Template("b-site.xml", kSite);
  Template("c-later.xml", kLater);
  struct {
    const char* what;
    // The number for the first added channel; later ones count on, so 105 gives 105 and 106, each
    // with its own copy of the script.
    int next;
    std::vector<std::pair<std::string, std::vector<std::string>>> ticks;
    std::vector<std::string> stored;
    std::vector<std::pair<int, std::string>> files;
  } cases[] = {
      {"two channels, one script", 105, {{"Site", {"One", "Two"}}},
       {"Others|Site - One|http://127.0.0.1/1", "Others|Site - Two|http://127.0.0.1/2"},
       {{105, "article.body = \"\xc3\xa9\";\nend();"}, {106, "article.body = \"\xc3\xa9\";\nend();"}}},
      {"no script of its own: no file, nothing lent by the next file", 1000, {{"Bare", {"Lone"}}},
       {"Others|Bare - Lone|http://127.0.0.1/lone"}, {{1000, "<none>"}}},
      {"a channel after a skipped one keeps its own script", 7, {{"Later", {"Late"}}},
       {"Others|Later - Late|http://127.0.0.1/late"}, {{7, "later script"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before SetNextNumber, which writes into the new document.
    store.CreateDefault();
    SetNextNumber(c.next);
    marked.RemoveAll();
    std::vector<UINT> messages;
    Add(c.ticks, &messages);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_WIZARD_CHANNEL_ADDED, WM_CLOSE}));
    EXPECT_EQ(Stored(), c.stored);
    // The cases use different numbers, so a file left by an earlier case cannot be mistaken for
    // this one's.
    for (const auto& [number, text] : c.files) EXPECT_EQ(Tpl(number), text) << number;
    EXPECT_TRUE(boxes.empty());
  }
}

// A title "Others" already holds: nothing added, no file written or changed, one message, no "added" to the
// wizard.
TEST_F(TemplatesPage, ATakenTitleTouchesNoFile) {
  Template("b-site.xml", kSite);
  // Same title as the template's channel but another address, so it is the title that stands in
  // the way.
  int held = store.AddChannel(u"Others", u"Site - One", u"http://127.0.0.1/elsewhere");
  ASSERT_GT(held, 0);
  // Gives the held channel a script, to show that the refused addition does not overwrite it.
  ASSERT_TRUE(WriteChannelTemplate(held, u"its own"));
  std::vector<UINT> messages;
  Add({{"Site", {"One"}}}, &messages);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Others|Site - One|http://127.0.0.1/elsewhere"}));
  EXPECT_EQ(Tpl(held), "its own");
  // The number after the held one, where a new channel's script would have gone.
  EXPECT_EQ(Tpl(held + 1), "<none>");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8Of(boxes[0]), "0 channels added, 1 skipped:\n1 title already used in its category");
}

// The script cannot be written: the channel goes again, the message says so, the wizard hears of no channel.
TEST_F(TemplatesPage, ARefusedScriptWriteTakesTheChannelBack) {
  // Twice the limit of 2048 set below, so the script cannot be written whole.
  std::string script(4096, 'x');
  Template("big.xml", "<template name=\"Big\"><channel><name>B</name><url>http://127.0.0.1/b</url></channel>"
                      "<parse_article>" + script + "</parse_article></template>");
  std::vector<UINT> messages;
  {
    // The limit holds only inside this block and is lifted before the checks.
    ScopedFileSizeLimit limit(2048);
    Add({{"Big", {"B"}}}, &messages);
  }
  EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE}));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Tpl(100), "<none>");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8Of(boxes[0]), "0 channels added, 1 skipped:\n1 could not be saved");
  // Looks for ".tpl" anywhere in the name, so a partly written file with something added to its
  // name is found too.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Data()))
    EXPECT_EQ(entry.path().filename().string().find(".tpl"), std::string::npos) << entry.path();
}

}  // namespace
