// The phone shell: the soft-key menu bar, the task bar, full-screen dialogs, the input panel, tap-and-hold,
// file icons and the shell's extra controls.
//
// The task bar ("HHTaskBar") is one window per process, made with its first visible top-level window (or by the
// first of the shell calls below that size or bar a window), SM_CYMENU
// high at the top of the screen; it shows the foreground window's caption and, for a dialog that asked for it, an
// "OK" button sending IDOK. A menu bar lies at the screen's bottom, SM_CYMENU high; F1 and F2 press its left and
// right soft keys.
#pragma once

#include <functional>

#include "Dialog.h"
#include "PopupMenu.h"
#include "WinUser.h"

// SHInitDialog
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020
#define SHIDIF_WANTSCROLLBAR 0x0040
struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};
typedef SHINITDLGINFO* PSHINITDLGINFO;
// Makes the dialog full screen (from below the task bar to the screen's bottom) for SHIDIF_SIZEDLGFULLSCREEN
// and SHIDIF_SIZEDLG, without painting; SHIDIF_DONEBUTTON puts the task bar's "OK" button up for it.
BOOL SHInitDialog(PSHINITDLGINFO info);

// SHFullScreen
#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND window, DWORD state);

struct SHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
};
typedef SHACTIVATEINFO* PSHACTIVATEINFO;
// Re-fit a window that SHInitDialog made full screen to the screen as it is now (a rotation gives it WM_SIZE);
// other windows keep their size.
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, PSHACTIVATEINFO info);
BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, PSHACTIVATEINFO info, DWORD flags);

// SHCreateMenuBar
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};
typedef SHMENUBARINFO* PSHMENUBARINFO;
// The size callers give (the phone's layout of the record).
#define SHMENUBARINFO_SIZE 36
// nToolBarId names a menu bar resource (type "SHMENUBAR"), or with SHCMBF_HMENU a menu whose top items are the
// soft keys. FALSE when it is missing. A full-screen owner shrinks to the bar's top; hiding or destroying the
// bar gives the room back.
BOOL SHCreateMenuBar(PSHMENUBARINFO info);
HWND SHFindMenuBar(HWND window);

// The popup that the button with command lParam drops (null when none); the bar keeps owning it.
#define SHCMBM_GETSUBMENU (WM_USER + 401)

// Tool-bar messages of the menu bar. Buttons are named by command id unless said otherwise.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_DELETEBUTTON (WM_USER + 22)  // by index
#define TB_GETBUTTON (WM_USER + 23)     // by index
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_SETCMDID (WM_USER + 42)  // by index
#define TB_GETBUTTONINFO (WM_USER + 63)
#define TB_SETBUTTONINFO (WM_USER + 64)
#define TB_ADDBUTTONS (WM_USER + 68)
#define TB_ADDSTRING (WM_USER + 77)
#define TB_ADDBUTTONSW TB_ADDBUTTONS
#define TB_ADDSTRINGW TB_ADDSTRING
#define TB_GETBUTTONINFOW TB_GETBUTTONINFO
#define TB_SETBUTTONINFOW TB_SETBUTTONINFO
#define TBIF_IMAGE 0x00000001
#define TBIF_TEXT 0x00000002
#define TBIF_STATE 0x00000004
#define TBIF_STYLE 0x00000008
#define TBIF_LPARAM 0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_SIZE 0x00000040
#define TBIF_BYINDEX 0x80000000
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_DROPDOWN 0x08
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN
#define I_IMAGENONE (-2)
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;  // an index from TB_ADDSTRING, or a text
};
typedef TBBUTTON* LPTBBUTTON;
struct TBBUTTONINFO {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  int cchText;
};
typedef TBBUTTONINFO* LPTBBUTTONINFO;
typedef TBBUTTONINFO TBBUTTONINFOW;

// The input panel: state only. "SIPPREF" is a window class: a hidden child of that class in a dialog raises the
// panel while an edit of that dialog has the focus, and lowers it when the focus leaves the edits.
#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001
#define SIPF_DOCKED 0x00000002
#define SIPF_LOCKED 0x00000004
BOOL SipShowIM(DWORD flags);
// Whether the panel is up now (tests).
bool SipIsUp();
typedef enum { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG } SIPSTATE;
BOOL SHSipPreference(HWND window, SIPSTATE state);
#define WC_SIPPREF u"SIPPREF"

// Tap-and-hold
#define SHRG_RETURNCMD 0x00000001
#define SHRG_NOTIFYPARENT 0x00000002
#define SHRG_LONGDELAY 0x00000008
#define SHRG_NOANIMATION 0x00000010
#define GN_CONTEXTMENU 1000
struct SHRGINFO {
  DWORD cbSize;
  HWND hwndClient;
  POINT ptDown;
  DWORD dwFlags;
};
typedef SHRGINFO* PSHRGINFO;
// Looks at the queued pen messages without taking them: 0 at a release or at a move beyond ScaleY(12) stamped
// within 500 ms of the press, else GN_CONTEXTMENU. With none queued it waits (as Sleep does) for one, up to the
// 500 ms.
DWORD SHRecognizeGesture(PSHRGINFO info);

// File icons: the small icon index in the system image list of a file or folder.
#define SHGFI_ICON 0x000000100
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_USEFILEATTRIBUTES 0x000000010
struct SHFILEINFO {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[260];
  WCHAR szTypeName[80];
};
typedef SHFILEINFO SHFILEINFOW;
// With SHGFI_SYSICONINDEX the system image list (small icons: folder 0, file 1); else nonzero on success.
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT size, UINT flags);
#define SHGetFileInfoW SHGetFileInfo
BOOL SHInitExtraControls();

namespace shell {

// Test hooks: a menu bar creation that fails; a gesture answered without looking (-1: look again).
void SetMenuBarFailure(bool fail);
void SetGestureAnswer(int answer);
// The task bar of this process (null until a top-level window showed).
HWND TaskBar();
// Makes the task bar now (the shell's screen calls do, so a dialog sized at WM_INITDIALOG, before anything shows,
// already leaves its room).
void EnsureTaskBar();

}  // namespace shell
