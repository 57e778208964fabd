/*
 * Brings a menu up to date after its items change, dropping cached row pictures so that the redraw
 * paints them anew.
 */
#include "CTVTFullScreenMenu.h"

#include "TouchEdition.h"

CTVTFullScreenMenu::CTVTFullScreenMenu(bool bold, bool first) : CTouchFullScreenMenu(bold), selectFirst(first) {}

CTVTFullScreenMenu::~CTVTFullScreenMenu() = default;

void CTVTFullScreenMenu::Refresh(BOOL update) {
  if (!currentList) return;
  // Outside the touch edition the first item is selected if nothing valid is, giving the keys a
  // starting row.
  if (!g_bTouchEdition && selectFirst && !ValidSelected() && !currentList->items.empty()) {
    selected = currentList->items.front();
    selected->SetPressed(true);
    EnsureSelectionVisible();
  }
  for (CTouchMenuItem* item : currentList->items) item->FreeCache();
  scroller.Redraw(update);
}

void CTVTFullScreenMenu::SetItemChecked(int commandId, bool checked) {
  if (currentList)
    for (CTouchMenuItem* item : currentList->items)
      if (item->commandId == commandId) {
        item->checked = checked;
        item->FreeCache();
        break;
      }
  scroller.Redraw(TRUE);
}
