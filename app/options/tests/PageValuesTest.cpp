// What the automatic-update, general and network pages show of the stored values and what OK stores.
#include "OptionsTestSupport.h"

#include "RunLog.h"

namespace {

// Tests here use Run with a callback that acts while the page is open. The flag after it says how
// the page is closed: true presses OK and false cancels. Stored values are read back after Run
// returns.
class AutoUpdatePage : public OptionsTest {};

TEST_F(AutoUpdatePage, StoredFiveShowsScheduleAndOkStoresThree) {
  // A stored 5 comes up as list position 3, the schedule entry, and OK writes that position. The
  // setting therefore reads 3 afterwards and the 5 does not survive a round trip.
  WriteSettingInt(u"AutoUpdateMode", 5);
  WriteSettingInt(u"AutoUpdateScheduleHour", 7);
  WriteSettingInt(u"AutoUpdateScheduleMinute", 30);
  COptionAutoUpdateDlg page;
  EXPECT_EQ(Run(page, kSmall, [&] {
    EXPECT_EQ(page.m_mode.GetCurSel(), 3);
    EXPECT_TRUE(page.m_time.IsWindowVisible());
    EXPECT_FALSE(page.m_number.IsWindowVisible());
  }, true, "auto-update-schedule-240x320"), IDOK);
  // The 99 is the fallback for a missing setting. It differs from each expected value, so a
  // setting that was never written fails the check.
  EXPECT_EQ(GetSettingInt(u"AutoUpdateMode", 99), 3u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateScheduleHour", 99), 7u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateScheduleMinute", 99), 30u);
}

TEST_F(AutoUpdatePage, SwitchingTheModeSwapsPickerListsAndCaption) {
  COptionAutoUpdateDlg page;
  Run(page, kSmall, [&] {
    CString caption;
    page.m_intervalCaption.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Don't update more than once every:"));
    EXPECT_FALSE(page.m_time.IsWindowVisible());
    page.m_mode.SetCurSel(3);
    // SetCurSel sends no CBN_SELCHANGE, so the test sends the notification itself. Without it the
    // page would not learn of the new mode and would swap nothing.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1012, CBN_SELCHANGE), reinterpret_cast<LPARAM>(page.m_mode.m_hWnd));
    page.m_intervalCaption.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Auto Update Time:"));
    EXPECT_TRUE(page.m_time.IsWindowVisible());
    EXPECT_FALSE(page.m_unit.IsWindowVisible());
    // Going back to position 1 on the same page checks that the swap also undoes itself: the time
    // picker hides and the unit list returns.
    page.m_mode.SetCurSel(1);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1012, CBN_SELCHANGE), reinterpret_cast<LPARAM>(page.m_mode.m_hWnd));
    EXPECT_FALSE(page.m_time.IsWindowVisible());
    EXPECT_TRUE(page.m_unit.IsWindowVisible());
  }, false);
}

TEST_F(AutoUpdatePage, OkInModeOneStoresThePickersTimeAndPositions) {
  COptionAutoUpdateDlg page;
  Run(page, kSmall, [&] {
    // With nothing stored the number list stands at position 19 and the unit list at 0.
    EXPECT_EQ(page.m_number.GetCurSel(), 19);
    EXPECT_EQ(page.m_unit.GetCurSel(), 0);
    page.m_mode.SetCurSel(1);
    page.m_number.SetCurSel(4);
    page.m_unit.SetCurSel(2);
    SYSTEMTIME time{};
    // Reading the picker first fills in a valid date as well. Only the time fields are changed
    // below, so SetTime gets a complete SYSTEMTIME.
    page.m_time.GetTime(&time);
    EXPECT_EQ(time.wHour, 12);
    time.wHour = 6;
    time.wMinute = 5;
    time.wSecond = 4;
    page.m_time.SetTime(&time);
  }, true);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateMode", 99), 1u);
  // The interval is stored as list positions, not as the texts shown: position 4 is stored as 4.
  // The schedule time is stored too, although mode 1 hides its picker.
  EXPECT_EQ(GetSettingInt(u"AutoUpdateTimeNum", 99), 4u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateTimeUnit", 99), 2u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateScheduleHour", 99), 6u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateScheduleMinute", 99), 5u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateScheduleSecond", 99), 4u);
}

