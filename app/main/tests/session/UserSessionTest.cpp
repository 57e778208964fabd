// The whole program as a user meets it: every screen installed as the program has them, feeds served on loopback,
// pen and keys only where a user has them, a picture of each step (session-LAYOUT/NN-name.png).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "AppScreenTest.h"
#include "CChannelListMenuDlg.h"
#include "CNewsListDlg.h"
#include "CNewsReadDlg.h"
#include "CNewsListMenuDlg.h"
#include "COPMLXML.h"
#include "CRSSBinFile.h"
#include "CUpdateEngine.h"
#include "CWelcomeDlg.h"
#include "ChannelCommands.h"
#include "AppFolder.h"
#include "Clock.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "ReadingScreens.h"
#include "TarvelCommands.h"
#include "UpdateFlags.h"
#include "WindowSystem.h"
#include "CMainFrame.h"
#include "CNewChannelDlg.h"
#include "CNewInputUrlDlg.h"
#include "CNewWizardDlg.h"
#include "CCategoryEditDlg.h"
#include "CCategoryMenuDlg.h"
#include "CTVTFullScreenMenu.h"
#include "CTouchMenu.h"
#include "CTouchMenuItem.h"
#include "CTouchPopupMenu.h"

namespace fs = std::filesystem;

namespace {

const char kRss[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Loop News</title>"
    "<link>http://127.0.0.1/</link><description>News on loopback</description>"
    "<item><title>First story of the day</title><link>http://127.0.0.1/news/1</link>"
    "<description>&lt;p&gt;The first story's text.&lt;/p&gt;</description><pubDate>Thu, 01 Jan 2026 08:00:00 GMT</pubDate></item>"
    "<item><title>Second story</title><link>http://127.0.0.1/news/2</link>"
    "<description>Second text.</description><pubDate>Thu, 01 Jan 2026 07:00:00 GMT</pubDate></item>"
    "<item><title>Third story with a rather long headline that has to wrap or be cut somewhere</title>"
    "<link>http://127.0.0.1/news/3</link><description>Third text.</description></item>"
    "</channel></rss>";

const char kAtom[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Loop Atom</title>"
    "<link href=\"http://127.0.0.1/atom\"/><updated>2026-01-01T08:00:00Z</updated>"
    "<entry><title>Atom entry one</title><link href=\"http://127.0.0.1/atom/1\"/><id>a1</id>"
    "<updated>2026-01-01T08:00:00Z</updated><summary>Atom summary one.</summary></entry>"
    "<entry><title>Atom entry two</title><link href=\"http://127.0.0.1/atom/2\"/><id>a2</id>"
    "<updated>2026-01-01T06:00:00Z</updated><summary>Atom summary two.</summary></entry>"
    "</feed>";

const char kRdf[] =
    "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""
    " xmlns=\"http://purl.org/rss/1.0/\"><channel rdf:about=\"http://127.0.0.1/rdf\"><title>Loop RDF</title>"
    "<link>http://127.0.0.1/rdf</link><description>RDF</description></channel>"
    "<item rdf:about=\"http://127.0.0.1/rdf/1\"><title>RDF item</title><link>http://127.0.0.1/rdf/1</link>"
    "<description>RDF text.</description></item></rdf:RDF>";

template <class T>
T* Top() {
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

template <class T>
T* Shown() {
  for (HWND window : user::TopLevelWindows())
    if (auto* found = dynamic_cast<T*>(CWnd::FromHandlePermanent(window)))
      if (::IsWindowVisible(window)) return found;
  return nullptr;
}

class UserSession : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    // The faces a user sees, not the fixed-advance one of the golden tests.
    unsetenv("TARVEL_FONT_FACE");
    // Message boxes on the screen, answered by keys.
    SetMessageBoxDrawn(true);
    InstallReadingScreens();
    InstallChannelScreens();
    InstallMenuScreens();
    InstallWizardScreens();
    AppTestFolder::SetSettingNumber(u"DownloadFulltext", 0);
    AppTestFolder::SetSettingNumber(u"DownloadImage", 0);
    AppTestFolder::SetSettingNumber(u"UseFreeConnections", 0);
    unsetenv("TARVEL_CONNMGR_STATE");
    g_bDownloadAborted = 0;
    server.Start([this](const HttpTestRequest& request) {
      HttpTestResponse response;
      response.headers.push_back({"Content-Type", "text/xml"});
      // A held feed answers late (the update waits for it until it is cancelled or the test ends).
      if (request.path == held) response.delayMilliseconds = 60000;
      if (request.path == "/rss.xml") response.body = kRss;
      else if (request.path == "/atom.xml") response.body = kAtom;
      else if (request.path == "/rdf.xml") response.body = kRdf;
      else response = HttpTestResponse::WithStatus(404, "Not Found");
      return response;
    });
    shots = "session-" + LayoutName(layout) + "/" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    shots = shots.substr(0, shots.rfind('/'));
    fs::remove_all(shots);
    fs::create_directories(shots);
  }
  void TearDown() override {
    SetMessageBoxDrawn(false);
    MainProgram::TearDown();
    g_bDownloadAborted = 0;
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
  }
  std::string LoopChannels() const {
    return "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
           "<outline text=\"News\">"
           "<outline text=\"Loop News\" xmlUrl=\"" + Url("/rss.xml") + "\" uniqueID=\"1\"/>"
           "<outline text=\"Loop Atom\" xmlUrl=\"" + Url("/atom.xml") + "\" uniqueID=\"2\"/></outline>"
           "<outline text=\"Science\">"
           "<outline text=\"Loop RDF\" xmlUrl=\"" + Url("/rdf.xml") + "\" uniqueID=\"3\"/></outline>"
           "</body></opml>";
  }
  ScreenDriver::Step Shot(const std::string& name) {
    return ScreenDriver::Call([this, name] {
      char number[8];
      std::snprintf(number, sizeof number, "%02d-", ++shotIndex);
      ScreenDriver::SaveScreen(shots + "/" + number + name + ".png");
    }, "shot " + name);
  }
  // Waits (the program's clock going on) until done holds.
  static ScreenDriver::Step Until(std::function<bool()> done, const std::string& what) {
    return ScreenDriver::Step{0, [done] {
      if (done()) return true;
      PlatformClock::Advance(20);
      return false;
    }, what};
  }
  template <class T>
  static ScreenDriver::Step UntilTop(const std::string& what) {
    return Until([] { return Top<T>() != nullptr; }, what);
  }
  ScreenDriver::Step UpdateEnded() {
    return Until([this] {
      CUpdateEngine* engine = View()->Engine();
      return !engine->IsDownloading() && !engine->IsHeadlinePhase() && !engine->IsWaitingForConnection();
    }, "update ends");
  }
  // Ends the program object as the process end would, and makes and starts a new one.
  void Restart() {
    Stop();
    Start();
  }
  // A tap where the point is when the step runs.
  static std::vector<ScreenDriver::Step> TapAt(std::function<POINT()> where) {
    auto point = std::make_shared<POINT>();
    return {ScreenDriver::Call([=] {
              *point = where();
              user::InjectPen(user::Pen::Down, point->x, point->y);
            }, "press"),
            ScreenDriver::Step{100, [=] {
              user::InjectPen(user::Pen::Up, point->x, point->y);
              return true;
            }, "release"}};
  }
  // A tap on the row of a touch menu that carries the command (both as they are when the step runs).
  static std::vector<ScreenDriver::Step> TapMenuRow(std::function<CTouchMenu*()> menu, std::function<int()> command) {
    return TapAt([=] {
      CTouchMenu* shown = menu();
      POINT point{-1, -1};
      if (!shown || !shown->currentList) return point;
      for (CTouchMenuItem* item : shown->currentList->items) {
        if (item->commandId != command()) continue;
        point = {shown->scroller.left + shown->scroller.width / 2,
                 shown->scroller.top + (item->top + item->bottom) / 2 - shown->scroller.offset};
        ClientToScreen(shown->scroller.owner, &point);
      }
      return point;
    });
  }
  static std::vector<ScreenDriver::Step> TapMenuRow(std::function<CTouchMenu*()> menu, int command) {
    return TapMenuRow(std::move(menu), [command] { return command; });
  }
  // A tap on the row of a pop-up menu that gives the result.
  static std::vector<ScreenDriver::Step> TapPopupRow(std::function<CTouchPopupMenu*()> menu, int result) {
    return TapAt([=] {
      CTouchPopupMenu* shown = menu();
      POINT point{-1, -1};
      if (!shown) return point;
      for (CTouchMenuItem* item : shown->rootList.items)
        if (item->commandId == result)
          point = {(shown->box.left + shown->box.right) / 2,
                   shown->box.top + (item->top + item->bottom) / 2 - shown->scroller.offset};
      return point;
    });
  }
  // The soft-key menu: the right soft key, then down to the item's row (1: the first, where a menu opened by a
  // key starts), and into a submenu to its row (-1: none).
  static std::vector<ScreenDriver::Step> SoftKeyMenu(int row, int subRow = -1) {
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Key(VK_F2), ScreenDriver::Advance(100)};
    for (int i = 1; i < row; ++i) steps.push_back(ScreenDriver::Key(VK_DOWN));
    if (subRow >= 0) {
      steps.push_back(ScreenDriver::Key(VK_RIGHT));
      for (int i = 1; i < subRow; ++i) steps.push_back(ScreenDriver::Key(VK_DOWN));
    }
    steps.push_back(ScreenDriver::Advance(100));
    return steps;
  }
  // Button i (0..4) of a touch tool bar at the bottom of the screen.
  std::vector<ScreenDriver::Step> TapBar(int button) {
    return ScreenDriver::Tap(layout.width * (2 * button + 1) / 10, layout.height - Scaled(20));
  }
  static void Append(std::vector<ScreenDriver::Step>& to, const std::vector<ScreenDriver::Step>& steps) {
    to.insert(to.end(), steps.begin(), steps.end());
  }
  static void Append(std::vector<ScreenDriver::Step>& to, const ScreenDriver::Step& step) { to.push_back(step); }
  // The program's own pump: the pre-translate walk, then the soft keys, then dispatch.
  void RunSession(std::vector<ScreenDriver::Step> steps) { Run(std::move(steps), true); }
  // Button i of the touch tool bar, or the soft key.
  std::vector<ScreenDriver::Step> BarOrKey(int button, BYTE key) {
    if (layout.touch) return TapBar(button);
    return {ScreenDriver::Key(key)};
  }
  // Refresh from the channel list: the centre button, or the left soft key.
  std::vector<ScreenDriver::Step> Refresh() {
    std::vector<ScreenDriver::Step> steps = BarOrKey(2, VK_F1);
    Append(steps, {ScreenDriver::Advance(50), UpdateEnded(), ScreenDriver::Advance(1000)});
    return steps;
  }
  // The touch menu of the menu window T that is on top (nullptr: none).
  template <class T>
  static std::function<CTouchMenu*()> CurrentMenuOf() {
    return [] { return Top<T>() ? static_cast<CTouchMenu*>(Top<T>()->CurrentMenu()) : nullptr; };
  }
  // A command from a menu: the bar's menu button, the menu window (opened) and the row of its touch menu; with soft
  // keys, Menu down to the row (SoftKeyMenu), then Enter. The shots are of the open menu ("": none).
  std::vector<ScreenDriver::Step> MenuCommand(const ScreenDriver::Step& opened, std::function<CTouchMenu*()> menu,
                                              int touchRow, int row, int subRow = -1,
                                              const std::string& touchShot = "", const std::string& keyShot = "") {
    std::vector<ScreenDriver::Step> steps;
    if (layout.touch) {
      Append(steps, TapBar(4));
      Append(steps, {opened, ScreenDriver::Advance(300)});
      if (!touchShot.empty()) Append(steps, Shot(touchShot));
      Append(steps, TapMenuRow(menu, touchRow));
    } else {
      Append(steps, SoftKeyMenu(row, subRow));
      if (!keyShot.empty()) Append(steps, Shot(keyShot));
      Append(steps, ScreenDriver::Key(VK_RETURN));
    }
    return steps;
  }
  // Down until the selected row of the menu carries the command (both as they are when the step runs).
  static ScreenDriver::Step SelectByKeys(std::function<CTouchMenu*()> menu, std::function<int()> command,
                                         const std::string& what) {
    return ScreenDriver::Step{0, [=] {
      CTouchMenu* shown = menu();
      if (!shown) return false;
      CTouchMenuItem* selected = shown->ValidSelected();
      if (selected && selected->commandId == command()) return true;
      keybd_event(VK_DOWN, 0, 0, 0);
      keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
      return false;
    }, what};
  }
  // A tap on channel row i (where it is now), then its headline list.
  std::vector<ScreenDriver::Step> OpenChannel(int row) {
    POINT point = RowPoint(row);
    std::vector<ScreenDriver::Step> steps = ScreenDriver::Tap(point.x, point.y);
    Append(steps, {UntilTop<CNewsListDlg>("headline list"), ScreenDriver::Advance(300)});
    return steps;
  }
  // Soft keys: down to channel row i.
  ScreenDriver::Step SelectChannel(int row) {
    return ScreenDriver::Call([this, row] {
      while (Channels()->selected < row) Channels()->SelectNext();
    });
  }
  // A hold on channel row i until its pop-up menu shows, then the release.
  std::vector<ScreenDriver::Step> HoldChannel(int row) {
    POINT point = RowPoint(row);
    return {ScreenDriver::Press(point.x, point.y),
            Until([this] { return Screen()->m_pPopupMenu != nullptr; }, "channel menu"),
            ScreenDriver::Release(point.x, point.y), ScreenDriver::Advance(300)};
  }
  // The middle of the first headline's row in the list on top.
  POINT FirstHeadline() const {
    CNewsListDlg* list = Top<CNewsListDlg>();
    RECT window{};
    if (list) list->GetWindowRect(&window);
    return POINT{layout.width / 2, window.top + Scaled(41) + (list ? list->m_pList->Pitch() / 2 : 0)};
  }
  // The first headline opened: a tap on it, or Enter (after the keys before, if any).
  std::vector<ScreenDriver::Step> OpenFirstHeadline(std::vector<ScreenDriver::Step> keys) {
    if (layout.touch) return TapAt([this] { return FirstHeadline(); });
    keys.push_back(ScreenDriver::Key(VK_RETURN));
    return keys;
  }
  // The message box's question shown, and its shot.
  std::vector<ScreenDriver::Step> Question(const std::string& shot) {
    return {Until([] { return ActiveMessageBox() != nullptr; }, "the question"), ScreenDriver::Advance(200),
            Shot(shot)};
  }
  static ScreenDriver::Step ExpectHeadlines(int total, int unread) {
    return ScreenDriver::Call([total, unread] {
      ASSERT_NE(Top<CNewsListDlg>(), nullptr);
      EXPECT_EQ(Top<CNewsListDlg>()->m_nTotal, total);
      EXPECT_EQ(Top<CNewsListDlg>()->m_nUnread, unread);
    });
  }

  std::string held;  // set before the server is asked
  LoopbackHttpServer server;
  std::string shots;
  int shotIndex = 0;
};

TEST_P(UserSession, FirstStartWelcomesThenTheWizardAddsAChannel) {
  // A first run's list is the program folder's (no list in the data root): the test processes share that folder,
  // one first run at a time holds it, and the list goes at the end.
  WCHAR appFolder[MAX_PATH] = {};
  GetAppFolder(appFolder);
  const std::string programList = AppTestFolder::Linux(CString(appFolder)) + "/ChannelData/Channels.opml";
  fs::create_directories(fs::path(programList).parent_path());
  int guard = open((programList + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(guard, 0);
  flock(guard, LOCK_EX);
  struct Release {
    int fd;
    std::string list;
    ~Release() {
      std::error_code ignored;
      fs::remove(list, ignored);
      close(fd);
    }
  } release{guard, programList};
  ASSERT_FALSE(fs::exists(programList));
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300), Until([] { return Shown<CWelcomeDlg>() != nullptr; }, "welcome page"),
                                        Shot("welcome")};
  Append(steps, BarOrKey(4, VK_F2));
  // Continue leads into the wizard; its first page's "feed address" row, then the address page.
  Append(steps, {Until([] { return Shown<CNewWizardDlg>() && Shown<CNewWizardDlg>()->m_pFirstPage; }, "wizard"),
                 ScreenDriver::Advance(300), Shot("wizard"), ScreenDriver::Call([&] {
                   EXPECT_EQ(Shown<CWelcomeDlg>(), nullptr);
                 })});
  if (layout.touch) {
    Append(steps, TapMenuRow([] {
      CNewWizardDlg* wizard = Shown<CNewWizardDlg>();
      return wizard && wizard->m_pFirstPage ? static_cast<CTouchMenu*>(wizard->m_pFirstPage->m_pMenu) : nullptr;
    }, kRowFeedAddress));
  } else {
    Append(steps, SelectByKeys([] {
      CNewWizardDlg* wizard = Shown<CNewWizardDlg>();
      return wizard && wizard->m_pFirstPage ? static_cast<CTouchMenu*>(wizard->m_pFirstPage->m_pMenu) : nullptr;
    }, [] { return kRowFeedAddress; }, "select the feed address row"));
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, {Until([] { return Shown<CNewWizardDlg>() && Shown<CNewWizardDlg>()->m_pInputPage; }, "address page"),
                 ScreenDriver::Advance(300), Shot("address-page"), ScreenDriver::Call([&] {
                   // The typed address and title (the editors have their own tests).
                   CNewInputUrlDlg* page = Shown<CNewWizardDlg>()->m_pInputPage;
                   page->m_strUrl = CString(Url("/rss.xml").c_str());
                   page->m_strTitle = u"Typed News";
                   page->BuildMenu(1);
                   if (!layout.touch) page->m_Edit.ShowWindow(SW_HIDE);
                 }),
                 ScreenDriver::Advance(300), Shot("address-typed")});
  // Save: its row, or the left soft key.
  if (layout.touch) {
    Append(steps, TapMenuRow([] {
      CNewWizardDlg* wizard = Shown<CNewWizardDlg>();
      return wizard && wizard->m_pInputPage ? static_cast<CTouchMenu*>(wizard->m_pInputPage->m_pMenu) : nullptr;
    }, kInputRowAction));
  } else {
    Append(steps, ScreenDriver::Key(VK_F1));
  }
  Append(steps, {Until([] { return Shown<CNewWizardDlg>() == nullptr; }, "wizard ends"), ScreenDriver::Advance(500),
                 Shot("channel-added"), ScreenDriver::Call([&] {
                   ASSERT_NE(Channels(), nullptr);
                   EXPECT_EQ(Rows(), "Typed News(-1/-1)");
                 })});
  Append(steps, Refresh());
  Append(steps, {Shot("refreshed"), ScreenDriver::Call([&] { EXPECT_EQ(Rows(), "Typed News(3/3)"); })});
  RunSession(steps);
  EXPECT_NE(ReadText(programList).find("Typed News"), std::string::npos);
}

TEST_P(UserSession, RefreshThenReadArticlesOneAfterTheOther) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300), Shot("channels")};
  Append(steps, Refresh());
  Append(steps, {Shot("refreshed"), ScreenDriver::Call([&] {
                   EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(3/3) Loop RDF(1/1)");
                 })});
  // Loop News's headlines.
  Append(steps, OpenChannel(1));
  Append(steps, {Shot("headlines"), ExpectHeadlines(3, 3)});
  // The first headline: a tap on it, or down and Enter.
  Append(steps, OpenFirstHeadline({ScreenDriver::Key(VK_DOWN)}));
  Append(steps, {UntilTop<CNewsReadDlg>("article reader"), ScreenDriver::Advance(500), Shot("article-1")});
  // Full-screen reading in the touch layout: the corner picture brings the bar back.
  if (layout.touch) {
    Append(steps, ScreenDriver::Tap(layout.width - Scaled(12), layout.height - Scaled(12)));
    Append(steps, {ScreenDriver::Advance(300), Shot("article-windowed"), ScreenDriver::Call([&] {
                     ASSERT_NE(Top<CNewsReadDlg>(), nullptr);
                     EXPECT_EQ(Top<CNewsReadDlg>()->m_bFullScreenReading, 0);
                   })});
  }
  // Next, next, previous: the bar's fourth and second buttons, or right and left.
  for (int step : {1, 1, -1}) {
    Append(steps, BarOrKey(step > 0 ? 3 : 1, step > 0 ? VK_RIGHT : VK_LEFT));
    // (further apart than a double tap: a second tap on the same place within it comes as a double click)
    Append(steps, {ScreenDriver::Advance(800), Shot(step > 0 ? "next" : "previous")});
  }
  // Back to the headlines, where all three are read now.
  Append(steps, BarOrKey(0, VK_F1));
  Append(steps, {UntilTop<CNewsListDlg>("back in the headline list"), ScreenDriver::Advance(300),
                 Shot("headlines-after-reading"), ScreenDriver::Call([&] {
                   ASSERT_NE(Top<CNewsListDlg>(), nullptr);
                   EXPECT_EQ(Top<CNewsListDlg>()->m_nUnread, 0);
                 })});
  // Back to the channels, where the counts follow.
  Append(steps, BarOrKey(0, VK_F1));
  Append(steps, {UntilTop<CMainFrame>("back in the channel list"), ScreenDriver::Advance(300),
                 Shot("channels-after-reading"), ScreenDriver::Call([&] {
                   EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(3/0) Loop RDF(1/1)");
                 })});
  RunSession(steps);
}

