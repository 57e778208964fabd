/*
 * Registers the functions that run the channel menu, the about box and the news list menu as the
 * runners.
 */
#include "AboutBox.h"
#include "CChannelListDlg.h"
#include "CChannelListMenuDlg.h"
#include "CNewsListMenuDlg.h"
#include "NewsListMenu.h"

namespace {
void RunMenu(CWnd* parent, int mode) { RunChannelListMenu(parent, mode); }
void RunAbout() { ShowProgramAboutBox(); }
}  // namespace

void InstallMenuScreens() {
  SetChannelMenuRunners(&RunMenu, &RunAbout);
  SetNewsListMenuRunner(&RunNewsListMenuDialog);
}