TEST_F(AutoUpdatePage, ValuesOutsideTheListsAreKept) {
  WriteSettingInt(u"AutoUpdateTimeNum", 25);
  WriteSettingInt(u"AutoUpdateTimeUnit", 7);
  COptionAutoUpdateDlg page;
  Run(page, kSmall, [&] {
    // Neither 25 nor 7 is a position in its list, so both lists show no selection. OK must then
    // leave the stored values alone instead of writing the -1.
    EXPECT_EQ(page.m_number.GetCurSel(), -1);
    EXPECT_EQ(page.m_unit.GetCurSel(), -1);
  }, true);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateTimeNum", 99), 25u);
  EXPECT_EQ(GetSettingInt(u"AutoUpdateTimeUnit", 99), 7u);
}

// Counts message 0x880 in the window's own user data, which starts at zero for a new window, so
// each listener begins a fresh count.
LRESULT CALLBACK CountChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x880) SetWindowLongPtr(window, GWLP_USERDATA, GetWindowLongPtr(window, GWLP_USERDATA) + 1);
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(AutoUpdatePage, OkBroadcastsTheChangeAndCancelDoesNot) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CountChanges;
  wc.lpszClassName = u"OptionsTestListener";
  RegisterClass(&wc);
  for (bool ok : {false, true}) {
    ScreenDriver driver(240, 320, 96);
    // A popup without a parent is a top-level window, the kind a broadcast reaches. It has to
    // exist before the page closes, or it would miss the message.
    HWND listener = CreateWindowEx(0, u"OptionsTestListener", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(listener);
    COptionAutoUpdateDlg page;
    // DoModal does not return until the page closes, so the closing command is queued beforehand
    // and runs while the page is open.
    driver.Add(ScreenDriver::Call([&] { page.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL); }));
    page.DoModal();
    // Emptying the queue delivers a change message that was posted rather than sent. Otherwise it
    // could still be waiting when the count is read.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(GetWindowLongPtr(listener, GWLP_USERDATA), ok ? 1 : 0);
    DestroyWindow(listener);
  }
}

class GeneralPage : public OptionsTest {};

struct StoredCase {
  DWORD articles, pellum;
  const char16_t* shownArticles;
  const char16_t* shownPellum;
};

TEST_F(GeneralPage, StoredValuesAreBroughtIntoTheirBounds) {
  // Articles are held to 1 to 500, and the second value may not exceed the articles. So 900 shows
  // as 500, the pair 10 and 15 shows as 10 and 10, and two zeros become 1 and 1.
  const StoredCase cases[] = {{900, 15, u"500", u"15"}, {10, 15, u"10", u"10"}, {0, 0, u"1", u"1"},
                              {50, 15, u"50", u"15"}};
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.articles);
    WriteSettingInt(u"ArticlesNumber", c.articles);
    WriteSettingInt(u"PellumNumber", c.pellum);
    COptionDownloadDlg page;
    Run(page, kSmall, [&] {
      CString a, g;
      page.m_articles.GetWindowText(a);
      page.m_pellum.GetWindowText(g);
      EXPECT_EQ(a, CString(c.shownArticles));
      EXPECT_EQ(g, CString(c.shownPellum));
      // The spin control runs backwards: its position is 500 less the value, so 500 articles is
      // position 0 and 1 article is position 499.
      EXPECT_EQ(page.m_articlesSpin.GetPos(), 500 - _wtoi(c.shownArticles));
    }, true);
    // OK writes the bounded number, so a stored 900 is 500 afterwards.
    EXPECT_EQ(GetSettingInt(u"ArticlesNumber", 0), static_cast<DWORD>(_wtoi(c.shownArticles)));
  }
}

// A true in selected demands that the whole text be selected. With false the selection is not
// checked.
struct TypedCase {
  const char16_t* typed;
  const char16_t* shown;
  bool selected;
};

