/*
 * Gathers helpers for dialogs and pages on a small screen: hiding the shell's input button and
 * menu bar, stretching a window to the screen's lower edge, making soft key bars, and creating
 * fonts and drawing text scaled to the screen's dpi. They keep no state; fonts and bars they
 * create are handed to the caller.
 */
#include "ScreenWindows.h"

#include <aygshell.h>

#include "CWndDC.h"
#include "TouchEdition.h"
#include "TouchToolBar.h"

bool IsHoldGesture(HWND window, POINT point) {
  SHRGINFO info{};
  info.cbSize = sizeof info;
  info.hwndClient = window;
  info.ptDown = point;
  info.dwFlags = SHRG_RETURNCMD;
  return SHRecognizeGesture(&info) == GN_CONTEXTMENU;
}

void HideInputButtonAndMenuBar(HWND window) {
  SHFullScreen(window, SHFS_HIDESIPBUTTON);
  // A window may have no menu bar, and then there is nothing to hide.
  if (HWND bar = SHFindMenuBar(window)) ::ShowWindow(bar, SW_HIDE);
}

// The window keeps its top left corner and is also made visible, in its present Z order.
void FillScreenBelowTop(HWND window) {
  HideInputButtonAndMenuBar(window);
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::SetWindowPos(window, nullptr, rect.left, rect.top, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN) - rect.top, SWP_SHOWWINDOW | SWP_NOZORDER);
}

void StretchBelowTop(HWND window) {
  HideInputButtonAndMenuBar(window);
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::MoveWindow(window, rect.left, rect.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - rect.top,
               TRUE);
}

HWND NewSoftKeyBar(HWND window, UINT toolBarId) {
  SHMENUBARINFO info{};
  info.cbSize = SHMENUBARINFO_SIZE;
  info.hwndParent = window;
  info.nToolBarId = toolBarId;
  info.hInstRes = AfxGetResourceHandle();
  if (!SHCreateMenuBar(&info)) return nullptr;
  return info.hwndMB;
}

void SetSoftKeyText(HWND bar, int command, const CString& text) {
  TBBUTTONINFO button{};
  button.cbSize = sizeof button;
  // The mask limits the change to the caption; the button's other properties stay as they are.
  button.dwMask = TBIF_TEXT;
  button.pszText = const_cast<LPWSTR>(text.GetString());
  ::SendMessage(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&button));
}

int ScreenDpi(int index) {
  HDC screen = ::GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, index);
  ::ReleaseDC(nullptr, screen);
  // Callers scale by this value, so a failed query falls back to 96, at which the scaled sizes
  // keep their nominal values.
  return dpi > 0 ? dpi : 96;
}

// A height of 0 keeps the stock font's own height. The caller must delete the returned font.
HFONT SystemFont(int weight, int height) {
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  font.lfWeight = weight;
  if (height) font.lfHeight = height;
  return CreateFontIndirect(&font);
}

void DrawTextIn(HDC dc, const CString& text, RECT rect, HFONT font, COLORREF colour, UINT format) {
  HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawText(dc, text, -1, &rect, format);
  // Puts the previous font back, since a font still selected into a device context must not be
  // deleted.
  SelectObject(dc, old);
}

HFONT PageFont(int dpiY) { return SystemFont(FW_NORMAL, g_bTouchEdition ? 0 : dpiY * 13 / 96); }

// At 192 dpi the bold font is 36 high in the touch edition and 26 otherwise.
HFONT PageBoldFont(int dpiY) { return SystemFont(FW_BOLD, g_bTouchEdition ? dpiY * 18 / 96 : dpiY * 13 / 96); }

void DrawBarAtScreenBottom(CWnd* window, TouchToolBar* bar, int height) {
  RECT rect;
  window->GetWindowRect(&rect);
  // The drawing position is relative to the window, so its top is subtracted: a 320-pixel screen,
  // a bar of 26 and a window top of 26 give 268.
  CClientDC dc(window);
  bar->Draw(dc, 0, GetSystemMetrics(SM_CYSCREEN) - height - rect.top, GetSystemMetrics(SM_CXSCREEN), height);
}