TEST_P(UserSession, ChannelCommandsThenExitAndTheStateIsKept) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<MessageBoxCall> boxes;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  Append(steps, Refresh());
  // Loop News (row 1): its menu, Mark All As Read; then Mark All As Unread.
  for (int command : {ID_MARK_READ, ID_MARK_UNREAD}) {
    if (layout.touch) {
      Append(steps, HoldChannel(1));
      Append(steps, Shot("channel-menu"));
      Append(steps, TapPopupRow([&] { return Screen()->m_pPopupMenu; }, command == ID_MARK_READ ? 6 : 7));
    } else {
      // Select the row, then Menu > Mark Channel > Read or Unread.
      Append(steps, {SelectChannel(1), ScreenDriver::Key(VK_F2), ScreenDriver::Advance(100)});
      // Opened by a key, the menu and its submenu start on their first rows.
      for (int i = 0; i < 4; ++i) Append(steps, ScreenDriver::Key(VK_DOWN));
      Append(steps, {ScreenDriver::Key(VK_RIGHT), ScreenDriver::Advance(100), Shot("mark-channel-menu")});
      if (command == ID_MARK_UNREAD) Append(steps, ScreenDriver::Key(VK_DOWN));
      Append(steps, ScreenDriver::Key(VK_RETURN));
    }
    Append(steps, {ScreenDriver::Advance(500), Shot(command == ID_MARK_READ ? "marked-read" : "marked-unread"),
                   ScreenDriver::Call([&, command] {
                     EXPECT_EQ(Rows(), command == ID_MARK_READ ? "Loop Atom(2/2) Loop News(3/0) Loop RDF(1/1)"
                                                               : "Loop Atom(2/2) Loop News(3/3) Loop RDF(1/1)");
                   })});
  }
  // Loop RDF (row 2): Delete this Channel, then Yes in the question.
  if (layout.touch) {
    Append(steps, HoldChannel(2));
    Append(steps, TapPopupRow([&] { return Screen()->m_pPopupMenu; }, 3));
  } else {
    // Menu > Channel > Delete.
    Append(steps, SelectChannel(2));
    Append(steps, SoftKeyMenu(4, 3));
    Append(steps, {Shot("channel-submenu"), ScreenDriver::Key(VK_RETURN)});
  }
  Append(steps, Question("confirm-delete"));
  Append(steps, {ScreenDriver::Call([&] {
                   WCHAR caption[64] = {};
                   GetWindowText(ActiveMessageBox(), caption, 64);
                   EXPECT_EQ(CString(caption), CString(u"Confirm Delete"));
                 }),
                 ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(500), Shot("deleted"), ScreenDriver::Call([&] {
                   EXPECT_EQ(ActiveMessageBox(), nullptr);
                   EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(3/3)");
                   EXPECT_FALSE(fs::exists(folder->Data("Ch003")));
                   EXPECT_EQ(ReadText(folder->Data("Channels.opml")).find("rdf.xml"), std::string::npos);
                 })});
  // The category picker: the left bar button, or Menu > Change Category; then "News".
  if (layout.touch) Append(steps, TapBar(0));
  else Append(steps, {ScreenDriver::Key(VK_F2), ScreenDriver::Advance(100)});
  if (!layout.touch) {
    for (int i = 0; i < 5; ++i) Append(steps, ScreenDriver::Key(VK_DOWN));
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, {UntilTop<CCategoryMenuDlg>("category picker"), ScreenDriver::Advance(300), Shot("category-picker")});
  auto newsRow = [] {
    CCategoryMenuDlg* picker = Top<CCategoryMenuDlg>();
    if (picker)
      for (const auto& row : picker->m_rowCategories)
        if (row.second == u"News") return row.first;
    return -1;
  };
  auto pickerMenu = [] {
    CCategoryMenuDlg* picker = Top<CCategoryMenuDlg>();
    return picker ? static_cast<CTouchMenu*>(picker->m_pMenu) : nullptr;
  };
  if (layout.touch) {
    Append(steps, TapMenuRow(pickerMenu, newsRow));
  } else {
    // Down until the News row is selected, then Enter.
    Append(steps, SelectByKeys(pickerMenu, newsRow, "select News"));
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, {UntilTop<CMainFrame>("back in the channel list"), ScreenDriver::Advance(500), Shot("news-only"),
                 ScreenDriver::Call([&] {
                   EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(3/3)");
                   EXPECT_EQ(View()->GetCategoryFilter(), CString(u"News"));
                 })});
  // Exit: the main menu's last row, or Menu > Exit.
  Append(steps, MenuCommand(UntilTop<CChannelListMenuDlg>("main menu"), CurrentMenuOf<CChannelListMenuDlg>(), 1, 12,
                            -1, "main-menu", "menu-exit"));
  RunSession(steps);
  EXPECT_EQ(Frame(), nullptr);

  // Started again: the list, the filter and the read states are as they were left.
  Restart();
  std::vector<ScreenDriver::Step> again{ScreenDriver::Advance(300), Shot("started-again"), ScreenDriver::Call([&] {
                                          EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(3/3)");
                                        })};
  Append(again, OpenChannel(1));
  Append(again, {Shot("headlines-again"), ExpectHeadlines(3, 3)});
  RunSession(again);
}