TEST_F(GeneralPage, TypedArticlesAreClampedAndSelected) {
  // Empty text and letters count as too small and become 1, just as 0 does. 700 is cut to 500, and
  // 42 lies within the bounds and stays.
  const TypedCase cases[] = {{u"0", u"1", true}, {u"", u"1", true}, {u"abc", u"1", true}, {u"700", u"500", true},
                             {u"42", u"42", false}};
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)).size());
    COptionDownloadDlg page;
    Run(page, kSmall, [&] {
      // Setting an edit control's text notifies its parent before the call returns, so the
      // correction is already in place when the text is read back.
      page.m_articles.SetWindowText(c.typed);
      CString text;
      page.m_articles.GetWindowText(text);
      EXPECT_EQ(text, CString(c.shown));
      int start = 0, end = 0;
      page.m_articles.GetSel(start, end);
      // A corrected text is selected from end to end, so the next key typed replaces it instead of
      // adding to it.
      if (c.selected) {
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, text.GetLength());
      }
      EXPECT_EQ(page.m_articlesSpin.GetPos(), 500 - _wtoi(c.shown));
    }, true);
    EXPECT_EQ(GetSettingInt(u"ArticlesNumber", 0), static_cast<DWORD>(_wtoi(c.shown)));
  }
}

TEST_F(GeneralPage, PellumAboveArticlesIsCorrectedButNotAfterwards) {
  COptionDownloadDlg page;
  Run(page, kSmall, [&] {
    // The order matters: with articles at 30, the 40 typed next is over the limit and becomes 30.
    // Lowering the articles to 20 afterwards does not touch the other box.
    page.m_articles.SetWindowText(u"30");
    page.m_pellum.SetWindowText(u"40");
    CString text;
    page.m_pellum.GetWindowText(text);
    EXPECT_EQ(text, CString(u"30"));
    page.m_articles.SetWindowText(u"20");
    page.m_pellum.GetWindowText(text);
    EXPECT_EQ(text, CString(u"30"));
  }, true);
  // OK does not correct the pair either, so 20 and 30 are stored as they stand.
  EXPECT_EQ(GetSettingInt(u"ArticlesNumber", 0), 20u);
  EXPECT_EQ(GetSettingInt(u"PellumNumber", 0), 30u);
}

TEST_F(GeneralPage, SpinPositionsGiveFiveHundredLessThePosition) {
  COptionDownloadDlg page;
  Run(page, kSmall, [&] {
    // The notification is built by hand. The new position is iPos plus iDelta, here 450 - 1 = 449,
    // and the text becomes 500 - 449 = 51.
    NMUPDOWN change{};
    change.hdr.hwndFrom = page.m_articlesSpin.m_hWnd;
    change.hdr.idFrom = 1041;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = 450;
    change.iDelta = -1;
    page.SendMessage(WM_NOTIFY, 1041, reinterpret_cast<LPARAM>(&change));
    CString text;
    page.m_articles.GetWindowText(text);
    EXPECT_EQ(text, CString(u"51"));
    change.hdr.hwndFrom = page.m_pellumSpin.m_hWnd;
    change.hdr.idFrom = 1043;
    // 400 - 350 gives position 50 and so the value 450, but the articles box holds 51, and that
    // limit wins.
    change.iPos = 400;
    change.iDelta = -350;
    page.SendMessage(WM_NOTIFY, 1043, reinterpret_cast<LPARAM>(&change));
    page.m_pellum.GetWindowText(text);
    EXPECT_EQ(text, CString(u"51"));
  }, false);
}

