// Fonts and text.
#pragma once

#include "WinTypes.h"

#define LF_FACESIZE 32
struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONT LOGFONTW;
typedef LOGFONT* LPLOGFONT;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define DEFAULT_GUI_FONT 17

#define TRANSPARENT 1
#define OPAQUE 2

#define DT_TOP 0x0
#define DT_LEFT 0x0
#define DT_CENTER 0x1
#define DT_RIGHT 0x2
#define DT_VCENTER 0x4
#define DT_BOTTOM 0x8
#define DT_WORDBREAK 0x10
#define DT_SINGLELINE 0x20
#define DT_EXPANDTABS 0x40
#define DT_TABSTOP 0x80
#define DT_NOCLIP 0x100
#define DT_EXTERNALLEADING 0x200
#define DT_CALCRECT 0x400
#define DT_NOPREFIX 0x800
#define DT_INTERNAL 0x1000
#define DT_EDITCONTROL 0x2000
#define DT_END_ELLIPSIS 0x8000
#define DT_WORD_ELLIPSIS 0x40000

// Every face is DejaVu Sans (or TARVEL_FONT_FACE); weight 600 up is bold, italic the oblique face; a positive
// height is the cell, a negative one the em, 0 the system font's size.
HFONT CreateFontIndirect(const LOGFONT* font);
#define CreateFontIndirectW CreateFontIndirect

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int length, SIZE* size);
#define GetTextExtentPoint GetTextExtentPoint32
#define GetTextExtentPoint32W GetTextExtentPoint32
// How many characters fit in maxExtent (when fit is given), and each character's end position.
BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size);
#define GetTextExtentExPointW GetTextExtentExPoint
// The text's height (with DT_VCENTER or DT_BOTTOM: from the rectangle's top to the text's bottom); DT_CALCRECT
// sets the rectangle's right and bottom and draws nothing. length -1: up to the terminator.
int DrawText(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
#define DrawTextW DrawText

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRIC TEXTMETRICW;
typedef TEXTMETRIC* LPTEXTMETRIC;
// The selected font's metrics in pixels.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
#define GetTextMetricsW GetTextMetrics

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// One line with its top-left corner at (x, y); ETO_OPAQUE fills the rectangle with the background colour,
// ETO_CLIPPED clips to it; dx (optional) gives each character's advance.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const int* dx);
#define ExtTextOutW ExtTextOut
