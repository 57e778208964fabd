/*
 * Holds the layout, drawing and tool bar input that the wizard and its pages have in common. Touch
 * measures are written for 96 dpi and scaled to the screen, while the soft key edition mostly uses
 * fixed pixels. The menu position, the painted header and the tool bar rely on the same numbers,
 * so a change to one has to be made in the others. Painting goes through a memory bitmap, and
 * mouse input is divided between the tool bar and the menu by a press state the caller keeps.
 */
#include "WizardLook.h"

#include <aygshell.h>

#include "CTVTFullScreenMenu.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenWindows.h"
#include "TouchEdition.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

int ScreenCaps(int index) {
  HDC screen = ::GetDC(nullptr);
  int value = GetDeviceCaps(screen, index);
  ::ReleaseDC(nullptr, screen);
  // Falls back to 96 when the device reports nothing, which leaves the scaled measures at their
  // base size.
  return value > 0 ? value : 96;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Text(HDC dc, const CString& text, RECT rect, HFONT font, COLORREF colour) {
  // A null font means the system font. The earlier object is selected back at the end, so the
  // caller's font is free to be deleted later.
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawText(dc, text, -1, &rect, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
}

}  // namespace

int WizardWindowTop(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  return rect.top;
}

int WizardMenuUserValue() {
  // The mask clears the top bit, so the int made from the handle is never negative.
  return static_cast<int>(reinterpret_cast<INT_PTR>(AfxGetResourceHandle()) & 0x7FFFFFFF);
}

// Directly below the header drawn by PaintWizardBackground: a band of 28 plus a one pixel line
// gives 29, and on touch 51 plus 1 gives 52 at 96 dpi.
int WizardMenuTop() { return g_bTouchEdition ? 52 * WizardDpiY() / 96 : 29; }

int WizardMenuHeight(HWND page) {
  RECT client;
  ::GetClientRect(page, &client);
  if (!g_bTouchEdition) return client.bottom - 29;
  // On a 320 pixel screen at 96 dpi with the page's top at 26, the menu gets 320 - 40 - 26 - 52 =
  // 202 pixels.
  return GetSystemMetrics(SM_CYSCREEN) - WizardBarHeight() - WizardWindowTop(page) - 52 * WizardDpiY() / 96;
}

// Does nothing until the system highlight colour differs from last, then refreshes what was drawn
// with the old colour. The caller keeps last between calls; both menu and toolBar may be null.
void FollowWizardHighlight(HWND page, CTVTFullScreenMenu* menu, TouchToolBar* toolBar, COLORREF& last) {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  if (highlight == last) return;
  if (menu) {
    RECT client;
    ::GetClientRect(page, &client);
    int bottom = g_bTouchEdition ? GetSystemMetrics(SM_CYSCREEN) - WizardBarHeight() - WizardWindowTop(page)
                                 : client.bottom;
    menu->Resize(client.right, bottom - client.top);
    menu->Refresh(FALSE);
  }
  if (toolBar) toolBar->ResetBackground();
  last = highlight;
}

// The caller owns the returned bar; CNewWizardDlg deletes it in its destructor.
TouchToolBar* CreateWizardToolBar(int closeCommand) {
  HINSTANCE instance = AfxGetResourceHandle();
  auto* bar = new TouchToolBar();
  bar->EnsureImage(instance, PickImage(349, 350));
  bar->SetButton(4, instance, PickImage(261, 282), closeCommand);
  return bar;
}

int WizardDpiX() { return ScreenCaps(LOGPIXELSX); }
int WizardDpiY() { return ScreenCaps(LOGPIXELSY); }
int WizardBarHeight() { return 40 * WizardDpiY() / 96; }
// The large image is used at exactly 192 dpi; any other value, 144 for instance, gets the small
// one.
int PickImage(int small, int large) { return WizardDpiY() == 192 ? large : small; }

// Starts from the system font and changes weight and height. The normal touch font keeps the
// system height; a bold touch font at 192 dpi gets 18 * 192 / 96 = 36. The caller must delete the
// font.
HFONT CreateWizardFont(bool bold) {
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  int dpi = WizardDpiY();
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  if (bold) font.lfHeight = (g_bTouchEdition ? 18 : 13) * dpi / 96;
  else if (!g_bTouchEdition) font.lfHeight = 13 * dpi / 96;
  return CreateFontIndirect(&font);
}

HWND CreateWizardSoftKeys(HWND wizard) {
  // One bar per window: the keys of the page shown now replace the earlier page's.
  if (HWND old = SHFindMenuBar(wizard)) ::DestroyWindow(old);
  return NewSoftKeyBar(wizard, IDR_WIZARD_SOFTKEYS);
}

HWND CreateWizardCancelKeys(HWND wizard) {
  HWND bar = CreateWizardSoftKeys(wizard);
  if (!bar) return nullptr;
  SetSoftKeyText(bar, IDOK, Translate(u"OK"));
  ::SendMessage(bar, TB_HIDEBUTTON, IDOK, TRUE);
  SetSoftKeyText(bar, IDCANCEL, Translate(u"Cancel"));
  ::InvalidateRect(bar, nullptr, TRUE);
  return bar;
}

// Composes the whole picture in memory and copies it in one step, so the layers do not flicker.
// The order matters: gradient first, then titles and line, then the menu and the tool bar on top.
void PaintWizardBackground(HDC target, HWND window, HFONT font, HFONT boldFont, const CString& pageTitle,
                           CTVTFullScreenMenu* menu, TouchToolBar* toolBar) {
  const bool touch = g_bTouchEdition != 0;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT windowRect, client;
  ::GetWindowRect(window, &windowRect);
  ::GetClientRect(window, &client);
  const int top = windowRect.top;
  // Covers the screen from the window's top down, not just the client area, because the touch tool
  // bar is placed from the bottom of the screen.
  const int width = screenWidth, height = screenHeight - top;
  if (width <= 0 || height <= 0) return;
  const int dpiX = WizardDpiX(), dpiY = WizardDpiY();
  const int bar = 40 * dpiY / 96;
  const int band = touch ? 51 * dpiY / 96 : 28;
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF dark = MixColor(kBlack, highlight, 160), light = MixColor(kBlack, highlight, 70);

  MemoryDC memory;
  memory.Create(target, width, height);
  HDC dc = memory.hdc;
  Fill(dc, RECT{0, 0, width, height}, dark);
  Fill(dc, RECT{0, client.top, client.right, client.top + band}, dark);
  TRIVERTEX vertices[2];
  // The gradient begins just under the header line, at the same height as WizardMenuTop, and ends
  // on touch where the tool bar starts.
  SetVertex(vertices[0], -1, touch ? 52 * dpiY / 96 : 29, dark);
  SetVertex(vertices[1], screenWidth + 1, touch ? screenHeight - bar - top : windowRect.bottom - top, light);
  GRADIENT_RECT mesh = {0, 1};
  GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
  if (touch) {
    int margin = 8 * dpiX / 96;
    Text(dc, Translate(u"Welcome to Tarvel!"), RECT{margin, client.top, client.right - margin, 32 * dpiY / 96},
         boldFont, kWhite);
    Text(dc, pageTitle, RECT{margin, 22 * dpiY / 96, client.right - margin, band}, font,
         MixColor(kWhite, highlight, 225));
  } else {
    Text(dc, pageTitle, RECT{4 * dpiX / 96, client.top, client.right, 28}, boldFont, kWhite);
  }
  Fill(dc, RECT{0, band, client.right, band + 1}, kWhite);
  if (menu) menu->scroller.Blit(dc);
  if (toolBar) toolBar->Draw(dc, 0, screenHeight - bar - top, screenWidth, bar);
  BitBlt(target, client.left, client.top, width, height, dc, 0, 0, SRCCOPY);
  memory.Release();
}

// Draws outside WM_PAINT, so a pressed or released button changes at once.
void DrawWizardToolBar(HWND window, TouchToolBar* bar) {
  if (!bar) return;
  RECT client;
  ::GetClientRect(window, &client);
  HDC dc = ::GetDC(window);
  int height = WizardBarHeight();
  bar->Draw(dc, client.left, GetSystemMetrics(SM_CYSCREEN) - height - WizardWindowTop(window), client.right - client.left,
            height);
  ::ReleaseDC(window, dc);
}

// Returns true when the message was dealt with and result holds the answer. A press that began on
// the bar belongs to the bar until the button is released; released then receives the chosen
// command, or 0 when there is none.
bool RouteTouchInput(HWND window, TouchToolBar* bar, CTouchMenu* menu, ToolBarPress& press, UINT message,
                     WPARAM wParam, LPARAM lParam, LRESULT* result, int* released) {
  *released = 0;
  if (!bar || !menu) return false;
  RECT client;
  ::GetClientRect(window, &client);
  int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  bool inBar = y > client.bottom - WizardBarHeight();
  switch (message) {
    case WM_LBUTTONDOWN:
      if (inBar) {
        press.pressed = 1;
        press.command = bar->PressAt(x, y);
        DrawWizardToolBar(window, bar);
        *result = 0;
      } else {
        *result = menu->OnLButtonDown(window, wParam, lParam);
      }
      return true;
    case WM_MOUSEMOVE:
      if (inBar) {
        // Moves inside the bar matter only after a press that began there.
        if (press.pressed) {
          int command = bar->PressAt(x, y);
          if (command != press.command) {
            press.command = command;
            DrawWizardToolBar(window, bar);
          }
        }
        *result = 0;
      } else {
        *result = press.pressed ? 0 : menu->OnMouseMove(window, wParam, lParam);
      }
      return true;
    case WM_LBUTTONUP: {
      // No press on the bar means that the release belongs to the menu, even if the pointer is
      // over the bar by now.
      if (!press.pressed) {
        *result = menu->OnLButtonUp(window, wParam, lParam);
        return true;
      }
      // The release position decides the command; a value of zero or less is passed on as 0,
      // meaning no button.
      int command = bar->ReleaseAt(x, y);
      DrawWizardToolBar(window, bar);
      press.pressed = 0;
      press.command = -1;
      *released = command > 0 ? command : 0;
      *result = 1;
      return true;
    }
    default:
      return false;
  }
}
