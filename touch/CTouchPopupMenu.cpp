/*
 * Runs the popup as a modal dialog that paints straight to the screen DC from pictures taken when
 * it opens. TrackPopup fixes the screen size and box, WM_INITDIALOG captures the screen and starts
 * the scroller, and the first Draw renders the rows into one tall bitmap, so rows must be added
 * before that. Mouse positions are turned into screen coordinates, which the box and scroller use;
 * taps and dismissals end in Close, whose result TrackPopup returns. WM_DESTROY releases the
 * screen DC and captures, while the row bitmap and font last until the destructor.
 */
#include "CTouchPopupMenu.h"

#include <algorithm>

#include "ColourEffects.h"
#include "RgbaImage.h"
#include "ScreenScale.h"
#include "TouchDrawing.h"

namespace {

void FreeMemoryDC(MemoryDC*& dc) {
  if (!dc) return;
  dc->Release();
  delete dc;
  dc = nullptr;
}

INT_PTR CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtr(window, GWL_USERDATA, lParam);
  auto* menu = reinterpret_cast<CTouchPopupMenu*>(GetWindowLongPtr(window, GWL_USERDATA));
  // Messages that arrive before WM_INITDIALOG find no menu stored and are left to the default
  // handling.
  if (!menu) return FALSE;
  return menu->HandleMessage(window, message, wParam, lParam);
}

// An in-memory template: no menu, class, title or controls.
struct PopupTemplate {
  DLGTEMPLATE dialog;
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

}  // namespace

CTouchPopupMenu::CTouchPopupMenu() : CTouchMenu(true) {
  StartImaging();
  font = CreateMenuFont();
  scroller.SetCaptureMode(FALSE);
}

CTouchPopupMenu::~CTouchPopupMenu() {
  RemoveAllItems();
  FreeMemoryDC(content);
  FreeCaptures();
  DeleteObject(font);
}

void CTouchPopupMenu::FreeCaptures() {
  FreeMemoryDC(dimmedScreen);
  FreeMemoryDC(savedScreen);
}

// The height depends on the screen alone, not on the number of rows. Where scaling leaves the
// numbers as they are, a 240 by 320 screen gives half 88, k 5 and g 214, capped to 210: the box
// spans 32 to 208 across and 55 to 265 down. The 1 taken off g is the separator that the last row
// lacks.
RECT CTouchPopupMenu::BoxFor(int W, int H) {
  InitDpiScale();
  int half = (W - 2 * ScaleX(32, 0)) / 2;
  int k = (H - ScaleY(70, 0)) / ScaleY(42, 0);
  int g = k * ScaleY(43, 0) - ScaleY(1, 0);
  if (g > 5 * ScaleY(42, 0)) g = 5 * ScaleY(42, 0);
  RECT r;
  r.left = W / 2 - half;
  r.right = r.left + 2 * half;
  r.top = (H - g) / 2;
  r.bottom = r.top + g;
  return r;
}

int CTouchPopupMenu::TrackPopup(HINSTANCE instance, int value, HWND parent) {
  int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  userValue = value;
  screenRect = RECT{0, 0, W, H};
  box = BoxFor(W, H);
  PopupTemplate popup{};
  popup.dialog.style = WS_POPUP | WS_VISIBLE;
  popup.dialog.cx = static_cast<short>(W);
  popup.dialog.cy = static_cast<short>(H);
  return static_cast<int>(DialogBoxIndirectParam(instance, &popup.dialog, parent, PopupProc,
                                                 reinterpret_cast<LPARAM>(this)));
}

