/*
 * Drives the save dialog through queued key presses and calls, then compares the path it returns
 * with the typed name. Each script is set up before DoModal, since that call blocks the test until
 * the dialog closes. The table of names shares one folder, and a last dialog checks that
 * cancelling yields no path.
 */
#include <gtest/gtest.h>

#include <afxwin.h>

#include <fstream>

#include "CFileDialog.h"
#include "Files.h"
#include "ScreenDriver.h"
#include "TempFolder.h"

namespace {

// The export's save dialog: a name without an extension gets the default one.
TEST(CFileDialogOnScreen, SaveAddsTheDefaultExtensionOnlyWhenTheNameHasNone) {
  ScreenDriver driver(240, 320, 96);
  TempFolder folder("cfiledialog");
  std::ofstream(folder.File("old.opml")) << "x";
  std::ofstream(folder.File("notes.txt")) << "x";
  std::u16string phone = LinuxPathToPhone(folder.Path()) + u"\\";
  struct Case {
    const char16_t* typed;
    const char16_t* saved;
  } cases[] = {{u"export", u"export.opml"}, {u"export.opml", u"export.opml"}, {u"Old.OPML", u"Old.OPML"}};
  for (const Case& c : cases) {
    // Without OFN_OVERWRITEPROMPT in the flags, naming an existing file raises no question that
    // the script would have to answer.
    CFileDialog dialog(FALSE, u"opml", nullptr, OFN_HIDEREADONLY, u"Opml Files|*.opml||");
    // m_ofn holds a bare pointer here, so phone has to outlive DoModal.
    dialog.m_ofn.lpstrInitialDir = phone.c_str();
    dialog.m_ofn.lpstrTitle = u"Name File to Export to";
    driver.Script({ScreenDriver::Call([&] {
                     HWND shown = GetForegroundWindow();
                     WCHAR title[64] = {0};
                     GetWindowText(shown, title, 64);
                     EXPECT_EQ(std::u16string(title), u"Name File to Export to");
                     // Only the filter's files are listed.
                     EXPECT_EQ(SendDlgItemMessage(shown, IDC_FILEDLG_LIST, LVM_GETITEMCOUNT, 0, 0), 1);
                     SetDlgItemText(shown, IDC_FILEDLG_NAME, c.typed);
                   }),
                   ScreenDriver::Key(VK_F1)});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::u16string(dialog.GetPathName().GetString()), phone + c.saved);
  }
  CFileDialog cancelled(FALSE, u"opml", nullptr, OFN_HIDEREADONLY, u"Opml Files|*.opml||");
  driver.Script({ScreenDriver::Key(VK_F2)});
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_TRUE(cancelled.GetPathName().IsEmpty());
}

}  // namespace
