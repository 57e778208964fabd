// The HTML viewer control: window class "DISPLAYCLASS", its messages and notifications.
//
// A viewer window holds one child that shows the page (scrolling, painting, pen and keys). Pages are laid out by
// litehtml; no script ever runs, no file is opened, no link is followed, and pictures come only from the host
// (NM_INLINE_IMAGE answered by DTM_SETIMAGE) unless the host turned remote pictures on.
#pragma once

#include "WinUser.h"
#include "WinGdi.h"

#if __has_include("commctrl.h")
#include "commctrl.h"
#else
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;
#endif

#define DISPLAYCLASS u"DISPLAYCLASS"
#define WC_HTML DISPLAYCLASS

#define DTM_ADDTEXT (WM_USER + 101)
#define DTM_ADDTEXTW (WM_USER + 102)
#define DTM_SETIMAGE (WM_USER + 103)
#define DTM_ENDOFSOURCE (WM_USER + 104)
#define DTM_CLEAR (WM_USER + 113)
#define DTM_ENABLESCRIPTING (WM_USER + 115)
#define DTM_ZOOMLEVEL (WM_USER + 116)
#define DTM_LAYOUTWIDTH (WM_USER + 117)
#define DTM_LAYOUTHEIGHT (WM_USER + 118)
// Ours: wParam 1 lets this viewer fetch absolute http and https pictures the host leaves unanswered; 0 stops it.
#define DTM_REMOTEIMAGES (WM_USER + 190)

#define NM_HOTSPOT (WM_USER + 101)
#define NM_INLINE_IMAGE (WM_USER + 102)

// A notification's texts are UTF-8 (the system code page).
struct NM_HTMLVIEW {
  NMHDR hdr;
  LPCSTR szTarget;  // NM_HOTSPOT: the link's href as written (entities decoded); NM_INLINE_IMAGE: the picture's src
  LPCSTR szData;
  DWORD dwCookie;   // NM_INLINE_IMAGE: the picture's cookie for DTM_SETIMAGE
  LPCSTR szExInfo;
};
typedef NM_HTMLVIEW* LPNM_HTMLVIEW;

// DTM_SETIMAGE's lParam.
struct INLINEIMAGEINFO {
  DWORD dwCookie;
  int iOrigHeight;   // 0: the bitmap's own
  int iOrigWidth;
  HBITMAP hbm;
  BOOL bOwnBitmap;   // TRUE: the viewer deletes the bitmap when it is done with it
};
typedef INLINEIMAGEINFO* LPINLINEIMAGEINFO;

// Registers "DISPLAYCLASS" (ordinal 1 of the built-in module "htmlview.dll").
BOOL InitHTMLControl(HINSTANCE instance);
