// Dialogs: templates in the platform's binary layout (from resources or built in memory), the "Dialog" window
// class, modal and modeless dialogs, the dialog keys, and the calls on a dialog's items.
#pragma once

#include "Resource.h"
#include "WinUser.h"

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x400L
#define DS_CENTER 0x800L

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef DLGTEMPLATE* LPDLGTEMPLATE;
typedef LPCDLGTEMPLATE LPCDLGTEMPLATEW;

// The dialog's own window longs (the "Dialog" class keeps DLGWINDOWEXTRA bytes).
#define DWL_MSGRESULT 0
#define DWL_DLGPROC ((int)sizeof(LONG_PTR))
#define DWL_USER ((int)(2 * sizeof(LONG_PTR)))
#define DWLP_MSGRESULT DWL_MSGRESULT
#define DWLP_DLGPROC DWL_DLGPROC
#define DWLP_USER DWL_USER
#define DLGWINDOWEXTRA ((int)(3 * sizeof(LONG_PTR)))

// Dialog messages
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NEXTDLGCTL 0x0028

// A class name the templates and GetClassInfo know.
#define WC_DIALOG u"Dialog"

// Creates the dialog and its controls, sends WM_SETFONT and WM_INITDIALOG (lParam = param) and shows it when
// the template says WS_VISIBLE. Null when the template is bad or WM_INITDIALOG's procedure destroyed it.
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param);
HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
#define CreateDialog(i, t, p, f) CreateDialogParam(i, t, p, f, 0)
#define CreateDialogIndirect(i, t, p, f) CreateDialogIndirectParam(i, t, p, f, 0)
// Runs the dialog modally (the owner disabled meanwhile) until EndDialog; returns its result, -1 when it could
// not be made. A WM_QUIT that arrives ends the dialog and is posted again for the loop outside.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBox(i, t, o, f) DialogBoxParam(i, t, o, f, 0)
#define DialogBoxIndirect(i, t, o, f) DialogBoxIndirectParam(i, t, o, f, 0)
// Ends a modal dialog's loop; a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles the dialog keys (Tab, Enter, Escape) for the dialog's controls; dispatches the rest of the messages
// meant for the dialog or its controls. FALSE for a message meant elsewhere.
BOOL IsDialogMessage(HWND dialog, LPMSG message);
// Dialog units to pixels by the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

namespace user {
// The shell presses a soft key of the dialog's menu bar for F1 (0) and F2 (1); true when it did.
typedef bool (*SoftKeyHook)(HWND dialog, int which);
void SetSoftKeyHook(SoftKeyHook hook);
}  // namespace user

#define CreateDialogIndirectParamW CreateDialogIndirectParam
#define CreateDialogParamW CreateDialogParam
#define DialogBoxIndirectParamW DialogBoxIndirectParam
#define DialogBoxParamW DialogBoxParam
#define DefDlgProcW DefDlgProc
#define IsDialogMessageW IsDialogMessage
#define SetDlgItemTextW SetDlgItemText
#define GetDlgItemTextW GetDlgItemText
#define SendDlgItemMessageW SendDlgItemMessage