// Has to run before the popup paints, as both pictures are read from the live screen.
void CTouchPopupMenu::Capture() {
  int W = screenRect.right, H = screenRect.bottom;
  screenDC = GetDC(nullptr);
  dimmedScreen = new MemoryDC;
  dimmedScreen->Create(screenDC, W, H);
  savedScreen = new MemoryDC;
  savedScreen->Create(screenDC, W, H);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 160, 0};
  AlphaBlend(dimmedScreen->hdc, 0, 0, W, H, screenDC, 0, 0, W, H, blend);
  RECT halo{box.left - ScaleX(8, 0), box.top - ScaleY(5, 0), box.right + ScaleX(8, 0), box.bottom + ScaleY(5, 0)};
  GlowRect(dimmedScreen->hdc, halo, RGB(0x36, 0x36, 0x36), RGB(0, 0, 0), FALSE);
  BitBlt(savedScreen->hdc, 0, 0, W, H, screenDC, 0, 0, SRCCOPY);
  if (taskBar) {
    RECT client;
    GetClientRect(taskBar, &client);
    taskBarHeight = client.bottom;
  }
}

void CTouchPopupMenu::Paint(HWND window) {
  PAINTSTRUCT ps;
  // Only validates the window, which stops further WM_PAINT messages; the picture itself goes out
  // through screenDC.
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
  if (!dimmedScreen || !screenDC) return;
  RECT view{scroller.left, scroller.top, scroller.left + scroller.width, scroller.top + scroller.height};
  FillSolid(dimmedScreen->hdc, view, RGB(0, 0, 0));
  scroller.Blit(dimmedScreen->hdc);
  RECT windowRect;
  GetWindowRect(window, &windowRect);
  int top = windowRect.top;
  // The copy starts at the window's top, so whatever lies above it on the screen stays as it is.
  BitBlt(screenDC, 0, top, screenRect.right, screenRect.bottom - top, dimmedScreen->hdc, 0, top, SRCCOPY);
}

void CTouchPopupMenu::SizeCheck(HWND window) {
  int W0 = screenRect.right, H0 = screenRect.bottom;
  int W1 = GetSystemMetrics(SM_CXSCREEN), H1 = GetSystemMetrics(SM_CYSCREEN);
  if ((W0 == W1 && H0 == H1) || W0 <= 0 || H0 <= 0) return;
  // A turn changes both sides, as from 240 by 320 to 320 by 240, and closes the menu; a change of
  // one side is ignored. Storing the new size keeps further WM_SIZE messages at that size from
  // closing it again.
  if (W1 == seenScreenWidth || H1 == seenScreenHeight) return;
  if (seenScreenWidth > 0 && seenScreenHeight > 0) Close(window, -1);
  seenScreenWidth = W1;
  seenScreenHeight = H1;
}

void CTouchPopupMenu::Close(HWND window, int result) {
  int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  // After a turn the saved picture has the wrong shape, so it is not put back.
  bool turned = !IsRectEmpty(&screenRect) && W != screenRect.right && H != screenRect.bottom;
  if (!turned && savedScreen && screenDC)
    BitBlt(screenDC, 0, 0, screenRect.right, screenRect.bottom, savedScreen->hdc, 0, 0, SRCCOPY);
  EndDialog(window, result);
}

INT_PTR CTouchPopupMenu::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      seenScreenWidth = GetSystemMetrics(SM_CXSCREEN);
      seenScreenHeight = GetSystemMetrics(SM_CYSCREEN);
      taskBar = FindWindow(u"HHTaskBar", nullptr);
      activateInfo.cbSize = 12;
      SHINITDLGINFO init{SHIDIM_FLAGS, window, SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&init);
      dimmedScreen = nullptr;
      savedScreen = nullptr;
      pressOutside = false;
      taskBarHeight = 0;
      // Capture comes before Init, so the screen is copied before the scroller can draw. Init
      // makes this window the scroller's owner, the window OnTap closes.
      Capture();
      Init(userValue, window, box.left, box.top, box.right - box.left, box.bottom - box.top);
      return TRUE;
    }
    case WM_ACTIVATE:
      SHFullScreen(window, SHFS_HIDESIPBUTTON);
      SHHandleWMActivate(window, wParam, lParam, &activateInfo, 0);
      return 0;
    case WM_WININICHANGE:
      SHHandleWMSettingChange(window, wParam, lParam, &activateInfo);
      return 0;
    case WM_SIZE:
      SizeCheck(window);
      return 1;
    case WM_ERASEBKGND:
      // The source is shifted by the task bar: with a height of 26, client row 0 shows row 26 of
      // the saved screen.
      if (savedScreen) {
        RECT client;
        GetClientRect(window, &client);
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, savedScreen->hdc, 0,
               taskBarHeight, SRCCOPY);
      }
      return 1;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN:
      return OnLButtonDown(window, wParam, lParam);
    case WM_MOUSEMOVE:
      return OnMouseMove(window, wParam, lParam);
    case WM_LBUTTONUP:
      return OnLButtonUp(window, wParam, lParam);
    case WM_TIMER:
      return OnTimer(window, wParam);
    case WM_DESTROY:
      if (screenDC) ReleaseDC(nullptr, screenDC);
      screenDC = nullptr;
      // Nulled here, so the destructor does not free them again.
      FreeCaptures();
      return 1;
  }
  return FALSE;
}

