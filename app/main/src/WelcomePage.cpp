/*
 * Paints the welcome page into an off-screen bitmap and copies it to the target in one step, so
 * the layers never show half drawn. The caller supplies sizes, dpi, fonts and the optional tool
 * bar in the look; positions are relative to the window's top edge. The touch layout gets a
 * gradient, two title lines, body text and the bar, while the other layout gets just a title and a
 * rule.
 */
#include "WelcomePage.h"

#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

CString WelcomeBodyText(bool touch) {
  // Translated in two parts, so the line break, bare or with carriage returns, stays outside the
  // translation keys.
  return Translate(u"Tarvel helps you manage and download all news headlines from the Internet.") +
         (touch ? u"\n\n" : u"\r\n\r\n") +
         Translate(u"To add some news channels, tap the Next button below to start the New Channel Wizard.");
}

void DrawWelcomePage(HDC target, int x, int y, const WelcomePageLook& look) {
  const int width = look.screenWidth, height = look.screenHeight - look.windowTop;
  if (width <= 0 || height <= 0) return;
  const int dpiX = look.dpiX, dpiY = look.dpiY;
  // Taking windowTop off turns a screen height into a window one: at 96 dpi, 320 high with the
  // window at 26, barTop is 320 - 40 - 26 = 254.
  const int band = dpiY * 51 / 96, barHeight = dpiY * 40 / 96, barTop = look.screenHeight - barHeight - look.windowTop;
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF dark = MixColor(kBlack, hl, 160), mid = MixColor(kBlack, hl, 70);
  MemoryDC memory;
  memory.Create(target, width, height);
  HDC dc = memory.hdc;
  FillSolid(dc, RECT{0, 0, width, height}, dark);
  FillSolid(dc, RECT{0, 0, look.clientWidth, band}, dark);
  if (look.touch) {
    TRIVERTEX vertices[2];
    SetVertex(vertices[0], -1, dpiY * 52 / 96, dark);
    SetVertex(vertices[1], width + 1, barTop, mid);
    GRADIENT_RECT mesh = {0, 1};
    GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
  } else {
    FillSolid(dc, RECT{-1, 29, width + 1, look.windowBottom}, dark);
  }
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS;
  CString title = Translate(u"Welcome to Tarvel!");
  if (look.touch) {
    DrawTextIn(dc, title, RECT{dpiX / 12, 0, look.clientWidth - dpiX / 12, dpiY / 3}, look.boldFont, kWhite, line);
    DrawTextIn(dc, Translate(u"Getting started with Tarvel Guide"),
               RECT{dpiX / 12, dpiY * 22 / 96, look.clientWidth - dpiX / 12, band}, look.font,
               MixColor(kWhite, hl, 225), DT_SINGLELINE | DT_VCENTER);
    DrawTextIn(dc, WelcomeBodyText(true), RECT{dpiX / 12, dpiY * 12 / 96 + band, look.clientWidth - dpiX / 12, barTop},
               look.font, kWhite, DT_WORDBREAK);
    FillSolid(dc, RECT{0, band, look.clientWidth, band + dpiY / 96}, kWhite);
    if (look.toolBar) look.toolBar->Draw(dc, 0, barTop, width, barHeight);
  } else {
    DrawTextIn(dc, title, RECT{dpiX / 24, 0, look.clientWidth, 28}, look.boldFont, kWhite, line);
    FillSolid(dc, RECT{0, 28, look.clientWidth, 28 + dpiY / 96}, kWhite);
  }
  // Copied last, since releasing the memory DC first would lose the picture.
  BitBlt(target, x, y, width, height, dc, 0, 0, SRCCOPY);
  memory.Release();
}
