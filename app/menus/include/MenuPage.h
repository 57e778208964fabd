// What the full-screen menus of this folder share: the bottom bar's size and place, and the drawing of the page
// shown (a list and its tool bar).
#pragma once

#include <windows.h>

class CTVTFullScreenMenu;
struct TouchMenuPen;
struct TouchToolBar;

namespace menupage {

// LOGPIXELSY of the screen (96 when unknown); `large` when it is 192.
int ScreenDpi();
int Pick(int small, int large);
// The bar: 40 pixels at 96 dots per inch; its top in client coordinates is the screen height less the bar less the
// window's top.
int BarHeight();
int BarTop(HWND dialog);
// The list's bottom in client coordinates and its height: down to the bar in the touch layout, else to the client
// bottom.
int ListBottom(HWND dialog);
int ListHeight(HWND dialog);
// The list's picture, then the bar in its place; DrawNow through the window's own DC.
void Draw(HWND dialog, HDC dc, CTVTFullScreenMenu* menu, TouchToolBar* bar);
void DrawNow(HWND dialog, CTVTFullScreenMenu* menu, TouchToolBar* bar);
// In one off-screen picture: the dark highlight fill, the bar along the client bottom, the list over it.
void EraseBackground(HWND dialog, HDC dc, CTVTFullScreenMenu* menu, TouchToolBar* bar);

// Routes the pen and the timers through TouchMenuPen::Route to the list and the bar in its place; the list's band
// ends a bar's height above the client bottom.
bool RoutePen(TouchMenuPen& pen, HWND dialog, CTVTFullScreenMenu* menu, TouchToolBar* bar, UINT message, WPARAM wParam,
              LPARAM lParam, LRESULT* result, int* released);

// A page's tool bar: the pressed-button plate, the left button's icon and command, the close button (command 1).
TouchToolBar* NewToolBar(HINSTANCE instance, int leftIcon96, int leftIcon192, int leftCommand);

// A row of a menu page: its text (translated when added), its icon at 96 and at 192 dots per inch, its id.
struct Row {
  const WCHAR* text;
  int icon96;
  int icon192;
  int id;
};
// Adds the rows without check images, then refreshes the list.
void AddRows(CTVTFullScreenMenu* menu, HINSTANCE instance, const Row* rows, int count);
template <int N>
void AddRows(CTVTFullScreenMenu* menu, HINSTANCE instance, const Row (&rows)[N]) {
  AddRows(menu, instance, rows, N);
}

}  // namespace menupage
