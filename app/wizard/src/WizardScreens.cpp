#include "CChildView.h"
#include "CMainFrame.h"
#include "CNewWizardDlg.h"
#include "ImportPage.h"

namespace {

// The import pages leave out the feeds the program lists already.
bool KnownToTheProgram(const CString& address) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame && frame->IsChannelUrlKnown(address);
}

}  // namespace

void InstallWizardScreens() {
  SetNewChannelWizardRunner(&RunNewChannelWizard);
  SetChannelUrlKnownQuery(&KnownToTheProgram);
}