TEST_F(GeneralPage, SoftKeysHaveNoSpinsNoFullScreenBoxAndKeepTheValue) {
  WriteSettingInt(u"FullScreenReading", 1);
  COptionDownloadDlg page;
  // The last field of Screen is the touch flag, and false selects the soft key layout.
  Run(page, Screen{240, 320, 96, false}, [&] {
    EXPECT_FALSE(page.m_articlesSpin.IsWindowVisible());
    EXPECT_FALSE(page.m_pellumSpin.IsWindowVisible());
    EXPECT_FALSE(page.m_fullScreen.IsWindowVisible());
  }, true);
  // The full screen box is hidden in this layout, so OK must not overwrite the stored 1 with the
  // state of a box the user cannot see.
  EXPECT_EQ(GetSettingInt(u"FullScreenReading", 9), 1u);
  DeleteSetting(u"FullScreenReading");
  COptionDownloadDlg second;
  Run(second, Screen{240, 320, 96, false}, nullptr, true);
  // With the setting deleted, OK writes 0. The fallback 9 would show up if nothing had been
  // written.
  EXPECT_EQ(GetSettingInt(u"FullScreenReading", 9), 0u);
}

class NetworkPage : public OptionsTest {
protected:
  // The variable and the run log belong to the whole process, so they are reset after each test,
  // including one that failed. Otherwise the next test would inherit them.
  ~NetworkPage() override {
    unsetenv("TARVEL_MESSAGE_STORES");
    SetRunLogEnabled(0);
  }
};

