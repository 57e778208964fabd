/*
 * Shared layout, drawing and pen handling for full-screen menu pages that may carry a tool bar
 * along the bottom. The dialog hands in its window, menu and bar on each call, and nothing is kept
 * here between calls. Sizes scale from 96 dpi, while bitmaps come in two versions, the larger one
 * used at exactly 192 dpi.
 */
#include "MenuPage.h"

#include "CTVTFullScreenMenu.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "TouchMenuPen.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace menupage {

int ScreenDpi() { return ::ScreenDpi(LOGPIXELSY); }

int Pick(int small, int large) { return ScreenDpi() == 192 ? large : small; }

// Integer division: 80 pixels at 192 dpi, 53 at 128.
int BarHeight() { return 40 * ScreenDpi() / 96; }

// The bar ends at the bottom of the screen, so its top becomes a dialog coordinate by taking off
// the window's top: 640 - 80 - 52 = 508.
int BarTop(HWND dialog) {
  RECT window;
  GetWindowRect(dialog, &window);
  return GetSystemMetrics(SM_CYSCREEN) - BarHeight() - window.top;
}

int ListBottom(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  return g_bTouchEdition ? BarTop(dialog) : client.bottom;
}

int ListHeight(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  return ListBottom(dialog) - client.top;
}

void Draw(HWND dialog, HDC dc, CTVTFullScreenMenu* menu, TouchToolBar* bar) {
  RECT client;
  GetClientRect(dialog, &client);
  if (menu) menu->scroller.Blit(dc);
  if (bar) bar->Draw(dc, client.left, BarTop(dialog), client.right, BarHeight());
}

void DrawNow(HWND dialog, CTVTFullScreenMenu* menu, TouchToolBar* bar) {
  HDC dc = GetDC(dialog);
  Draw(dialog, dc, menu, bar);
  ReleaseDC(dialog, dc);
}

bool RoutePen(TouchMenuPen& pen, HWND dialog, CTVTFullScreenMenu* menu, TouchToolBar* bar, UINT message, WPARAM wParam,
              LPARAM lParam, LRESULT* result, int* released) {
  RECT client;
  GetClientRect(dialog, &client);
  return pen.Route(menu, bar, dialog, message, wParam, lParam, client.bottom - BarHeight(), BarTop(dialog), BarHeight(),
                   result, released);
}

TouchToolBar* NewToolBar(HINSTANCE instance, int leftIcon96, int leftIcon192, int leftCommand) {
  // The caller owns the returned bar.
  auto* bar = new TouchToolBar();
  bar->EnsureImage(instance, Pick(349, 350));
  bar->SetButton(0, instance, Pick(leftIcon96, leftIcon192), leftCommand);
  bar->SetButton(4, instance, Pick(261, 282), 1);
  return bar;
}

void AddRows(CTVTFullScreenMenu* menu, HINSTANCE instance, const Row* rows, int count) {
  for (int i = 0; i < count; ++i)
    menu->AddItem(Translate(rows[i].text), instance, Pick(rows[i].icon96, rows[i].icon192), -1, rows[i].id);
  menu->Refresh(0);
}

void EraseBackground(HWND dialog, HDC dc, CTVTFullScreenMenu* menu, TouchToolBar* bar) {
  RECT client;
  GetClientRect(dialog, &client);
  int width = client.right, height = client.bottom + ScreenDpi() / 96;
  if (width <= 0 || height <= 0) return;
  // The page is composed in memory and copied once, so the bare fill never shows before the menu.
  MemoryDC buffer;
  buffer.Create(dc, width, height);
  FillSolid(buffer.hdc, RECT{0, 0, width, height}, MixColor(RGB(0, 0, 0), GetSysColor(COLOR_HIGHLIGHT), 160));
  if (bar) bar->Draw(buffer.hdc, client.left, client.bottom - BarHeight(), client.right, BarHeight());
  if (menu) menu->scroller.Blit(buffer.hdc);
  BitBlt(dc, 0, 0, width, height, buffer.hdc, 0, 0, SRCCOPY);
  buffer.Release();
}

}  // namespace menupage
