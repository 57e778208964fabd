/*
 * Shows a modal about box that is built from an in-memory dialog template and painted by hand,
 * with no child controls. The caller fills an AboutBoxInfo with texts and resource ids, and
 * ShowAboutBox hands it to AboutProc through the dialog parameter. WM_INITDIALOG stores that
 * pointer in file-wide state beside the fonts and the window handle, Paint and CreateMenuBar read
 * it from there, and WM_DESTROY releases the fonts and the menu bar. The info object must
 * therefore outlive the modal loop, and a second box must not open while one is up.
 */
#include "AboutBox.h"

#include <afxwin.h>
#include <aygshell.h>

#include <cstring>

#include "ScreenScale.h"
#include "TouchEdition.h"
#include "Translation.h"

const WCHAR* const kAboutSupportAddress = u"support@ketterby.com";
const WCHAR* const kAboutWebAddress = u"https://www.ketterby.com";
const WCHAR* const kAboutMakerLine = u" Ketterby Software. All rights reserved.";

namespace {

// One box at a time.
HFONT g_normalFont = nullptr;
HFONT g_boldFont = nullptr;
// Stays null when the shell makes no bar, which is why WM_DESTROY tests it before destroying.
HWND g_menuBar = nullptr;
HWND g_box = nullptr;
SHACTIVATEINFO g_activate{};
AboutBoxInfo* g_info = nullptr;

HFONT MakeFont(int weight) {
  LOGFONT font{};
  font.lfHeight = ScaleY(12, 0);
  font.lfWeight = weight;
  std::memcpy(font.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
  return CreateFontIndirect(&font);
}

void CreateMenuBar(HWND box) {
  SHMENUBARINFO info{};
  info.cbSize = SHMENUBARINFO_SIZE;
  info.hwndParent = box;
  info.dwFlags = SHCMBF_HIDESIPBUTTON | SHCMBF_HMENU;
  info.nToolBarId = static_cast<UINT>(g_info->menuBarId);
  info.hInstRes = g_info->resourceInstance;
  if (!SHCreateMenuBar(&info)) return;
  g_menuBar = info.hwndMB;
  ::SendMessage(g_menuBar, TB_SETCMDID, 0, IDOK);
  // The button is addressed by IDOK here, so the TB_SETCMDID call above has to come first. The
  // same id makes a tap arrive in AboutProc as the command that ends the box.
  TBBUTTONINFO button{};
  button.cbSize = sizeof button;
  button.dwMask = TBIF_TEXT;
  button.pszText = const_cast<LPWSTR>(g_info->closeLabel.GetText());
  ::SendMessage(g_menuBar, TB_SETBUTTONINFO, IDOK, reinterpret_cast<LPARAM>(&button));
}

// DT_CALCRECT measures without drawing and rewrites the rectangle it is given. The rectangle comes
// in by value, so the caller's own stays as it was.
int LineHeight(HDC dc, const WCHAR* text, RECT rect) {
  return DrawText(dc, text, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_CALCRECT);
}

void Paint(HWND box) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(box, &paint);
  RECT rect;
  GetClientRect(box, &rect);
  bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  rect.top = ScaleY(8, 0);
  HBITMAP picture = LoadBitmap(g_info->pictureInstance, MAKEINTRESOURCE(g_info->pictureId));
  // When the picture module has no such bitmap, the resource module is tried with the same id.
  // With neither, w and h stay 0 and the text starts right after the margin.
  if (!picture) picture = LoadBitmap(g_info->resourceInstance, MAKEINTRESOURCE(g_info->pictureId));
  int w = 0, h = 0;
  if (picture) {
    BITMAP info{};
    GetObject(picture, sizeof info, &info);
    w = info.bmWidth;
    h = info.bmHeight;
    // Portrait centres the picture: in a client area 240 wide, a picture 100 wide starts at 120 -
    // 50 = 70. Landscape puts it at the left and leaves the remaining width to the text.
    int x = landscape ? 2 * ScaleX(8, 0) : rect.right / 2 - w / 2;
    int y = landscape ? ScaleY(8, 0) + ScaleX(8, 0) : ScaleY(8, 0);
    TransparentImage(dc, x, y, w, h, picture, 0, 0, w, h, RGB(255, 0, 0));
    DeleteObject(picture);
  }
  if (landscape)
    rect.left += ScaleX(10, 0) + w;
  else
    rect.top += ScaleY(8, 0) + h;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, g_boldFont);
  const WCHAR* product = g_info->productLine.GetText();
  int height = LineHeight(dc, product, rect);
  DrawText(dc, product, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_TOP);
  rect.top += height + ScaleY(4, 0);
  CString date = g_info->dateLine.GetText();
  // A date and the tag are joined by a comma, the tag alone gets no comma, and with neither the
  // line is skipped and takes up no height.
  if (g_info->buildTag) {
    if (!date.IsEmpty()) date += u", ";
    date += u"WM5/WM6 Build";
  }
  if (!date.IsEmpty()) {
    height = LineHeight(dc, date, rect);
    DrawText(dc, date, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_TOP);
    rect.top += height + ScaleY(4, 0) + ScaleY(6, 0);
  }
  SelectObject(dc, g_normalFont);
  rect.top += ScaleY(10, 0);
  CString support = CString(g_info->supportLabel.GetText()) + u": " + kAboutSupportAddress;
  height = LineHeight(dc, support, rect);
  DrawText(dc, support, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_TOP);
  rect.top += height + ScaleY(8, 0);
  SetTextColor(dc, RGB(160, 160, 160));
  CString maker = CString(g_info->year.GetText()) + kAboutMakerLine + u"\n" + Translate(u"Visit us") + u": " +
                  kAboutWebAddress;
  RECT measure = rect;
  int b = DrawText(dc, maker, -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  rect.left = 0;
  // The block is placed up from the bottom: with a client bottom of 268, a scaled margin of 6 and
  // a measured height of 26 it starts at 236. If that is not below the lines already drawn, the
  // block is left out.
  int t = rect.bottom - ScaleY(6, 0) - b;
  if (t > rect.top) {
    RECT block{rect.left, t, rect.right, rect.bottom};
    DrawText(dc, maker, -1, &block, DT_CENTER | DT_WORDBREAK | DT_TOP);
  }
  SelectObject(dc, old);
  EndPaint(box, &paint);
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      InitDpiScale();
      g_normalFont = MakeFont(100);
      g_boldFont = MakeFont(700);
      std::memset(&g_activate, 0, sizeof g_activate);
      g_activate.cbSize = 12;
      g_info = reinterpret_cast<AboutBoxInfo*>(lParam);
      g_box = box;
      SetWindowText(box, g_info->caption.GetText());
      SHINITDLGINFO init{};
      init.dwMask = SHIDIM_FLAGS;
      init.hDlg = box;
      init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
      SHInitDialog(&init);
      CreateMenuBar(box);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(box, IDOK);
      return TRUE;
    case WM_SIZE:
      // Turning the screen swaps the two layouts of Paint, so the whole client area is drawn
      // again.
      InvalidateRect(box, nullptr, FALSE);
      UpdateWindow(box);
      return TRUE;
    case WM_ACTIVATE:
      SHHandleWMActivate(box, wParam, lParam, &g_activate, 0);
      return TRUE;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(box, wParam, lParam, &g_activate);
      return TRUE;
    case WM_PAINT:
      Paint(box);
      return TRUE;
    case WM_DESTROY:
      DeleteObject(g_normalFont);
      DeleteObject(g_boldFont);
      g_normalFont = g_boldFont = nullptr;
      if (g_menuBar) DestroyWindow(g_menuBar);
      g_menuBar = nullptr;
      g_box = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

AboutBoxInfo::AboutBoxInfo(HINSTANCE resourceInstance, HINSTANCE pictureInstance, int menuBarId, WORD pictureId,
                           BYTE buildTag, const WCHAR* captionText, const WCHAR* product, const WCHAR* date,
                           const WCHAR* yearText)
    : resourceInstance(resourceInstance),
      pictureInstance(pictureInstance),
      menuBarId(menuBarId),
      pictureId(pictureId),
      buildTag(buildTag) {
  // The six buffers are initialised before the first Assign, since a null date leaves its buffer
  // without one; the destructor frees the same six.
  for (CWideStringBuffer* buffer : {&caption, &productLine, &dateLine, &year, &closeLabel, &supportLabel})
    buffer->Init();
  if (captionText)
    caption.Assign(captionText);
  else
    caption.Assign(Translate(u"About"));
  productLine.Assign(product ? product : u"");
  if (date) dateLine.Assign(date);
  year.Assign(yearText ? yearText : u"");
  closeLabel.Assign(Translate(u"Cancel"));
  supportLabel.Assign(Translate(u"Support team"));
}

AboutBoxInfo::~AboutBoxInfo() {
  for (CWideStringBuffer* buffer : {&caption, &productLine, &dateLine, &year, &closeLabel, &supportLabel})
    buffer->Free();
}

INT_PTR ShowAboutBox(AboutBoxInfo* info) {
  // The template: no controls, no menu, class or title of its own.
  struct {
    DLGTEMPLATE head;
    WORD menu, windowClass, title;
  } dialog{};
  // The template's position and size stay 0; SHInitDialog makes the box full-screen during
  // WM_INITDIALOG.
  dialog.head.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  return DialogBoxIndirectParam(info->resourceInstance, &dialog.head, nullptr, AboutProc,
                                reinterpret_cast<LPARAM>(info));
}

INT_PTR ShowProgramAboutBox() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HINSTANCE instance = AfxGetResourceHandle();
  AboutBoxInfo info(instance, instance, IDR_ABOUT_MENUBAR, dpi == 192 ? IDB_ABOUT_PICTURE_LARGE : IDB_ABOUT_PICTURE,
                    1, Translate(u"About"), g_bTouchEdition ? u"Tarvel Touch 1.3.2" : u"Tarvel 1.3.2", u"7/20/2010",
                    u"2009");
  return ShowAboutBox(&info);
}

// Null except between WM_INITDIALOG and WM_DESTROY of a box.
HWND CurrentAboutBox() { return g_box; }
