/*
 * Paints a touch menu from its list's scroller and its tool bar, and first redraws the lists when
 * the system highlight colour has changed.
 */
#include "TouchMenuPaint.h"

#include "CTVTFullScreenMenu.h"
#include "TouchToolBar.h"

void PaintTouchMenu(HWND window, COLORREF& shownHighlight, std::initializer_list<CTVTFullScreenMenu*> lists,
                    std::initializer_list<TouchToolBar*> bars, CTVTFullScreenMenu* shownList, TouchToolBar* shownBar,
                    int listBottom, int barTop, int barHeight) {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  RECT client;
  ::GetClientRect(window, &client);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  bool made = true;
  // One missing list puts off the redraw for them all; shownHighlight then keeps the old colour,
  // so a later paint tries again.
  for (CTVTFullScreenMenu* list : lists) made = made && list;
  if (highlight != shownHighlight && made) {
    for (CTVTFullScreenMenu* list : lists) {
      list->Resize(client.right - client.left, listBottom - client.top);
      list->Refresh(0);
    }
    for (TouchToolBar* bar : bars)
      if (bar) bar->ResetBackground();
    shownHighlight = highlight;
  }
  if (shownList) shownList->scroller.Blit(dc);
  if (shownBar) shownBar->Draw(dc, client.left, barTop, client.right, barHeight);
  ::EndPaint(window, &paint);
}
