/*
 * Paints the header above the channel list: a two-tone band, an optional icon, the category name
 * and, at the right, the update progress. PaintChannelHeader draws the whole strip and ends by
 * calling PaintProgressArea, which can also be called alone to refresh the percentage without
 * redrawing the title. Both draw into a memory bitmap and copy it over in one step, which avoids
 * flicker.
 */
#include "ChannelListHeader.h"

#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "Translation.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// Measures a sample text in the system font, so the reserved width stays the same whatever number
// is shown. Title and progress area both use it and therefore meet at the same column.
int ProgressReserve(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE size = {0, 0};
  int fit = 0;
  GetTextExtentExPoint(dc, u"000 left", 8, 0, &fit, nullptr, &size);
  SelectObject(dc, old);
  return size.cx;
}

// Turns work left into work done: 30 gives "70%" and 95 gives " 5%". Values outside 0 to 100 are
// clamped, and with nothing left or no update running the text is empty.
CString ProgressText(bool updateRunning, int workLeft) {
  if (workLeft < 0) workLeft = 0;
  if (workLeft > 100) workLeft = 100;
  CString text;
  if (updateRunning && workLeft != 0) text.Format(u"%2d%%", 100 - workLeft);
  return text;
}

void PaintChannelHeader(HDC target, int x, int y, const ChannelHeaderLook& look, int workLeft) {
  const int W = look.width, H = look.HeaderHeight(), B = look.BandHeight();
  const int E = ProgressReserve(target);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  MemoryDC memory;
  memory.Create(target, W, H);
  HDC dc = memory.hdc;
  FillSolid(dc, RECT{0, 0, W, B / 2}, MixColor(kBlack, hl, 160));
  FillSolid(dc, RECT{0, B / 2, W, B + 3 * look.dpiY / 96}, MixColor(kBlack, hl, 175));
  bool icon = false;
  int iw = 0, ih = 0;
  if (look.touch && look.headerIcon && IsImageLoaded(*look.headerIcon)) {
    iw = look.headerIcon->width;
    ih = look.headerIcon->height;
    DrawImage(*look.headerIcon, dc, (H - ih) / 2, (H - ih) / 2 - look.dpiY / 96, -1, -1);
    icon = true;
  }
  // The icon has a margin of (H - ih) / 2 on both sides, so the title starts at H + iw - ih. With
  // H = 40 and an icon of 48 by 32 that is 4 + 48 + 4 = 56.
  RECT title = {icon ? H + (iw - ih) : look.dpiX / 48, 0, W - look.dpiX / 12 - E, H - look.dpiY / 48};
  CString text = look.filter == u"N/A" ? Translate(u"All Categories") : look.filter;
  HGDIOBJ oldFont = SelectObject(dc, look.boldFont ? (HGDIOBJ)look.boldFont : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.touch ? MixColor(kWhite, hl, 225) : kWhite);
  DrawTextEllipsis(dc, text, title, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER, 0);
  SelectObject(dc, oldFont);
  FillSolid(dc, RECT{0, B, W, B + look.dpiY / 96}, look.touch ? kBlack : kWhite);
  BitBlt(target, x, y, W, H, dc, 0, 0, SRCCOPY);
  memory.Release();
  // Comes after the copy, since it paints on the target itself and would otherwise be covered.
  PaintProgressArea(target, x, y, look, workLeft);
}

void PaintProgressArea(HDC target, int x, int y, const ChannelHeaderLook& look, int workLeft) {
  const int W = look.width, B = look.BandHeight();
  const int x0 = W - look.dpiX / 12 - ProgressReserve(target);
  const int P = W - x0;
  if (P <= 0 || B <= 0) return;
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  MemoryDC memory;
  memory.Create(target, P, B);
  HDC dc = memory.hdc;
  FillSolid(dc, RECT{0, 0, P, B / 2}, MixColor(kBlack, hl, 160));
  FillSolid(dc, RECT{0, B / 2, P, B}, MixColor(kBlack, hl, 175));
  int iw = 0;
  if (look.updateRunning && look.progressIcon && IsImageLoaded(*look.progressIcon)) {
    iw = look.progressIcon->width;
    DrawImage(*look.progressIcon, dc, P - look.dpiX / 24 - iw, B / 2 - look.progressIcon->height / 2, -1, -1);
  }
  CString text = ProgressText(look.updateRunning, workLeft);
  if (!text.IsEmpty()) {
    // The text is right-aligned and ends where the icon begins; without an icon iw is 0 and it
    // moves right.
    RECT rect = {0, 0, P - look.dpiX / 24 - iw, B};
    DrawTextIn(dc, text, rect, look.font, kWhite, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  BitBlt(target, x + x0, y, P, B, dc, 0, 0, SRCCOPY);
  memory.Release();
}
