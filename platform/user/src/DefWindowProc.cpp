/*
 * Supplies the default handling for messages that a window procedure does not deal with itself.
 * Window text and the class brush are reached under the shared lock, while drawing and sending
 * messages happen without it. WM_WINDOWPOSCHANGED is split here into WM_MOVE and WM_SIZE, so a
 * procedure that keeps that message to itself gets neither from this code.
 */
#include <algorithm>

#include "GdiObjects.h"
#include "ScrollBar.h"
#include "UserState.h"
#include "commctrl.h"

using namespace user;

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        // The inner scope ends the lock before GetClientRect and FillRect run; only the brush
        // handle is carried out.
        std::lock_guard<std::mutex> guard(Lock());
        Window* w = FindLocked(window);
        if (!w) return 0;
        brush = w->cls.hbrBackground;
      }
      // Zero reports that the background was not erased.
      if (!brush) return 0;
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw, this pair validates the update region; otherwise WM_PAINT would
      // keep coming.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> guard(Lock());
      Window* w = FindLocked(window);
      if (!w) return FALSE;
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      w->text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      auto buffer = reinterpret_cast<LPWSTR>(lParam);
      int max = static_cast<int>(wParam);
      if (!buffer || max <= 0) return 0;
      std::lock_guard<std::mutex> guard(Lock());
      Window* w = FindLocked(window);
      if (!w) {
        buffer[0] = 0;
        return 0;
      }
      // The size includes the terminator, so a buffer of 5 gets at most 4 characters.
      int n = std::min<int>(static_cast<int>(w->text.size()), max - 1);
      std::copy(w->text.begin(), w->text.begin() + n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> guard(Lock());
      Window* w = FindLocked(window);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) {
        HWND focus = GetFocus();
        // Focus already on this window or one of its descendants is left there.
        if (focus != window && !IsChild(window, focus)) SetFocus(window);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        // Finds the client origin on the screen, then makes it relative to the parent's client
        // area, if there is a parent, as WM_MOVE expects.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        HWND parent = GetAncestor(window, GA_PARENT);
        if (parent) ScreenToClient(parent, &origin);
        SendMessage(window, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        RECT client;
        GetClientRect(window, &client);
        SendMessage(window, WM_SIZE, IsIconic(window) ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELONG(client.right, client.bottom));
      }
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCLBUTTONDOWN:
      // The grow box belongs to neither bar and is passed on as -1.
      if (wParam == HTVSCROLL || wParam == HTHSCROLL || wParam == HTGROWBOX)
        TrackScrollBar(window, wParam == HTVSCROLL ? SB_VERT : wParam == HTHSCROLL ? SB_HORZ : -1,
                       POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    default: return 0;
  }
}
