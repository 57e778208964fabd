// The wizard reached from the running program: the first run's welcome page leads into it, a saved channel is
// listed, and a Google Reader account filled in it signs in at the next Refresh.
#include <gtest/gtest.h>

#include "AppScreenTest.h"
#include "CNewChannelDlg.h"
#include "CNewInputUrlDlg.h"
#include "CNewWizardDlg.h"
#include "CEditorDlg.h"
#include "COPMLXML.h"
#include "OpmlDisplayDlg.h"
#include "OwnProgramFolder.h"
#include "CTouchMenuItem.h"
#include "CTVTFullScreenMenu.h"
#include "PhoneFolder.h"
#include "CWelcomeDlg.h"
#include "ReaderTestServer.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TestCertificates.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

// Gives the first top-level window whose permanent CWnd object is a T, or null when there is none.
// The steps look their window up anew each time, because the wizard and its pages come and go
// between steps and a kept pointer could be stale.
template <class T> T* TopLevel() {
  for (HWND window : user::TopLevelWindows())
    if (auto* object = dynamic_cast<T*>(CWnd::FromHandlePermanent(window))) return object;
  return nullptr;
}

class WizardProgram : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallWizardScreens();
  }
  void TearDown() override {
    MainProgram::TearDown();
    // Both hooks are global, so they are set back to null to keep them out of the next test. This
    // comes after the base class's TearDown, so they are still in place while the program closes.
    SetNewChannelWizardRunner(nullptr);
    SetChannelUrlKnownQuery(nullptr);
  }
  // Continue on the welcome page: the right soft key, or the tool bar's right button.
  std::vector<ScreenDriver::Step> Continue() const {
    if (!layout.touch) return {ScreenDriver::Key(VK_F2)};
    // The point lies 20 scaled units in from the right and the bottom edge, so it follows the
    // layout's size and resolution. Press and release are two steps at the same point.
    return {ScreenDriver::Press(layout.width - Scaled(20), layout.height - Scaled(20)),
            ScreenDriver::Release(layout.width - Scaled(20), layout.height - Scaled(20))};
  }
};

// The first run's welcome page leads into the wizard. (Nothing is saved: a first run's list would land in the
// program folder, which the tests share.)
TEST_P(WizardProgram, FirstRunLeadsIntoTheWizard) {
  // No channel list is written before Start, unlike in the other tests here; that is what makes
  // this a first run.
  Start();
  // The flags are set inside the steps and checked after Run. A script that stops early, or an
  // ASSERT that leaves its step, therefore fails the test instead of passing with checks that were
  // not reached.
  bool welcomed = false, wizardShown = false;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300),
                                        ScreenDriver::Call([&] { welcomed = TopLevel<CWelcomeDlg>() != nullptr; })};
  for (auto& step : Continue()) steps.push_back(step);
  steps.push_back(ScreenDriver::Advance(300));
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    wizardShown = wizard->m_pFirstPage != nullptr;
    wizard->SendMessage(WM_COMMAND, IDCANCEL);
  }));
  steps.push_back(ScreenDriver::Advance(300));
  steps.push_back(ScreenDriver::Call([&] {
    EXPECT_EQ(TopLevel<CNewWizardDlg>(), nullptr);
    ASSERT_NE(Channels(), nullptr);
    EXPECT_EQ(Channels()->count, 0);
  }));
  Run(steps);
  EXPECT_TRUE(welcomed);
  EXPECT_TRUE(wizardShown);
}

// New opens the wizard; a channel saved in it is in the list file and the list is loaded again.
TEST_P(WizardProgram, ChannelSavedInTheWizardIsListed) {
  WriteChannels();
  Start();
  // Stays -1 if the step that reads the count is not reached, which the check for a count above 0
  // at the end then reports.
  int before = -1;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          ASSERT_NE(Channels(), nullptr);
                                          before = Channels()->count;
                                          // Posted, not sent: the step returns at once and the
                                          // wizard is opened from the program's message loop,
                                          // where the following steps find it.
                                          View()->PostMessage(WM_COMMAND, ID_NEW);
                                        }),
                                        ScreenDriver::Advance(300)};
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    ASSERT_NE(wizard->m_pFirstPage, nullptr);
    // Calls the menu's handler directly with the page's window and the row's id, as if the row had
    // been chosen. The wizard then needs some time to put the input page in place of the first
    // page, hence the pause after it.
    CNewChannelDlg::OnMenuItem(wizard->m_pFirstPage->m_hWnd, 0, kRowFeedAddress, nullptr);
  }));
  steps.push_back(ScreenDriver::Advance(200));
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    CNewInputUrlDlg* page = wizard->m_pInputPage;
    ASSERT_NE(page, nullptr);
    page->m_strUrl = u"https://news.example/feed.xml";
    page->m_strTitle = u"Example News";
    // The fields were set behind the menu's back, so the menu has to be built again from them; on
    // touch the Save row is there only when both values are filled in.
    page->BuildMenu(1);
    if (layout.touch) {
      CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, kInputRowAction, nullptr);
    } else {
      // The edit box has a text of its own. It is hidden so that this text does not replace the
      // address set above when OK is handled.
      page->m_Edit.ShowWindow(SW_HIDE);
      wizard->SendMessage(WM_COMMAND, IDOK);
    }
  }));
  steps.push_back(ScreenDriver::Advance(500));
  steps.push_back(ScreenDriver::Call([&] {
    EXPECT_EQ(TopLevel<CNewWizardDlg>(), nullptr);
    ASSERT_NE(Channels(), nullptr);
    EXPECT_EQ(Channels()->count, before + 1) << "the list is loaded again";
  }));
  Run(steps);
  EXPECT_GT(before, 0);
  // The count above comes from the list in the program's memory; this looks at the file, so both
  // the saving and the loading again are covered.
  EXPECT_NE(ReadText(folder->Data("Channels.opml")).find("https://news.example/feed.xml"), std::string::npos);
}