// The option pages and the about box, each reached from the menus and closed again.
TEST_P(UserSession, OptionPagesAndAboutFromTheMenus) {
  WriteChannels(LoopChannels());
  Start();
  struct Page {
    int touchRow;   // the settings list's row
    int menuRow;  // soft keys: Menu, the row, then the Options submenu's row (-1: none)
    int subRow;
    const char* name;
  };
  const Page pages[] = {{101, 7, 1, "general"},      {104, 7, 2, "network"}, {103, 7, 3, "data-storage"},
                        {102, 7, 4, "auto-update"},  {4, 11, -1, "about"}};
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  HWND shown = nullptr;
  for (const Page& page : pages) {
    if (layout.touch) {
      Append(steps, TapBar(4));
      Append(steps, {UntilTop<CChannelListMenuDlg>("main menu"), ScreenDriver::Advance(200)});
      Append(steps, TapBar(0));
      Append(steps, {ScreenDriver::Advance(300), Shot("settings-menu")});
      Append(steps, TapMenuRow(CurrentMenuOf<CChannelListMenuDlg>(), page.touchRow));
    } else {
      Append(steps, SoftKeyMenu(page.menuRow, page.subRow));
      Append(steps, ScreenDriver::Key(VK_RETURN));
    }
    std::string name = page.name;
    Append(steps, {Until([] {
                     HWND top = GetForegroundWindow();
                     CWnd* object = CWnd::FromHandlePermanent(top);
                     return top && !dynamic_cast<CMainFrame*>(object) && !dynamic_cast<CChannelListMenuDlg*>(object);
                   }, "page " + name),
                   ScreenDriver::Advance(500), Shot(name), ScreenDriver::Call([&] { shown = GetForegroundWindow(); })});
    // Cancel: the right soft key (the about box's only key is the left one), or the title bar's OK in the touch
    // layout.
    if (layout.touch) Append(steps, ScreenDriver::Tap(layout.width - Scaled(20), Scaled(12)));
    else Append(steps, ScreenDriver::Key(page.touchRow == 4 ? VK_F1 : VK_F2));
    Append(steps, {ScreenDriver::Advance(500), Shot(name + "-closed"), ScreenDriver::Call([&, name] {
                     EXPECT_FALSE(::IsWindow(shown) && ::IsWindowVisible(shown)) << name << " stays open";
                   })});
    // Back to the channel list (the touch menu may stay).
    Append(steps, ScreenDriver::Step{0, [] {
      if (Top<CMainFrame>()) return true;
      if (HWND top = GetForegroundWindow()) ::PostMessage(top, WM_COMMAND, IDCANCEL, 0);
      return false;
    }, "back to the list"});
  }
  RunSession(steps);
}

