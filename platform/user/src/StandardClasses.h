// The window classes every program has: the dialog class and the standard controls.
#pragma once

#include "Dialog.h"

namespace user {

LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListHeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DateTimeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers them once, on the first class lookup or window creation.
void RegisterStandardClasses();

// The font a control was given by WM_SETFONT, kept for WM_GETFONT and drawing (null: the system font).
HFONT ControlFont(HWND control);
void SetControlFont(HWND control, HFONT font);
// WM_SETFONT of a control that only repaints with it: keeps the font, repaints when LOWORD(lParam) asks; 0.
LRESULT SetFontAndRepaint(HWND control, WPARAM wParam, LPARAM lParam);
void ForgetControl(HWND control);
// Selects the font into the DC, the default GUI font for none; returns the object it replaced.
HGDIOBJ SelectFontOrDefault(HDC dc, HFONT font);
// Selects the control's font (ControlFont) the same way.
HGDIOBJ SelectControlFont(HWND control, HDC dc);
// WM_NOTIFY-less notification: WM_COMMAND (id, code) to the parent.
void NotifyParent(HWND control, WORD code);
// Asks the parent for the brush and colours of a control (WM_CTLCOLOR*); selects the text colour and mode.
HBRUSH ControlColors(HWND control, HDC dc, UINT message);

}  // namespace user