// The account typed into the wizard, then Refresh: the program signs in with it and the subscriptions that pass the
// label filter land in "Google Reader".
TEST_P(WizardProgram, AccountFromTheWizardSignsInAtRefresh) {
  // The subscription list is fetched into the program folder: another test syncing at once would take it away.
  TEST_IN_OWN_PROGRAM_FOLDER();
  PhoneFolder pki{"wizard-reader-pki"};
  TestCertificates certificates;
  ASSERT_TRUE(certificates.Make(pki.Path()));
  // Set before Start, because the TLS layer reads the CA file once. A later change would not reach
  // it.
  setenv("TARVEL_CA_FILE", certificates.CaFile().c_str(), 1);
  ReaderTestServer reader;
  ASSERT_TRUE(reader.Start(certificates.CertificateFile(), certificates.KeyFile()));
  reader.email = "reader";
  // Two subscriptions with different labels. The account below is given the label "news", so the
  // "Daily" feed has to arrive and the "Other" feed, labelled "misc", has to stay out.
  reader.subscriptionList =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<object><list name=\"subscriptions\">"
      "<object><string name=\"id\">feed/http://a.example/news</string><string name=\"title\">Daily</string>"
      "<list name=\"categories\"><object><string name=\"label\">news</string></object></list></object>"
      "<object><string name=\"id\">feed/http://b.example/other</string><string name=\"title\">Other</string>"
      "<list name=\"categories\"><object><string name=\"label\">misc</string></object></list></object>"
      "</list></object>\n";
  reader.feeds["http://a.example/news"] =
      "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Daily</title></feed>";
  // The server's port is known only after its Start, and the program has to find the setting when
  // it signs in, so this line stands between the two.
  AppTestFolder::SetSettingString(u"ServiceHost", CString(("localhost:" + std::to_string(reader.Port())).c_str()));
  // The list starts with one empty folder, so a feed address found in it later can only have come
  // from the sync.
  WriteChannels("<?xml version=\"1.0\"?><opml version=\"1.0\"><head/><body><outline text=\"News\"/></body></opml>");
  Start();
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          ASSERT_NE(View(), nullptr);
                                          View()->PostMessage(WM_COMMAND, ID_NEW);
                                        }),
                                        ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
                                          ASSERT_NE(wizard, nullptr);
                                          CNewChannelDlg::OnMenuItem(wizard->m_pFirstPage->m_hWnd, 0, kRowGoogleReader,
                                                                     nullptr);
                                        }),
                                        ScreenDriver::Advance(200)};
  // Touch: each row's editor, saved; soft keys: the edit box over the row, then Down.
  const char16_t* values[] = {u"reader", u"s&cret", u"news"};
  const int rows[] = {kInputRowFirst, kInputRowSecond, kInputRowThird};
  for (int i = 0; i < 3; ++i) {
    const char16_t* value = values[i];
    int row = rows[i];
    if (layout.touch) {
      // row is captured by value, as value is below: the steps run after this loop is over, when
      // its local variables are gone.
      steps.push_back(ScreenDriver::Call([row] {
        CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
        ASSERT_NE(wizard, nullptr);
        CNewInputUrlDlg::OnMenuItem(wizard->m_pInputPage->m_hWnd, 0, row, nullptr);
      }));
      // Inside the editor's loop.
      steps.push_back(ScreenDriver::Call([value] {
        // The row chosen in the step before has opened the editor's modal loop, and this step runs
        // inside it. Saving closes the editor and lets the earlier step's call return.
        CEditorDlg* editor = TopLevel<CEditorDlg>();
        ASSERT_NE(editor, nullptr);
        (editor->m_bPassword ? editor->m_editPassword : editor->m_editText).SetWindowText(value);
        editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
      }));
      continue;
    }
    steps.push_back(ScreenDriver::Call([value] {
      CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
      ASSERT_NE(wizard, nullptr);
      CNewInputUrlDlg* page = wizard->m_pInputPage;
      ASSERT_NE(page, nullptr);
      page->m_Edit.SetWindowText(value);
      page->m_Edit.SetFocus();
    }));
    // Leaving the row is what stores the typed text. Down also moves the selection on, so the next
    // pass finds its own row under the edit box.
    steps.push_back(ScreenDriver::Key(VK_DOWN));
  }
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    CNewInputUrlDlg::OnMenuItem(wizard->m_pInputPage->m_hWnd, 0, kInputRowAction, nullptr);  // Sync on
    // Sent after the sync row was switched on, because that row exists only once the account
    // values are filled in. The wizard closes, and the next steps check this before they ask for a
    // refresh.
    wizard->SendMessage(WM_COMMAND, ID_WIZARD_FINISH);
  }));
  steps.push_back(ScreenDriver::Advance(300));
  steps.push_back(ScreenDriver::Call([&] {
    EXPECT_EQ(TopLevel<CNewWizardDlg>(), nullptr);
    View()->PostMessage(WM_COMMAND, ID_REFRESH);
  }));
  // A step whose function returns false is tried again, so this one waits until the server has
  // seen the request for the subscription list. The next step waits in the same way for the result
  // to reach the file.
  steps.push_back(ScreenDriver::Step{0, [&] { return reader.CountPath("/reader/api/0/subscription/list") > 0; },
                                     "subscriptions asked for"});
  steps.push_back(ScreenDriver::Step{
      0, [&] { return ReadText(folder->Data("Channels.opml")).find("a.example") != std::string::npos; },
      "subscriptions landed"});
  // Gives the rest of the sync time to finish, so that the "misc" feed, had it passed the filter,
  // could also have landed before the list is checked.
  steps.push_back(ScreenDriver::Advance(2000));
  Run(steps);
  // Whatever the server noted as wrong in the requests is reported as a failure of this test, one
  // for each note.
  for (const std::string& complaint : reader.Complaints()) ADD_FAILURE() << complaint;
  std::string list = ReadText(folder->Data("Channels.opml"));
  EXPECT_NE(list.find("http://a.example/news"), std::string::npos) << list;
  EXPECT_EQ(list.find("http://b.example/other"), std::string::npos) << list;
  EXPECT_NE(list.find("Google Reader"), std::string::npos) << list;
  reader.Stop();
  unsetenv("TARVEL_CA_FILE");
}

