/*
 * Fills a bar's ground and makes its font; the brush is freed here.
 */
#include "BarPaint.h"

#include "GdiDrawing.h"
#include "GdiText.h"

namespace shell {

void FillBarGround(HDC dc, const RECT& client) {
  HBRUSH back = CreateSolidBrush(RGB(32, 48, 96));
  FillRect(dc, &client, back);
  DeleteObject(back);
}

HFONT CreateBarFont(int barHeight) {
  LOGFONT lf{};
  // Negative asks for character height: bar 26 gives -12.
  lf.lfHeight = -(barHeight * 12 / 26);
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirect(&lf);
}

}  // namespace shell
