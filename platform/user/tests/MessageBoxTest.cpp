/*
 * Checks the three sources a message box can take its answer from: the default button, an
 * installed hook, and a drawn box operated by simulated input. Boxes are recorded in a list that
 * TakeMessageBoxCalls hands over and empties. The hook and the drawn mode outlast a single call,
 * so each test drains the list and switches off what it switched on.
 */
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScreenDriver.h"

TEST(MessageBoxTest, WithoutAHookTheDefaultButtonAnswers) {
  // The default flag counts button positions, not meanings: with MB_YESNOCANCEL the third button
  // is Cancel, with MB_ABORTRETRYIGNORE the second is Retry.
  const std::pair<UINT, int> cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(expected, MessageBox(nullptr, u"t", u"c", type)) << type;
  EXPECT_EQ(6u, TakeMessageBoxCalls().size());
}

TEST(MessageBoxTest, TheHookAnswersAndEveryBoxIsRecorded) {
  SetMessageBoxHook([](const MessageBoxCall& call) { return call.caption == u"Confirm Delete" ? IDNO : IDYES; });
  EXPECT_EQ(IDNO, MessageBox(nullptr, u"Delete it?", u"Confirm Delete", MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(IDYES, MessageBox(nullptr, u"Connect?", u"Confirm Connect", MB_YESNO | MB_SETFOREGROUND));
  // Removed before the assertions, so that a failed ASSERT cannot leave the hook in place for
  // other tests.
  SetMessageBoxHook(nullptr);
  std::vector<MessageBoxCall> calls = TakeMessageBoxCalls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(u"Delete it?", calls[0].text);
  EXPECT_EQ(u"Confirm Connect", calls[1].caption);
  EXPECT_EQ(MB_YESNO | MB_SETFOREGROUND, calls[1].type);
  EXPECT_TRUE(TakeMessageBoxCalls().empty());
}

// The drawn box: a nested modal loop in which the owner's timers still run; a tap on a button answers.
TEST(MessageBoxTest, DrawnBoxRunsModallyAndKeepsTimersGoing) {
  struct Case {
    int width, height, dpi;
    UINT type;
    int button;  // which button to tap (-1: Enter)
    int expected;
  } cases[] = {{480, 640, 192, MB_YESNO | MB_ICONQUESTION, 1, IDNO},
               {240, 320, 96, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND, -1, IDOK}};
  SetMessageBoxDrawn(true);
  for (const auto& c : cases) {
    ScreenDriver driver(c.width, c.height, c.dpi);
    HWND owner = CreateWindowEx(0, u"Static", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, c.width, c.height, nullptr,
                                nullptr, nullptr, nullptr);
    // Static because a timer callback is a plain function pointer and the lambda cannot capture.
    // It keeps its value between cases, hence the reset.
    static int s_ticks;
    s_ticks = 0;
    SetTimer(owner, 1, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++s_ticks; });
    bool ownerDisabled = false;
    // With a period of 100 ms, 350 ms must give at least three ticks while the box is up.
    driver.Add(ScreenDriver::Advance(350));
    // Queued ahead of MessageBox, which returns only when answered. The step therefore runs inside
    // the box's own loop.
    driver.Add(ScreenDriver::Call([&] {
      HWND box = ActiveMessageBox();
      ASSERT_NE(box, nullptr);
      ownerDisabled = !IsWindowEnabled(owner);
      std::string name = "messagebox-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
      EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + name));
      if (c.button < 0) {
        driver.Add(ScreenDriver::Key(VK_RETURN));
        return;
      }
      RECT r;
      GetWindowRect(box, &r);
      // Repeats the box's layout for two buttons to find the centre of one. With u = 20 and a
      // width of 200, gap is 5 and bw is min(80, 92) = 80; the pair starts at (200 - 165) / 2 =
      // 17, so button 1 starts at 102 and is tapped at 142, 20 pixels above the bottom edge.
      int u = GetSystemMetrics(SM_CYMENU);
      int width = r.right - r.left, gap = u / 4, bw = std::min(u * 4, (width - gap * 3) / 2);
      int left = r.left + (width - (bw * 2 + gap)) / 2 + c.button * (bw + gap);
      driver.Add(ScreenDriver::Tap(left + bw / 2, r.bottom - u * 3 / 2 + u / 2));
    }));
    int answer = MessageBox(owner, u"Delete the channel and its articles?", u"Confirm Delete", c.type);
    EXPECT_EQ(answer, c.expected);
    EXPECT_GE(s_ticks, 3);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(ActiveMessageBox(), nullptr);
    KillTimer(owner, 1);
    DestroyWindow(owner);
  }
  SetMessageBoxDrawn(false);
  // Drops the records of the drawn boxes, so that the counts in other tests start from zero.
  TakeMessageBoxCalls();
}