// A file's feeds the program lists already are not offered on the OPML page.
TEST_P(WizardProgram, ImportPageLeavesOutListedFeeds) {
  WriteChannels();
  WriteText(folder->Data("chosen.opml"),
            "<opml><body><outline text=\"Mixed\">"
            "<outline text=\"Alpha again\" xmlUrl=\"http://127.0.0.1/alpha.xml\"/>"
            "<outline text=\"Fresh Feed\" xmlUrl=\"https://fresh.example/feed\"/></outline></body></opml>");
  Start();
  std::vector<std::string> rows;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          View()->PostMessage(WM_COMMAND, ID_NEW);
                                        }),
                                        ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
                                          ASSERT_NE(wizard, nullptr);
                                          // Puts the page in the state that the file chooser
                                          // leaves behind, mode and path, and then asks for the
                                          // next page. The chooser itself is not opened.
                                          wizard->m_pFirstPage->m_nMode = kModeOpmlList;
                                          wizard->m_pFirstPage->m_strOpmlPath = folder->DataPhone("chosen.opml");
                                          wizard->SendMessage(WM_WIZARD_NEXT, 1);
                                        }),
                                        ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                                          CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
                                          ASSERT_NE(wizard, nullptr);
                                          ASSERT_NE(wizard->m_pOpmlPage, nullptr);
                                          wizard->m_pOpmlPage->Menu()->SelectById(kImportChooseRow, true);
                                        }),
                                        ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(300)};
  // Into the folder, then its rows.
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    CTouchMenu* menu = wizard->m_pOpmlPage->Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->currentList->items.empty());
    // The folder's id is given out by the page, so it is taken from the list. "Mixed" is the
    // file's single outline at the top, which makes the first row the right one.
    menu->SelectById(menu->currentList->items.front()->commandId, true);
  }));
  steps.push_back(ScreenDriver::Key(VK_RETURN));
  steps.push_back(ScreenDriver::Advance(300));
  steps.push_back(ScreenDriver::Call([&] {
    CNewWizardDlg* wizard = TopLevel<CNewWizardDlg>();
    ASSERT_NE(wizard, nullptr);
    CTouchMenu* menu = wizard->m_pOpmlPage->Menu();
    // The texts are copied out here because the menu goes away with the wizard, which the next
    // line ends without importing a feed.
    for (CTouchMenuItem* row : menu->currentList->items) rows.push_back(Utf8Of(CString(row->rowText.GetText())));
    wizard->EndDialog(IDCANCEL);
  }));
  Run(steps);
  // The missing "Alpha again" proves something only together with the present "Fresh Feed": an
  // empty list would pass the second check alone.
  bool fresh = false, alpha = false;
  for (const std::string& row : rows) {
    fresh = fresh || row == "Fresh Feed";
    alpha = alpha || row == "Alpha again";
  }
  EXPECT_TRUE(fresh) << rows.size();
  EXPECT_FALSE(alpha);
}

// Runs each test above once for every layout that AllLayouts gives, with the layout in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Layouts, WizardProgram, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
