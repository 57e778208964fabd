/*
 * Runs property sheets on a simulated screen and cuts an image list from a bitmap. The sheet tests
 * queue their steps first; DoModal then blocks while those steps look at the sheet from inside and
 * tap a tab, press a key or send a command. Pages count their callbacks, and the counts are read
 * again after DoModal returns, when the windows are gone but the page objects still live.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "afxdlgs.h"

namespace {

class MfcSheets : public ::testing::Test {
protected:
  // Clears windows that a failed test may have left, testing each handle again because destroying
  // one window can remove another in the list. Temporary objects go after the windows they refer
  // to.
  void TearDown() override {
    for (HWND h : user::TopLevelWindows())
      if (IsWindow(h)) DestroyWindow(h);
    CWnd::DeleteTempMap();
  }
};

class CCountingPage : public CPropertyPage {
public:
  using CPropertyPage::CPropertyPage;
  // The counters outlive the page's window, so they can still be read after the sheet has closed.
  int setActive = 0, killActive = 0, oks = 0, cancels = 0;
  BOOL OnSetActive() override { return ++setActive, TRUE; }
  // Keeps the base class's answer, since FALSE would hold the sheet on this page.
  BOOL OnKillActive() override {
    ++killActive;
    return CPropertyPage::OnKillActive();
  }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
};

// The buffer starts zeroed, so a failed GetItem gives an empty string; 64 counts the terminator as
// well.
std::u16string TabText(CTabCtrl* tab, int index) {
  WCHAR text[64] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  tab->GetItem(index, &item);
  return text;
}

// The pen input is merely injected here. The tab changes once the sheet's message loop handles it,
// so the effect has to be checked in a later step.
void TapTab(CTabCtrl* tab, int index) {
  CRect r;
  tab->GetItemRect(index, &r);
  tab->ClientToScreen(&r);
  CPoint c = r.CenterPoint();
  user::InjectPen(user::Pen::Down, c.x, c.y);
  user::InjectPen(user::Pen::Up, c.x, c.y);
}

// Pages are made when first shown; the tabs lie along the bottom; the caption comes from the string id.
TEST_F(MfcSheets, PagesAreMadeWhenFirstShownWithTabsAtTheBottom) {
  struct Screen {
    int width, height, dpi;
    const char* name;
  } screens[] = {{480, 640, 192, "sheet-480x640"}, {240, 320, 96, "sheet-240x320"}};
  // Both screens have the same logical size: 480x640 at 192 dpi equals 240x320 at 96.
  for (const Screen& s : screens) {
    ScreenDriver driver(s.width, s.height, s.dpi);
    CPropertySheet sheet(301u);
    CCountingPage general(220);
    CCountingPage named(221, 302);
    sheet.AddPage(&general);
    sheet.AddPage(&named);
    EXPECT_EQ(sheet.GetTabControl(), nullptr);  // no window yet
    // Runs inside DoModal. A failed ASSERT leaves just this step, and the queued steps after it
    // still apply.
    driver.Add(ScreenDriver::Call([&] {
      CTabCtrl* tab = sheet.GetTabControl();
      ASSERT_NE(tab, nullptr);
      EXPECT_TRUE(tab->GetStyle() & TCS_BOTTOM);
      EXPECT_EQ(tab->GetItemCount(), 2);
      EXPECT_EQ(TabText(tab, 0), u"General");  // the template's caption
      EXPECT_EQ(TabText(tab, 1), u"Named");    // the caption string
      CString title;
      sheet.GetWindowText(title);
      EXPECT_EQ(std::u16string(title), u"Options");
      CRect sheetRect, client, tabRect, pageRect;
      sheet.GetWindowRect(&sheetRect);
      EXPECT_EQ(sheetRect.Width(), s.width);  // full screen
      EXPECT_EQ(sheetRect.bottom, s.height);
      sheet.GetClientRect(&client);
      tab->GetWindowRect(&tabRect);
      sheet.ScreenToClient(&tabRect);
      EXPECT_EQ(tabRect.bottom, client.bottom);
      EXPECT_GT(tabRect.top, client.Height() / 2);
      ASSERT_NE(general.m_hWnd, nullptr);
      EXPECT_EQ(named.m_hWnd, nullptr);  // not shown yet
      EXPECT_TRUE(general.GetStyle() & WS_CHILD);
      general.GetWindowRect(&pageRect);
      sheet.ScreenToClient(&pageRect);
      EXPECT_EQ(pageRect.bottom, tabRect.top);
      EXPECT_EQ(sheet.GetActiveIndex(), 0);
      EXPECT_EQ(general.setActive, 1);
      std::string path = std::string(::testing::TempDir()) + s.name + ".png";
      UpdateWindow(sheet.m_hWnd);
      ScreenDriver::SaveScreen(path);
      // Comes last in the step, so that the switch of pages happens between this step and the
      // next.
      TapTab(tab, 1);
    }));
    driver.Add(ScreenDriver::Call([&] {
      ASSERT_NE(named.m_hWnd, nullptr);
      EXPECT_EQ(::GetParent(named.m_hWnd), sheet.m_hWnd);
      EXPECT_TRUE(named.IsWindowVisible());
      EXPECT_FALSE(general.IsWindowVisible());
      EXPECT_EQ(general.killActive, 1);
      EXPECT_EQ(sheet.GetActiveIndex(), 1);
      EXPECT_EQ(sheet.GetActivePage(), &named);
    }));
    driver.Add(ScreenDriver::Key(VK_ESCAPE));  // in the page: the sheet cancels
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Both pages had been shown by then, so both are told of the cancel.
    EXPECT_EQ(general.cancels, 1);
    EXPECT_EQ(named.cancels, 1);
    EXPECT_EQ(general.m_hWnd, nullptr);
    EXPECT_EQ(named.m_hWnd, nullptr);
    // The task bar is a separate window that outlives the sheet. Without this, the next pass would
    // start with a bar made for another screen size.
    if (HWND bar = shell::TaskBar()) DestroyWindow(bar);
  }
}

TEST_F(MfcSheets, OkReachesOnlyThePagesThatWereMade) {
  ScreenDriver driver(240, 320, 96);
  // Start page 1 is the second page, so the first is never shown and gets neither a window nor a
  // callback.
  CPropertySheet sheet(u"Plain", nullptr, 1);
  CCountingPage general(220);
  CCountingPage named(221, 302);
  sheet.AddPage(&general);
  sheet.AddPage(&named);
  driver.Add(ScreenDriver::Call([&] {
    EXPECT_EQ(sheet.GetActivePage(), &named);  // the start page
    EXPECT_EQ(general.m_hWnd, nullptr);
    sheet.SendMessage(WM_COMMAND, IDOK);  // the task bar's OK
  }));
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(named.oks, 1);
  // OK also asks the active page to give way, so killActive counts 1 although no other page was
  // opened.
  EXPECT_EQ(named.killActive, 1);
  EXPECT_EQ(general.oks, 0);
  EXPECT_EQ(general.setActive, 0);
}

// An image list cut from a bitmap strip, the mask colour transparent.
TEST_F(MfcSheets, ImageListFromABitmapWithAMaskColour) {
  ScreenDriver driver(240, 320, 96);
  CImageList images;
  // With images 4 pixels wide, a count of 2 means that the strip is cut by its own width.
  ASSERT_TRUE(images.Create(320, 4, 1, RGB(255, 0, 255)));
  EXPECT_EQ(images.GetImageCount(), 2);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap target;
  ASSERT_TRUE(target.CreateBitmap(8, 4, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&target);
  // Blue appears in neither of the two image colours checked below, so a blue pixel shows that the
  // mask let the background through.
  dc.FillSolidRect(0, 0, 8, 4, RGB(0, 0, 255));
  images.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
  images.Draw(&dc, 1, CPoint(4, 0), ILD_TRANSPARENT);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));  // masked: the background stays
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 0, 0));
  // The second image is drawn at x = 4, so target pixel (5, 2) is its column 1, row 2.
  EXPECT_EQ(dc.GetPixel(5, 2), RGB(0, 255, 0));
  // target is declared after dc and so destroyed before it; a bitmap still selected into a DC
  // can't be deleted.
  dc.SelectObject(old);
  EXPECT_FALSE(images.Create(999, 4, 1, RGB(255, 0, 255)));  // no such bitmap
}

}  // namespace
