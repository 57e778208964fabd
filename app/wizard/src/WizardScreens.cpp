#include "CChildView.h"
#include "CNewWizardDlg.h"

void InstallWizardScreens() { SetNewChannelWizardRunner(&RunNewChannelWizard); }