bool CTouchPopupMenu::Inside(POINT p) const {
  return box.left < p.x && p.x < box.right && box.top < p.y && p.y < box.bottom;
}

POINT CTouchPopupMenu::ToScreen(HWND window, LPARAM lParam) const {
  // The cast to short keeps the sign: 0xFFFE becomes -2, not 65534.
  POINT p{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
  ClientToScreen(window, &p);
  return p;
}

int CTouchPopupMenu::OnLButtonDown(HWND window, WPARAM wParam, LPARAM lParam) {
  pressOutside = false;
  POINT p = ToScreen(window, lParam);
  if (Inside(p)) return scroller.OnMouseDown(window, wParam, MAKELPARAM(p.x, p.y));
  pressOutside = true;
  return 0;
}

int CTouchPopupMenu::OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
  POINT p = ToScreen(window, lParam);
  if (!Inside(p)) return 0;
  return scroller.OnMouseMove(window, wParam, MAKELPARAM(p.x, p.y));
}

int CTouchPopupMenu::OnLButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
  POINT p = ToScreen(window, lParam);
  // Only a press and a release that are both outside dismiss the menu. A press that began inside
  // is finished in the scroller, wherever it ends, and pressOutside starts false, so a release
  // with no press here closes nothing.
  if (Inside(p) || !pressOutside) {
    pressOutside = false;
    return scroller.OnMouseUp(window, wParam, MAKELPARAM(p.x, p.y));
  }
  Close(window, -1);
  return 1;
}

int CTouchPopupMenu::OnPress(HWND, int, int, int contentY) {
  MovePress(pressedRow, RowAt(contentY));
  return 1;
}

int CTouchPopupMenu::OnPressCancel(HWND, int) {
  MovePress(pressedRow, nullptr);
  return 1;
}

void CTouchPopupMenu::OnTap(HWND, int, int, int contentY) {
  // A tap below the last row finds none and leaves the menu open. A commandId of -1 would read as
  // a dismissal.
  if (CTouchMenuItem* item = RowAt(contentY)) Close(scroller.owner, item->commandId);
}

