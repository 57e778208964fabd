// Each page on the screen in both layouts and both screen sizes: what it shows with nothing stored, that Cancel
// writes nothing, and that without a menu bar it neither opens nor writes.
#include "OptionsTestSupport.h"

#include <memory>

namespace {

// The factory returns the base class, so one loop can run each kind of page. The name goes into
// traces and golden names.
struct PageKind {
  const char* name;
  std::function<std::unique_ptr<CDialog>()> make;
};

// The list is built on the first call and then shared. It holds factories rather than pages, so
// each run starts with a fresh page object.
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

// One screen a test: the screen's scale is read once a process, as the program reads it.
class PagesOnEachScreen : public OptionsTest, public ::testing::WithParamInterface<Screen> {};

// Test names may not contain a dash, so dashes become underscores. The dpi is added to keep
// screens of equal name apart.
std::string ScreenTestName(const ::testing::TestParamInfo<Screen>& info) {
  std::string name = info.param.Name() + "_" + std::to_string(info.param.dpi);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

TEST_P(PagesOnEachScreen, DefaultsShownAndCancelWritesNothing) {
  const Screen& screen = GetParam();
  for (const PageKind& kind : Pages()) {
    SCOPED_TRACE(std::string(kind.name) + " " + screen.Name());
    Prepare(screen);
    auto page = kind.make();
    std::string name = std::string(kind.name) + "-" + screen.Name();
    // Only the touch layout is compared with a golden image. The soft key layout is still opened,
    // cancelled and checked for writes.
    bool golden = screen.touch;
    EXPECT_EQ(Run(*page, screen, [&] {
      if (golden) ExpectPageGolden(page->m_hWnd, name);
    }, false, name), IDCANCEL);
    // Checked after each page, while the trace still names it, so a failure points to the page
    // that wrote.
    EXPECT_TRUE(NothingStored());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PagesOnEachScreen, ::testing::ValuesIn(Screens()), ScreenTestName);

// Both measures are scaled by dpi / 96 before use: a rowStep of 18 means 36 pixels at 192 dpi.
struct GeneralCase {
  Screen screen;
  int labelHeight, rowStep;  // at 96 dpi
};

class GeneralPageOnScreen : public OptionsTest, public ::testing::WithParamInterface<GeneralCase> {};

TEST_P(GeneralPageOnScreen, LayoutInBothOrientations) {
  const GeneralCase& c = GetParam();
  {
    SCOPED_TRACE(c.screen.Name());
    Prepare(c.screen);
    COptionDownloadDlg page;
    std::string name = "general-" + c.screen.Name();
    bool landscape = c.screen.width > c.screen.height;
    Run(page, c.screen, [&] {
      if (landscape) ExpectPageGolden(page.m_hWnd, name);
      // GetWindowRect answers in screen coordinates, so the rectangle is converted to the page's
      // own before it is compared with the client area.
      auto place = [&](CWnd& control) {
        CRect r;
        control.GetWindowRect(&r);
        page.ScreenToClient(&r);
        return r;
      };
      CRect limit = place(page.m_limitLabel);
      EXPECT_EQ(limit.Height(), c.labelHeight * c.screen.dpi / 96);
      EXPECT_EQ(place(page.m_articles).top - limit.top, c.rowStep * c.screen.dpi / 96);
      // One line of the limit text fits the label in landscape.
      if (landscape) {
        HWND label = page.m_limitLabel.m_hWnd;
        HDC dc = ::GetDC(label);
        // A fresh device context does not carry the label's font, so the font is selected before
        // measuring. The old one is put back before the context is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(label, WM_GETFONT, 0, 0)));
        WCHAR text[128] = {};
        int length = ::GetWindowText(label, text, 128);
        SIZE extent{};
        GetTextExtentPoint32(dc, text, length, &extent);
        SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        EXPECT_LE(extent.cx, limit.Width());
      }
      // Every control lies in the page, above the menu bar, and the check boxes do not overlap.
      CRect client;
      page.GetClientRect(&client);
      // The controls have different classes, and a braced list needs one element type, hence the
      // casts to CWnd.
      for (CWnd* control : {static_cast<CWnd*>(&page.m_limitLabel), static_cast<CWnd*>(&page.m_articles),
                            static_cast<CWnd*>(&page.m_articlesSpin), static_cast<CWnd*>(&page.m_pellumLabel),
                            static_cast<CWnd*>(&page.m_pellum), static_cast<CWnd*>(&page.m_pellumSpin),
                            static_cast<CWnd*>(&page.m_images), static_cast<CWnd*>(&page.m_fulltext),
                            static_cast<CWnd*>(&page.m_fullScreen)}) {
        CRect r = place(*control);
        EXPECT_GE(r.top, client.top) << control->GetDlgCtrlID();
        EXPECT_LE(r.bottom, client.bottom) << control->GetDlgCtrlID();
        EXPECT_LE(r.right, client.right) << control->GetDlgCtrlID();
      }
      // Equality is allowed: a rectangle's bottom edge lies just outside it, so a control starting
      // there touches the one above without overlapping.
      EXPECT_GE(place(page.m_images).top, place(page.m_pellumLabel).bottom);
      EXPECT_GE(place(page.m_fulltext).top, place(page.m_images).bottom);
      EXPECT_GE(place(page.m_fullScreen).top, place(page.m_fulltext).bottom);
    }, false, name);
  }
}

// The 192 dpi screens are the 96 dpi ones at twice the size, so each pair shares its expected
// numbers. Portrait has a taller label, 30 against 16.
INSTANTIATE_TEST_SUITE_P(Screens, GeneralPageOnScreen,
                         ::testing::Values(GeneralCase{{320, 240, 96, true}, 16, 18},
                                           GeneralCase{{640, 480, 192, true}, 16, 18},
                                           GeneralCase{{240, 320, 96, true}, 30, 32},
                                           GeneralCase{{480, 640, 192, true}, 30, 32}),
                         [](const ::testing::TestParamInfo<GeneralCase>& info) {
                           // The screen is wrapped in a parameter info of its own so that
                           // ScreenTestName can serve both suites.
                           return ScreenTestName(::testing::TestParamInfo<Screen>(info.param.screen, info.index));
                         });

TEST_F(PagesOnScreen, NoMenuBarNoPageNothingWritten) {
  shell::SetMenuBarFailure(true);
  for (const PageKind& kind : Pages()) {
    SCOPED_TRACE(kind.name);
    auto page = kind.make();
    bool shown = false;
    g_bTouchEdition = 1;
    ScreenDriver driver(240, 320, 96);
    // The result is kept in a variable because the page may have no window at all. If the call
    // never runs, shown stays false, which is the expected answer.
    driver.Add(ScreenDriver::Call([&] { shown = page->m_hWnd && ::IsWindowVisible(page->m_hWnd); }));
    // -1 is what DoModal returns when the dialog could not be created, which sets it apart from a
    // cancelled page.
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
      // RunOptionsCommand makes the page itself, so the test holds no page object and finds the
      // window as the active one. The title must be copied before the cancel below closes it.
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
  // The return value tells whether the command belongs to one of these pages; this one does not.
  EXPECT_FALSE(RunOptionsCommand(32793));
}

}  // namespace
