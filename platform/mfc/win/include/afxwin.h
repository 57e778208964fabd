// The class library's windows: CWnd with message maps, the application pump, dialogs, the frame, the standard
// controls, menus and the window DCs, over the window system and the shell.
#pragma once

#include "afx.h"
#include "WinUser.h"
#include "Controls.h"
#include "Dialog.h"
#include "aygshell.h"
#include "commctrl.h"

#include "AfxGeometry.h"
#include "CDC.h"
#include "CWnd.h"
#include "CMenu.h"
#include "CWndDC.h"
#include "CDialog.h"
#include "CFrameWnd.h"
#include "CStdCtrls.h"