// In a channel's headlines: its menu marks all read, an article's own menu (or the reader's) deletes it, and the
// reader's font size changes the page.
TEST_P(UserSession, HeadlineMenuReaderFontAndDeletingAnArticle) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  Append(steps, Refresh());
  Append(steps, OpenChannel(1));
  // The list's menu: Mark All As Read.
  Append(steps, MenuCommand(UntilTop<CNewsListMenuDlg>("headline menu"), CurrentMenuOf<CNewsListMenuDlg>(), 6, 1, -1,
                            "headline-menu", "headline-menu"));
  Append(steps, {UntilTop<CNewsListDlg>("back in the headline list"), ScreenDriver::Advance(500),
                 Shot("all-read"), ScreenDriver::Call([&] {
                   ASSERT_NE(Top<CNewsListDlg>(), nullptr);
                   EXPECT_EQ(Top<CNewsListDlg>()->m_nUnread, 0);
                 })});
  // The first article, then the largest font: the reader's menu (touch), or Menu > Font Size > Largest Font.
  Append(steps, OpenFirstHeadline({}));
  Append(steps, {UntilTop<CNewsReadDlg>("article reader"), ScreenDriver::Advance(500)});
  if (layout.touch) {
    Append(steps, ScreenDriver::Tap(layout.width - Scaled(12), layout.height - Scaled(12)));
    Append(steps, ScreenDriver::Advance(300));
  }
  Append(steps, MenuCommand(UntilTop<CNewsReadMenuDlg>("reader menu"), [] {
    return Top<CNewsReadMenuDlg>() ? static_cast<CTouchMenu*>(Top<CNewsReadMenuDlg>()->m_pMenu) : nullptr;
  }, 2, 5, 1, "reader-menu", "reader-menu"));
  Append(steps, {UntilTop<CNewsReadDlg>("back in the reader"), ScreenDriver::Advance(800), Shot("largest-font"),
                 ScreenDriver::Call([&] {
                   EXPECT_EQ(AfxGetApp()->GetProfileInt(u"Settings", u"HtmlFontSize", -1), 4);
                 })});
  // Delete: the reader's Menu > Delete (soft keys); in the touch layout back to the list and the article's menu.
  if (layout.touch) {
    Append(steps, TapBar(0));
    Append(steps, {UntilTop<CNewsListDlg>("back in the headline list"), ScreenDriver::Advance(300)});
    Append(steps, {ScreenDriver::Call([&] {
                     POINT at = FirstHeadline();
                     user::InjectPen(user::Pen::Down, at.x, at.y);
                   }, "hold on the first article"),
                   Until([] { return Top<CNewsListDlg>() == nullptr || Shown<CNewsListDlg>()->m_pArticleMenu; },
                         "article menu"),
                   ScreenDriver::Call([&] {
                     CNewsListDlg* list = Shown<CNewsListDlg>();
                     RECT window{};
                     list->GetWindowRect(&window);
                     user::InjectPen(user::Pen::Up, layout.width / 2, window.top + Scaled(41) + list->m_pList->Pitch() / 2);
                   }, "release"),
                   ScreenDriver::Advance(300), Shot("article-menu")});
    Append(steps, TapPopupRow([] { return Shown<CNewsListDlg>() ? Shown<CNewsListDlg>()->m_pArticleMenu : nullptr; },
                              8));
  } else {
    Append(steps, SoftKeyMenu(4));
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, Question("confirm-delete-article"));
  Append(steps, {ScreenDriver::Key(VK_RETURN),
                 UntilTop<CNewsListDlg>("the headline list after the delete"), ScreenDriver::Advance(500),
                 Shot("article-deleted"), ScreenDriver::Call([&] {
                   ASSERT_NE(Top<CNewsListDlg>(), nullptr);
                   EXPECT_EQ(Top<CNewsListDlg>()->m_nTotal, 2);
                   EXPECT_EQ(Top<CNewsListDlg>()->m_pList->count, 2);
                 })});
  // Back to the channels: two articles, none unread.
  Append(steps, BarOrKey(0, VK_F1));
  Append(steps, {UntilTop<CMainFrame>("back in the channel list"), ScreenDriver::Advance(300),
                 Shot("channels-after-delete"), ScreenDriver::Call([&] {
                   EXPECT_EQ(Rows(), "Loop Atom(2/2) Loop News(2/0) Loop RDF(1/1)");
                 })});
  RunSession(steps);
  AfxGetApp()->WriteProfileInt(u"Settings", u"HtmlFontSize", 2);
}

