/*
 * Maps arrow keys to the previous or next menu entry and Enter to its callback; true tells the
 * caller the key is used up.
 */
#include "TouchMenuKeys.h"

#include "CTouchMenu.h"

bool HandleTouchMenuKey(CTouchMenu* menu, HWND window, const MSG* message) {
  if (!menu || message->message != WM_KEYDOWN) return false;
  switch (message->wParam) {
    case VK_LEFT:
    case VK_UP:
      menu->SelectPrevious();
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      menu->SelectNext();
      return true;
    case VK_RETURN:
      menu->InvokeCallback(window);
      return true;
    default:
      return false;
  }
}
