/*
 * Draws a static label entirely in its own paint handler, from settings read afresh at each paint.
 * The setters store values without invalidating the window, so a label already on screen shows a
 * change at its next paint.
 */
#include "CFontStatic.h"

#include "ScreenScale.h"
#include "TouchDrawing.h"

BEGIN_MESSAGE_MAP(CFontStatic, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

int DefaultLabelHeight() {
  InitDpiScale();
  HDC screen = ::GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  WORD language = PRIMARYLANGID(GetSystemDefaultLangID());
  int points = (language == 0x04 || language == 0x11 || language == 0x12) ? 13 : 12;
  // At 96 dpi, 12 gives (1152 + 48) / 96 = 12 pixels, and at 120 dpi 15. The 48 is half the
  // divisor and does the rounding.
  return (dpi * points + 48) / 96;
}

CFontStatic::CFontStatic()
    : m_strFace(u"Tahoma"), m_crText(GetSysColor(COLOR_ACTIVECAPTION)), m_crBack(GetSysColor(COLOR_WINDOW)),
      m_nHeight(DefaultLabelHeight()) {}

CFontStatic::~CFontStatic() = default;

// Values 1 to 5 add up over several calls; a single one can't be switched off here without
// clearing the rest.
void CFontStatic::SetStyle(int style) {
  switch (style) {
    case 1: m_bBold = 1; break;
    case 2: m_bItalic = 1; break;
    case 3: m_bUnderline = 1; break;
    case 4: m_bStrikeOut = 1; break;
    case 5: m_bAntialias = 1; break;
    default:
      m_bBold = m_bItalic = m_bUnderline = m_bStrikeOut = m_bAntialias = 0;
      m_bCenter = m_bRight = 0;
      m_bLeft = 1;
  }
}

void CFontStatic::SetHeight(int pixels) { m_nHeight = pixels; }

void CFontStatic::PreSubclassWindow() {
  // SS_NOTIFY makes the static control report clicks to its parent.
  ModifyStyle(0, SS_NOTIFY, 1);
  CStatic::PreSubclassWindow();
}

void CFontStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(&ps);
  WCHAR text[1024] = {0};
  GetWindowText(text, 1024);
  RECT client;
  GetClientRect(&client);
  FillSolid(dc, client, m_bUseBkColor ? m_crBack : GetSysColor(COLOR_BTNFACE));
  if (m_bGradient) FillSoftGradient(dc, client);
  SetTextColor(dc, m_bGradient ? GetSysColor(COLOR_WINDOWTEXT) : m_crText);
  SetBkMode(dc, TRANSPARENT);
  LOGFONT face{};
  // A positive height asks for the cell height, internal leading included.
  face.lfHeight = m_nHeight;
  face.lfWeight = m_bBold ? 700 : 400;
  face.lfItalic = m_bItalic;
  face.lfUnderline = m_bUnderline;
  face.lfStrikeOut = m_bStrikeOut;
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfQuality = m_bAntialias ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
  // The structure starts zeroed, so copying at most LF_FACESIZE - 1 characters keeps the name
  // terminated.
  wcsncpy(face.lfFaceName, m_strFace.GetString(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&face);
  if (font) {
    HGDIOBJ old = SelectObject(dc, font);
    client.left += ScaleX(8, 0);
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (m_bCenter) format |= DT_CENTER;
    else if (m_bRight) format |= DT_RIGHT;
    if (!m_bGradient) format |= DT_VCENTER;
    DrawText(dc, text, -1, &client, format);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EndPaint(&ps);
}
