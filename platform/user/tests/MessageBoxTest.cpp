#include "MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBoxTest, WithoutAHookTheDefaultButtonAnswers) {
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
  SetMessageBoxHook(nullptr);
  std::vector<MessageBoxCall> calls = TakeMessageBoxCalls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(u"Delete it?", calls[0].text);
  EXPECT_EQ(u"Confirm Connect", calls[1].caption);
  EXPECT_EQ(MB_YESNO | MB_SETFOREGROUND, calls[1].type);
  EXPECT_TRUE(TakeMessageBoxCalls().empty());
}