int CTouchPopupMenu::Draw(HWND, int, HDC dc, int, int o, int Wv, int V) {
  int pitch = ScaleY(43, 0);
  int n = currentList ? static_cast<int>(currentList->items.size()) : 0;
  int screenHeight = screenRect.bottom;
  if (!content) {
    // The bitmap holds V black lines, then Hc lines for the rows, then a black tail of
    // screenHeight lines. Hc is never less than the view: two rows of 43 in a view of 210 give
    // 210.
    int Hc = std::max(n * pitch, V);
    content = new MemoryDC;
    content->Create(dc, Wv, Hc + screenHeight + V);
    if (content->hdc) {
      FillSolid(content->hdc, RECT{0, 0, Wv, Hc + screenHeight + V}, RGB(0, 0, 0));
      SetTextColor(content->hdc, RGB(255, 255, 255));
      SetBkMode(content->hdc, TRANSPARENT);
      HGDIOBJ old = SelectObject(content->hdc, font);
      int y = V, k = 0;
      for (CTouchMenuItem* item : currentList->items) {
        // Bands are in content coordinates, without the V lines above: with pitch 43, unscaled,
        // the second row is drawn at V + 43 and gets the band 43 to 86.
        item->top = y - V;
        item->bottom = item->top + ScaleY(42, 0) + ScaleY(1, 0);
        DrawItem(item, content->hdc, y, Wv, pitch, k, false);
        y += pitch;
        ++k;
      }
      SelectObject(content->hdc, old);
    }
    contentHeight = Hc;
  }
  // Pulled past the margins, the source would lie outside the content: black there.
  int total = contentHeight + screenHeight + V;
  // Offset 0 shows the bitmap from line V; offset 50 starts 50 lines higher, in the black margin.
  int sourceTop = V - o;
  FillSolid(dc, RECT{0, 0, Wv, V}, RGB(0, 0, 0));
  int from = std::max(0, sourceTop), to = std::min(total, sourceTop + V);
  if (content->hdc && to > from) BitBlt(dc, 0, from - sourceTop, Wv, to - from, content->hdc, 0, from, SRCCOPY);
  // The bitmap holds the rows unpressed; the pressed one is drawn over the copy while in view, so
  // a press needs no new bitmap.
  if (pressedRow && V - o >= pressedRow->top && pressedRow->bottom >= -o) {
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, font);
    int index = 0;
    for (CTouchMenuItem* item : currentList->items) {
      if (item == pressedRow) break;
      ++index;
    }
    DrawItem(pressedRow, dc, o + pressedRow->top, Wv, pitch, index, true);
    SelectObject(dc, old);
  }
  return contentHeight;
}

int CTouchPopupMenu::DrawItem(CTouchMenuItem* item, HDC dc, int y, int Wr, int, int index, bool pressed) {
  int n = currentList ? static_cast<int>(currentList->items.size()) : 0;
  bool last = index == n - 1;
  int rowHeight = ScaleY(42, 0);
  if (pressed) ShadeRect(dc, 0, y, Wr, rowHeight - ScaleY(1, 1), RGB(255, 255, 255), 40);
  RgbaImage empty;
  const RgbaImage* icon = &empty;
  const RgbaImage* check = &empty;
  if (item->GetType() != CTouchMenuItem::kBack) {
    auto* base = static_cast<CTouchMenuBaseItem*>(item);
    icon = &base->icon;
    check = &base->checkImage;
  }
  if (IsImageLoaded(*icon)) DrawImage(*icon, dc, ScaleX(6, 0), y + (rowHeight - icon->height) / 2, -1, -1);
  RECT text{ScaleX(44, 0), y, Wr - ScaleX(6, 0), y + rowHeight};
  if (IsImageLoaded(*check)) {
    DrawImage(*check, dc, Wr - check->width - ScaleX(6, 0), y + (rowHeight - check->height) / 2, -1, -1);
    // For Wr 176 and a check 16 wide, unscaled, the check covers 154 to 170 and the text ends at
    // 148, which leaves a gap of 6.
    text.right -= check->width + ScaleX(6, 0);
  }
  // Row texts are shown as they are: "&" is no mnemonic here.
  DrawText(dc, item->rowText, -1, &text, DT_WORD_ELLIPSIS | DT_VCENTER | DT_NOPREFIX);
  if (!last) {
    int left = ScaleX(8, 0), right = Wr - ScaleX(8, 0), top = y + rowHeight, bottom = top + ScaleY(1, 0);
    int fade = ScaleX(42, 0);
    // The line fades into the black at both ends: for Wr 176, unscaled, the fades cover 8 to 50
    // and 126 to 168.
    FillGradient(dc, left, top, RGB(0, 0, 0), left + fade, bottom, RGB(255, 255, 255), GRADIENT_FILL_RECT_H);
    FillSolid(dc, RECT{left + fade, top, right - fade, bottom}, RGB(255, 255, 255));
    FillGradient(dc, right - fade, top, RGB(255, 255, 255), right, bottom, RGB(0, 0, 0), GRADIENT_FILL_RECT_H);
  }
  return ScaleY(43, 0);
}
