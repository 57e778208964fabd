/*
 * Splits the pen between a menu and the tool bar below it. A press in the band sets pressed, and
 * from then on the moves and the release belong to the bar wherever the pen goes. Timers and
 * presses above the band go to the menu.
 */
#include "TouchMenuPen.h"

#include "ITouchScrollbarClient.h"
#include "TouchToolBar.h"

bool TouchMenuPen::Route(ITouchScrollbarClient* menu, TouchToolBar* bar, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam, int bandTop, int barY, int barHeight, LRESULT* result, int* released) {
  *released = -1;
  if (!menu) return false;
  // Signed, because a captured pen can report points left of or above the client area.
  int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  bool inBand = y > bandTop;
  // Needs a bar, so each use below comes after a test for one.
  auto redraw = [&] {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    bar->Draw(dc, client.left, barY, client.right, barHeight);
    ReleaseDC(window, dc);
  };
  switch (message) {
    case WM_TIMER:
      menu->OnTimer(window, wParam);
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
      if (bar && inBand) {
        pressed = 1;
        command = bar->PressAt(x, y);
        redraw();
        *result = -1;
      } else {
        *result = menu->OnLButtonDown(window, wParam, lParam);
      }
      return true;
    case WM_MOUSEMOVE:
      if (inBand) {
        if (pressed && bar) {
          int now = bar->PressAt(x, y);
          // Drawn again only when the button under the pen changes.
          if (now != command) {
            command = now;
            redraw();
          }
        }
        *result = -1;
      } else {
        *result = pressed ? -1 : menu->OnMouseMove(window, wParam, lParam);
      }
      return true;
    case WM_LBUTTONUP:
      if (!pressed || !bar) {
        *result = menu->OnLButtonUp(window, wParam, lParam);
        return true;
      }
      *released = bar->ReleaseAt(x, y);
      redraw();
      pressed = 0;
      command = -1;
      *result = 1;
      return true;
    default:
      return false;
  }
}
