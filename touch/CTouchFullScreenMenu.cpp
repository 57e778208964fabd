/*
 * Draws a menu as stacked rows of equal height and turns presses and taps into row actions. Draw
 * places the rows at the scroll offset, fills the space around them and returns the content
 * height. DrawItem paints a single row, with its shade taken from its index and the item count.
 * The press handlers move the pressed state through the shared selected pointer, and OnTap runs
 * the callback for the row that was hit.
 */
#include "CTouchFullScreenMenu.h"

#include <algorithm>

#include "TouchDrawing.h"
#include "TouchEdition.h"

CTouchFullScreenMenu::CTouchFullScreenMenu(bool isBold) : CTouchMenu(isBold) { font = CreateMenuFont(); }

CTouchFullScreenMenu::~CTouchFullScreenMenu() { DeleteObject(font); }

int CTouchFullScreenMenu::RowPitch() const { return g_bTouchEdition ? TouchSy(41) : 34; }

int CTouchFullScreenMenu::Draw(HWND, int, HDC dc, int, int o, int W, int V) {
  int R = RowPitch();
  int s = TouchLine();
  // A positive offset means the content is pulled down below the top edge; the gap above it is
  // filled and closed with a line.
  if (o > 0) {
    FillSolid(dc, RECT{0, 0, W, o}, TouchShade(160));
    FillSolid(dc, RECT{0, o - s, W, o}, TouchShade(180));
  }
  int n = 0;
  int y = o;
  if (currentList) {
    int k = 0;
    for (CTouchMenuItem* item : currentList->items) {
      y = o + k * R;
      // Rows within two row heights of the view keep their cached pictures for scrolling. With R =
      // 34 and V = 300, a row is freed when y is below -102 or above 368.
      if (y + 3 * R < 0 || V < y - 2 * R) {
        item->FreeCache();
      } else {
        item->Draw(dc, 0, y, W, R, k);
      }
      // These bounds leave out the scroll offset, so they stay valid while the content moves.
      item->top = k * R;
      item->bottom = item->top + R;
      ++k;
    }
    n = k;
    y = o + n * R;
  }
  if (y < V) FillSolid(dc, RECT{0, std::max(y, 0), W, V}, TouchShade(70));
  return n * R;
}

int CTouchFullScreenMenu::DrawItem(CTouchMenuItem* item, HDC dc, int y, int W, int R, int i, bool pressed) {
  int n = currentList ? static_cast<int>(currentList->items.size()) : 1;
  int s = TouchLine();
  COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // A range of 90 is shared among the rows: 9 items give d = 10, so c runs from 160 in row 0 to 80
  // in row 8. Above 90 items d is 0 and the rows share one shade.
  unsigned d = 90u / static_cast<unsigned>(n > 0 ? n : 1);
  int c = 160 - i * static_cast<int>(d);
  DrawRowBackground(dc, W, R, c - 1, c - static_cast<int>(d) - 3, pressed, y);
  RgbaImage empty;
  const RgbaImage* icon = &empty;
  const RgbaImage* check = &empty;
  // A back item is not cast to CTouchMenuBaseItem; it keeps the empty images.
  if (item->GetType() != CTouchMenuItem::kBack) {
    auto* base = static_cast<CTouchMenuBaseItem*>(item);
    icon = &base->icon;
    check = &base->checkImage;
  }
  RECT text{0, y, W, y + R};
  auto centred = [&](const RgbaImage& image) { return y + (R - image.height) / 2; };
  if (g_bTouchEdition) {
    if (IsImageLoaded(*icon)) DrawImage(*icon, dc, TouchSx(10), centred(*icon), -1, -1);
    if (item->checked && IsImageLoaded(*check)) DrawImage(*check, dc, W - TouchSx(50), centred(*check), -1, -1);
    text.left = TouchSx(52);
    text.right = W - (item->checked ? TouchSx(60) : 0);
  } else if (checkAtRight) {
    if (IsImageLoaded(*icon)) DrawImage(*icon, dc, TouchSx(2), centred(*icon), -1, -1);
    if (item->checked && IsImageLoaded(*check)) DrawImage(*check, dc, W - TouchSx(25), centred(*check), -1, -1);
    text.left = 24 + TouchSx(8);
    text.right = W - (item->checked ? TouchSx(30) : 0);
  } else {
    // In this layout the check mark takes the icon's place, so a checked row doesn't show its
    // icon.
    if (IsImageLoaded(*icon) && !item->checked) DrawImage(*icon, dc, TouchSx(2), centred(*icon), -1, -1);
    if (item->checked && IsImageLoaded(*check)) DrawImage(*check, dc, TouchSx(2), centred(*check), -1, -1);
    text.left = 24 + TouchSx(8);
  }
  // Row texts are shown as they are: "&" is no mnemonic here.
  DrawText(dc, item->rowText, -1, &text, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  FillSolid(dc, RECT{0, y + R - s, W, y + R}, TouchShade(c + 20));
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  return R;
}

int CTouchFullScreenMenu::OnPress(HWND, int, int, int contentY) {
  MovePress(selected, RowAt(contentY));
  return 1;
}

int CTouchFullScreenMenu::OnPressCancel(HWND, int) {
  // A null target releases the pressed row without pressing another.
  MovePress(selected, nullptr);
  return 1;
}

void CTouchFullScreenMenu::OnTap(HWND, int, int, int contentY) {
  if (!callback) return;
  // The callback may delete this menu: nothing of it is touched afterwards.
  if (CTouchMenuItem* item = RowAt(contentY)) RunCallback(item);
}
