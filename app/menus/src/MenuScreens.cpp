#include "AboutBox.h"
#include "CChannelListDlg.h"
#include "CChannelListMenuDlg.h"

namespace {
void RunMenu(CWnd* parent, int mode) { RunChannelListMenu(parent, mode); }
void RunAbout() { ShowProgramAboutBox(); }
}  // namespace

void InstallMenuScreens() { SetChannelMenuRunners(&RunMenu, &RunAbout); }