// Delete All Data from the main menu: the question, then every count 0 and the articles gone, the list kept.
TEST_P(UserSession, DeleteAllDataEmptiesEveryChannel) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  Append(steps, Refresh());
  Append(steps, MenuCommand(UntilTop<CChannelListMenuDlg>("main menu"), CurrentMenuOf<CChannelListMenuDlg>(), 9, 9));
  Append(steps, Question("confirm-delete-all"));
  Append(steps, {ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(200),
                 Until([] { return Top<CMainFrame>() != nullptr; }, "back in the channel list"),
                 ScreenDriver::Advance(500), Shot("all-deleted"), ScreenDriver::Call([&] {
                   EXPECT_EQ(Rows(), "Loop Atom(0/0) Loop News(0/0) Loop RDF(0/0)");
                   EXPECT_FALSE(fs::exists(folder->Data("Ch001/Ch001.bin")));
                   EXPECT_TRUE(fs::exists(folder->Data("Channels.opml")));
                 })});
  // The emptied channel's headlines.
  Append(steps, OpenChannel(1));
  Append(steps, {Shot("emptied-headlines"),
                 ScreenDriver::Call([&] {
                   ASSERT_NE(Top<CNewsListDlg>(), nullptr);
                   EXPECT_EQ(Top<CNewsListDlg>()->m_nTotal, 0);
                 })});
  RunSession(steps);
}

