// Each page on the screen in both layouts and both screen sizes: what it shows with nothing stored, that Cancel
// writes nothing, and that without a menu bar it neither opens nor writes.
#include "OptionsTestSupport.h"

#include <memory>

namespace {

struct PageKind {
  const char* name;
  std::function<std::unique_ptr<CDialog>()> make;
};

const std::vector<PageKind>& Pages() {
  static const std::vector<PageKind> pages = {
      {"auto-update", [] { return std::make_unique<COptionAutoUpdateDlg>(); }},
      {"general", [] { return std::make_unique<COptionDownloadDlg>(); }},
      {"network", [] { return std::make_unique<COptionNetworkDlg>(); }},
      {"storage", [] { return std::make_unique<COptionStorageDlg>(); }},
  };
  return pages;
}

class PagesOnScreen : public OptionsTest {};

TEST_F(PagesOnScreen, DefaultsShownAndCancelWritesNothing) {
  for (const PageKind& kind : Pages()) {
    for (const Screen& screen : Screens()) {
      SCOPED_TRACE(std::string(kind.name) + " " + screen.Name());
      auto page = kind.make();
      std::string name = std::string(kind.name) + "-" + screen.Name();
      bool golden = screen.touch;
      EXPECT_EQ(Run(*page, screen, [&] {
        if (golden) ExpectPageGolden(page->m_hWnd, name);
      }, false, name), IDCANCEL);
      EXPECT_TRUE(NothingStored());
    }
  }
}

TEST_F(PagesOnScreen, GeneralInLandscape) {
  for (const Screen& screen : {Screen{320, 240, 96, true}, Screen{640, 480, 192, true}}) {
    COptionDownloadDlg page;
    std::string name = "general-" + screen.Name();
    Run(page, screen, [&] {
      ExpectPageGolden(page.m_hWnd, name);
      CRect limit;
      page.m_limitLabel.GetWindowRect(&limit);
      EXPECT_EQ(limit.Height(), 16 * screen.dpi / 96);
    }, false, name);
  }
}

TEST_F(PagesOnScreen, NoMenuBarNoPageNothingWritten) {
  shell::SetMenuBarFailure(true);
  for (const PageKind& kind : Pages()) {
    SCOPED_TRACE(kind.name);
    auto page = kind.make();
    bool shown = false;
    g_bTouchEdition = 1;
    ScreenDriver driver(240, 320, 96);
    driver.Add(ScreenDriver::Call([&] { shown = page->m_hWnd && ::IsWindowVisible(page->m_hWnd); }));
    EXPECT_EQ(page->DoModal(), -1);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(NothingStored());
  }
}

TEST_F(PagesOnScreen, CommandsOpenTheirPages) {
  for (UINT command : {ID_OPTIONS_AUTO_UPDATE, ID_OPTIONS_GENERAL, ID_OPTIONS_NETWORK, ID_OPTIONS_STORAGE}) {
    ScreenDriver driver(240, 320, 96);
    CString title;
    driver.Add(ScreenDriver::Call([&] {
      HWND active = GetActiveWindow();
      ASSERT_TRUE(active);
      WCHAR text[64] = {};
      GetWindowText(GetDlgItem(active, 1006), text, 64);
      title = text;
      SendMessage(active, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_TRUE(RunOptionsCommand(command));
    EXPECT_FALSE(title.IsEmpty());
  }
  EXPECT_FALSE(RunOptionsCommand(32793));
}

}  // namespace