TEST_F(NetworkPage, NothingStoredAndAPaddedAddressStoredTrimmed) {
  COptionNetworkDlg page;
  Run(page, kSmall, [&] {
    EXPECT_EQ(page.m_proxy.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(page.m_address.IsWindowEnabled());
    EXPECT_EQ(page.m_prompt.GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.m_log.GetCheck(), BST_UNCHECKED);
    CString account;
    page.m_accounts.GetLBText(page.m_accounts.GetCurSel(), account);
    EXPECT_EQ(account, CString(u"ActiveSync"));
    page.m_proxy.SetCheck(BST_CHECKED);
    // SetCheck sends no BN_CLICKED, and the address box is enabled in answer to that click, so the
    // test sends it.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1031, BN_CLICKED), reinterpret_cast<LPARAM>(page.m_proxy.m_hWnd));
    EXPECT_TRUE(page.m_address.IsWindowEnabled());
    // The spaces and the tab around the address are dropped when it is stored. The account on show
    // is stored as well, although nobody chose it.
    page.m_address.SetWindowText(u"  proxy.example:8080 \t");
  }, true, "network-proxy-240x320");
  EXPECT_EQ(GetSettingText(u"NetAgencyIP", u"-"), CString(u"proxy.example:8080"));
  EXPECT_EQ(GetSettingInt(u"UseNetAgency", 9), 1u);
  EXPECT_EQ(GetSettingText(u"EmailAccount", u"-"), CString(u"ActiveSync"));
}

struct ProxyCase {
  const char16_t* text;
  bool ticked;
  bool accepted;
};

TEST_F(NetworkPage, ProxyFormIsCheckedTickedOrNot) {
  const ProxyCase cases[] = {
      {u"proxy.example:3128", true, true}, {u"10.0.0.172:80", true, true}, {u"[::1]:3128", true, true},
      {u"proxy.example", true, false},     {u"proxy.example:0", true, false}, {u"proxy.example:65536", true, false},
      {u"proxy example:80", true, false},  {u"proxy\"x:80", false, false},  {u"", true, false},
      {u"", false, true},                  {u"300.1.1.1:80", false, false}, {u"host:65535", false, true},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(CString(c.text).GetLength());
    messages.clear();
    // A known old value shows the difference between an accepted text, which replaces it, and a
    // refused one, which must leave it alone.
    WriteSettingText(u"NetAgencyIP", u"old:1");
    COptionNetworkDlg page;
    bool openAfterOk = false;
    g_bTouchEdition = 1;
    ScreenDriver driver(240, 320, 96);
    driver.Add(ScreenDriver::Call([&] {
      page.m_proxy.SetCheck(c.ticked ? BST_CHECKED : BST_UNCHECKED);
      page.m_address.SetWindowText(c.text);
      page.SendMessage(WM_COMMAND, IDOK);
      // A refused OK leaves the page open and an accepted one takes it off the screen, so
      // visibility right after the command gives the verdict.
      openAfterOk = ::IsWindowVisible(page.m_hWnd);
      CString kept;
      page.m_address.GetWindowText(kept);
      EXPECT_EQ(kept, CString(c.text));
      // A refused page has to be cancelled here, or DoModal would not return.
      if (openAfterOk) page.SendMessage(WM_COMMAND, IDCANCEL);
    }));
    page.DoModal();
    EXPECT_EQ(openAfterOk, !c.accepted);
    EXPECT_EQ(messages.size(), c.accepted ? 0u : 1u);
    EXPECT_EQ(GetSettingText(u"NetAgencyIP", u"-"), CString(c.accepted ? c.text : u"old:1"));
  }
}

TEST_F(NetworkPage, UntickingKeepsTheAddress) {
  WriteSettingInt(u"UseNetAgency", 1);
  WriteSettingText(u"NetAgencyIP", u"proxy.example:8080");
  COptionNetworkDlg page;
  Run(page, kSmall, [&] {
    CString text;
    page.m_address.GetWindowText(text);
    EXPECT_EQ(text, CString(u"proxy.example:8080"));
    // No click is sent, so OK has to read the state of the box itself. The address stays stored
    // for the next time the proxy is ticked.
    page.m_proxy.SetCheck(BST_UNCHECKED);
  }, true);
  EXPECT_EQ(GetSettingInt(u"UseNetAgency", 9), 0u);
  EXPECT_EQ(GetSettingText(u"NetAgencyIP", u"-"), CString(u"proxy.example:8080"));
}

TEST_F(NetworkPage, TheLogSwitchesAtOnce) {
  // The log is switched off first, so finding it on afterwards can only be the work of OK.
  SetRunLogEnabled(0);
  COptionNetworkDlg page;
  Run(page, kSmall, [&] { page.m_log.SetCheck(BST_CHECKED); }, true);
  EXPECT_TRUE(IsRunLogEnabled());
  EXPECT_EQ(GetSettingInt(u"PellumLog", 9), 1u);
}

struct AccountCase {
  const char* stores;  // null: the stand-in's own list
  const char16_t* stored;
  int count;
  const char16_t* selected;  // null: no selection
  const char16_t* after;
};

TEST_F(NetworkPage, AccountList) {
  // The stored "home" selects "Home" regardless of case, and OK stores the spelling in the list.
  // Without ActiveSync in the list and nothing stored, no entry is selected. With an empty list
  // the stored "Work" survives OK.
  const AccountCase cases[] = {
      {nullptr, nullptr, 1, u"ActiveSync", u"ActiveSync"},
      {"Work;Home;ActiveSync", u"home", 3, u"Home", u"Home"},
      {"Work;Home", nullptr, 2, nullptr, u"ActiveSync"},
      {"-", u"Work", 0, nullptr, u"Work"},
  };
  for (const AccountCase& c : cases) {
    SCOPED_TRACE(c.stores ? c.stores : "stand-in");
    if (c.stores)
      setenv("TARVEL_MESSAGE_STORES", c.stores, 1);
    else
      unsetenv("TARVEL_MESSAGE_STORES");
    // Both the variable and the setting are written or removed in each pass, so no case sees what
    // the case before left behind.
    if (c.stored)
      WriteSettingText(u"EmailAccount", c.stored);
    else
      DeleteSetting(u"EmailAccount");
    COptionNetworkDlg page;
    Run(page, kSmall, [&] {
      EXPECT_EQ(page.m_accounts.GetCount(), c.count);
      int selected = page.m_accounts.GetCurSel();
      if (!c.selected) {
        EXPECT_EQ(selected, -1);
      } else {
        CString text;
        page.m_accounts.GetLBText(selected, text);
        EXPECT_EQ(text, CString(c.selected));
      }
    }, true);
    // The fallback is ActiveSync too, so for a case expecting that name an absent setting and a
    // stored one both pass.
    EXPECT_EQ(GetSettingText(u"EmailAccount", u"ActiveSync"), CString(c.after));
  }
}

}  // namespace