// During an update: the queued channels do not open, the bar's Refresh cancels it; then one channel alone.
TEST_P(UserSession, UpdateInProgressThenCancelledThenOneChannel) {
  held = "/atom.xml";
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  Append(steps, BarOrKey(2, VK_F1));
  Append(steps, {Until([&] { return View()->Engine()->IsDownloading() != 0; }, "the update runs"),
                 Until([&] {
                   for (const HttpTestRequest& request : server.Requests())
                     if (request.path == "/atom.xml") return true;
                   return false;
                 }, "the held feed is asked for"),
                 ScreenDriver::Advance(300), Shot("updating")});
  // Loop Atom (row 0) is queued: a tap opens nothing.
  POINT row = RowPoint(0);
  Append(steps, ScreenDriver::Tap(row.x, row.y));
  Append(steps, {ScreenDriver::Advance(500), ScreenDriver::Call([&] {
                   EXPECT_EQ(Shown<CNewsListDlg>(), nullptr) << "a queued channel opened";
                 })});
  // Refresh again: the update is cancelled.
  Append(steps, BarOrKey(2, VK_F1));
  Append(steps, {UpdateEnded(), ScreenDriver::Advance(1000), Shot("cancelled"), ScreenDriver::Call([&] {
                   EXPECT_EQ(View()->m_bDownloading, 0);
                 })});
  RunSession(steps);
  held.clear();
  g_bDownloadAborted = 0;
  server.ClearRequests();
  // Soft keys: Menu > Refresh Channel on Loop RDF; touch: its headline list's Refresh.
  std::vector<ScreenDriver::Step> one{ScreenDriver::Advance(300)};
  if (layout.touch) {
    Append(one, OpenChannel(2));
    Append(one, TapBar(2));
    Append(one, {ScreenDriver::Advance(50), UpdateEnded(), ScreenDriver::Advance(1000), Shot("list-refreshed")});
    Append(one, TapBar(0));
    Append(one, {UntilTop<CMainFrame>("back in the channel list"), ScreenDriver::Advance(300)});
  } else {
    Append(one, SelectChannel(2));
    Append(one, SoftKeyMenu(3));
    Append(one, {ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(50), UpdateEnded(), ScreenDriver::Advance(1000)});
  }
  Append(one, {Shot("one-channel-refreshed"), ScreenDriver::Call([&] {
                 std::string paths;
                 for (const HttpTestRequest& request : server.Requests()) paths += request.path + " ";
                 EXPECT_EQ(paths, "/rdf.xml ");
                 EXPECT_NE(Rows().find("Loop RDF(1/1)"), std::string::npos) << Rows();
               })});
  RunSession(one);
}

