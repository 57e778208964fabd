// The main program Tarvel.
#include "CChannelListMenuDlg.h"
#include "CNewWizardDlg.h"
#include "CTarvelApp.h"
#include "ChannelCommands.h"
#include "ReadingScreens.h"
#include "TarvelMain.h"

CTarvelApp theApp;

int main(int argc, char** argv) {
  // The runners go in before the message loop starts; a command whose runner is still null does
  // nothing.
  InstallReadingScreens();
  InstallChannelScreens();
  InstallMenuScreens();
  InstallWizardScreens();
  return TarvelMain(argc, argv);
}
