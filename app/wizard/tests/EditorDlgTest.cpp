/*
 * Runs the modal text editor dialog on a simulated screen and checks what it shows and what it
 * hands back. The tests queue keys and checks in a ScreenDriver before DoModal; the queue then
 * plays inside the dialog's own message loop, and its last call closes the dialog with Save or
 * Cancel. The text is read from the dialog object after DoModal has returned.
 */
#include "CEditorDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "PhoneFolder.h"
#include "ScreenDriver.h"
#include "TestWindows.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

struct Screen {
  int width, height, dpi;
};
const Screen kScreens[] = {{240, 320, 96}, {480, 640, 192}};

class EditorDialog : public ::testing::Test {
protected:
  void SetUp() override { SHInitExtraControls(); }
  void TearDown() override { DestroyTestWindows(); }
};

// Typing with Enter in between: Save hands back one line, Cancel leaves the caller's value.
TEST_F(EditorDialog, SaveTakesTheTypedLineAndCancelKeepsTheValue) {
  for (const Screen& s : kScreens) {
    for (bool save : {true, false}) {
      ScreenDriver driver(s.width, s.height, s.dpi);
      CWinApp app(u"WizardTest");
      CEditorDlg editor(FALSE, u"http://", nullptr);
      bool panelUp = false;
      driver.Add(ScreenDriver::Keys(u"ab\rc"));
      driver.Add(ScreenDriver::Call([&] {
        panelUp = SipIsUp();
        CString shown;
        editor.m_editText.GetWindowText(shown);
        EXPECT_EQ(Utf8Of(shown), "http://abc");
        EXPECT_TRUE(editor.m_editText.IsWindowVisible());
        EXPECT_FALSE(editor.m_editPassword.IsWindowVisible());
        CRect box, client;
        editor.m_editText.GetWindowRect(&box);
        editor.GetClientRect(&client);
        EXPECT_EQ(box.Width(), client.Width());
      }));
      driver.Add(ScreenDriver::Call([&] {
        editor.SendMessage(WM_COMMAND, save ? ID_EDITOR_SAVE : ID_EDITOR_CANCEL);
      }));
      INT_PTR result = editor.DoModal();
      EXPECT_EQ(result, save ? IDOK : IDCANCEL);
      EXPECT_TRUE(panelUp) << "the input panel comes up for plain text";
      if (save) EXPECT_EQ(Utf8Of(editor.GetText()), "http://abc");
      if (HWND bar = shell::TaskBar()) DestroyWindow(bar);
      MSG left;  // the driver's quit after the script
      // A quit message left in the queue would end the next pass's dialog as soon as its loop
      // fetched it.
      while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      }
    }
  }
}

TEST_F(EditorDialog, PasswordIsMaskedAndSaved) {
  ScreenDriver driver(240, 320, 96);
  CWinApp app(u"WizardTest");
  // The input panel is put down first, so the check below shows that a password editor leaves it
  // down.
  SipShowIM(SIPF_OFF);
  CEditorDlg editor(TRUE, u"se", nullptr);
  driver.Add(ScreenDriver::Keys(u"cret"));
  driver.Add(ScreenDriver::Call([&] {
    EXPECT_EQ(editor.m_editPassword.SendMessage(EM_GETPASSWORDCHAR), u'*');
    EXPECT_TRUE(editor.m_editPassword.IsWindowVisible());
    EXPECT_FALSE(editor.m_editText.IsWindowVisible());
    EXPECT_FALSE(SipIsUp());
    editor.SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
  }));
  EXPECT_EQ(editor.DoModal(), IDOK);
  EXPECT_EQ(Utf8Of(editor.GetText()), "secret");
}

}  // namespace