// The screen turned on the channel list, in the headlines and in the reader, and back.
TEST_P(UserSession, TurningTheScreenWhileReading) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  Append(steps, Refresh());
  Append(steps, {ScreenDriver::Rotate(), ScreenDriver::Advance(500), Shot("channels-turned"), ScreenDriver::Call([&] {
                   // The list follows the turn: as wide as the screen.
                   RECT list{};
                   Screen()->GetWindowRect(&list);
                   EXPECT_EQ(list.right - list.left, layout.height);
                 }),
                 ScreenDriver::Rotate(), ScreenDriver::Advance(500), Shot("channels-back"), ScreenDriver::Call([&] {
                   RECT list{};
                   Screen()->GetWindowRect(&list);
                   EXPECT_EQ(list.right - list.left, layout.width);
                 })});
  Append(steps, OpenChannel(1));
  Append(steps, {ScreenDriver::Rotate(),
                 ScreenDriver::Advance(500), Shot("headlines-turned")});
  // The first article: a tap on it (where the turn put it), or Enter.
  if (layout.touch) {
    Append(steps, TapAt([] {
      CNewsListDlg* list = Top<CNewsListDlg>();
      RECT window{};
      if (list) list->GetWindowRect(&window);
      int dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
      return POINT{(window.left + window.right) / 2,
                   window.top + 41 * dpi / 96 + (list ? list->m_pList->Pitch() / 2 : 0)};
    }));
  } else {
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, {UntilTop<CNewsReadDlg>("article reader"), ScreenDriver::Advance(800),
                 Shot("article-turned"), ScreenDriver::Rotate(), ScreenDriver::Advance(800), Shot("article-back"),
                 ScreenDriver::Call([&] {
                   ASSERT_NE(Top<CNewsReadDlg>(), nullptr);
                   RECT window{};
                   Top<CNewsReadDlg>()->GetWindowRect(&window);
                   EXPECT_EQ(window.right - window.left, layout.width);
                 })});
  RunSession(steps);
}

// The category editor reached from the picker, and the language list from the main menu; each closed again.
TEST_P(UserSession, CategoryEditorAndLanguageList) {
  WriteChannels(LoopChannels());
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  if (layout.touch) {
    Append(steps, TapBar(0));
  } else {
    Append(steps, SoftKeyMenu(6));
    Append(steps, ScreenDriver::Key(VK_RETURN));
  }
  Append(steps, {UntilTop<CCategoryMenuDlg>("category picker"), ScreenDriver::Advance(300)});
  // Add/Delete: the picker's left button or soft key.
  Append(steps, BarOrKey(0, VK_F1));
  Append(steps, {UntilTop<CCategoryEditDlg>("category editor"), ScreenDriver::Advance(300), Shot("category-editor"),
                 ScreenDriver::Call([&] {
                   CCategoryEditDlg* editor = Top<CCategoryEditDlg>();
                   ASSERT_NE(editor, nullptr);
                   EXPECT_EQ(editor->m_list.GetItemCount(), 2);
                 })});
  // Closed: the title bar's OK, or the right soft key.
  if (layout.touch) Append(steps, ScreenDriver::Tap(layout.width - Scaled(20), Scaled(12)));
  else Append(steps, ScreenDriver::Key(VK_F2));
  // Back in the picker, which takes its keys again: its Cancel (right button or soft key) ends it.
  Append(steps, {Until([] { return Top<CCategoryEditDlg>() == nullptr; }, "editor closed"), ScreenDriver::Advance(300),
                 Shot("after-editor"), ScreenDriver::Call([] { EXPECT_NE(Top<CCategoryMenuDlg>(), nullptr); })});
  Append(steps, BarOrKey(4, VK_F2));
  Append(steps, {UntilTop<CMainFrame>("back in the channel list"), ScreenDriver::Advance(500), Shot("list-again"),
                 ScreenDriver::Call([] { EXPECT_EQ(Shown<CCategoryMenuDlg>(), nullptr); })});
  // The language list.
  Append(steps, MenuCommand(UntilTop<CChannelListMenuDlg>("main menu"), CurrentMenuOf<CChannelListMenuDlg>(), 8, 8));
  Append(steps, {Until([] {
                   CChannelListMenuDlg* menu = Top<CChannelListMenuDlg>();
                   return menu && menu->m_nMode == CChannelListMenuDlg::LanguageList;
                 }, "language list"),
                 ScreenDriver::Advance(300), Shot("language-list"),
                 ScreenDriver::Step{0, [] {
                   if (Top<CMainFrame>()) return true;
                   if (HWND top = GetForegroundWindow()) ::PostMessage(top, WM_CLOSE, 0, 0);
                   return false;
                 }, "back to the list"}});
  RunSession(steps);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UserSession, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
