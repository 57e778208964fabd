/*
 * An owner-drawn, single-column report list with one-line or two-line rows, pictures and a
 * tap-and-hold menu. MeasureItem sets the row height, DrawItem paints a whole row into a bitmap
 * and copies it over, and OnPaint then adds the separating lines. Further texts of an item steer
 * its look: text 3 selects bold or red and text 4 names a picture file. The two-line and gradient
 * flags are shared by the drawing methods, so a change to one of these has to fit the others.
 */
#include "CCeListCtrlEx.h"

#include "AppFolder.h"
#include "CeListDrawing.h"
#include "IconFile.h"
#include "ImageFile.h"
#include "ScreenScale.h"
#include "TouchDrawing.h"
#include "Translation.h"

namespace {

void Fill(HDC dc, const RECT& r, int colorIndex) { FillSolid(dc, r, GetSysColor(colorIndex)); }

// Measures with the font now selected in dc, so the result depends on when it is called.
int TextWidth(HDC dc, const CString& text) {
  SIZE size{0, 0};
  GetTextExtentExPoint(dc, text.GetString(), text.GetLength(), 0, nullptr, nullptr, &size);
  return size.cx;
}

RECT Moved(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCeListCtrlEx, CEditListCtrl)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_LBUTTONDOWN()
  ON_NOTIFY_REFLECT_EX(static_cast<UINT>(-50), &CCeListCtrlEx::OnReflectedMinus50)
  ON_MESSAGE(WM_SETFONT, &CCeListCtrlEx::OnSetFont)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_NOTIFY_REFLECT_EX(LVN_BEGINLABELEDITW, &CCeListCtrlEx::OnLabelEdit)
  ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITW, &CCeListCtrlEx::OnLabelEdit)
END_MESSAGE_MAP()

CCeListCtrlEx::CCeListCtrlEx() = default;
CCeListCtrlEx::~CCeListCtrlEx() = default;

// Only stores the flag. The row height follows at the next MeasureItem, which OnSetFont brings
// about.
int CCeListCtrlEx::SetTwoLineMode(int on) {
  m_bTwoLine = on;
  return 1;
}

// Leaves room for the vertical scroll bar even when none is shown. A 240 pixel window with a 13
// pixel bar and a margin of 2 gives a column of 225.
void CCeListCtrlEx::SetColumnWidthToWindow() {
  RECT window;
  GetWindowRect(&window);
  SetColumnWidth(0, window.right - window.left - GetSystemMetrics(SM_CXVSCROLL) - ScaleX(2, 0));
}

void CCeListCtrlEx::PreSubclassWindow() {
  InitDpiScale();
  // Owner drawing of items works only in report view, so the other view types are masked out
  // first.
  ModifyStyle(LVS_TYPEMASK | LVS_SHOWSELALWAYS, LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS | LVS_OWNERDRAWFIXED |
                                                    LVS_NOCOLUMNHEADER);
  ModifyStyleEx(0, 0x20000000);
  // The column has to exist before its width can be set.
  InsertColumn(0, u"Column", LVCFMT_LEFT);
  SetColumnWidthToWindow();
  CEditListCtrl::PreSubclassWindow();
}

// Derives the height from the control's font, or the system font if it has none. The result is
// kept in m_nRowHeight because OnLButtonDown needs it to find the touched row.
void CCeListCtrlEx::MeasureItem(LPMEASUREITEMSTRUCT item) {
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  LOGFONT face{};
  if (!font || !::GetObject(font, sizeof face, &face)) ::GetObject(GetStockObject(SYSTEM_FONT), sizeof face, &face);
  m_nRowHeight = ListRowHeight(face.lfHeight, m_bTwoLine);
  item->itemHeight = static_cast<UINT>(m_nRowHeight);
}

LRESULT CCeListCtrlEx::OnSetFont(WPARAM, LPARAM) {
  LRESULT result = Default();
  RECT window;
  GetWindowRect(&window);
  WINDOWPOS position{};
  position.hwnd = m_hWnd;
  position.cx = window.right - window.left;
  position.cy = window.bottom - window.top;
  position.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  // A list view asks for the height of owner-drawn rows again only when it handles this message.
  // Sending it with the unchanged size makes the rows fit the new font; Default must have stored
  // that font before.
  SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  return result;
}

void CCeListCtrlEx::RedrawSelection() {
  auto invalidate = [this](int index) {
    RECT bounds, label;
    GetItemRect(index, &bounds, LVIR_BOUNDS);
    GetItemRect(index, &label, LVIR_LABEL);
    // The highlight starts at the label, so the picture to its left need not be repainted.
    bounds.left = label.left;
    InvalidateRect(&bounds, FALSE);
  };
  int focused = GetNextItem(-1, LVNI_FOCUSED);
  if (focused >= 0) invalidate(focused);
  if (!(GetStyle() & LVS_SHOWSELALWAYS))
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) invalidate(i);
  UpdateWindow();
}

void CCeListCtrlEx::OnSetFocus(CWnd* oldWindow) {
  Default();
  // Focus coming back from a child window, such as the label's edit box, needs no repaint of the
  // selection.
  if (oldWindow && ::IsChild(m_hWnd, oldWindow->m_hWnd)) return;
  if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT) RedrawSelection();
}

void CCeListCtrlEx::OnKillFocus(CWnd* newWindow) {
  Default();
  if (newWindow && ::IsChild(m_hWnd, newWindow->m_hWnd)) return;
  if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT) RedrawSelection();
}

// Returning TRUE ends the handling here, so the parent does not get the notification.
BOOL CCeListCtrlEx::OnReflectedMinus50(NMHDR*, LRESULT* result) {
  *result = 1;
  return TRUE;
}

// Serves both the begin and the end of label editing. For the first, 0 lets editing start; for the
// second, it tells the control not to take over the text itself. TRUE keeps both from the parent.
BOOL CCeListCtrlEx::OnLabelEdit(NMHDR*, LRESULT* result) {
  *result = 0;
  return TRUE;
}

// SHRecognizeGesture waits to see whether the stylus is held down. An ordinary tap goes on to the
// default handling; a hold selects the row under it and opens the menu.
void CCeListCtrlEx::OnLButtonDown(UINT, CPoint point) {
  SHRGINFO gesture{20, m_hWnd, {point.x, point.y}, SHRG_RETURNCMD};
  if (SHRecognizeGesture(&gesture) != GN_CONTEXTMENU) {
    Default();
    return;
  }
  // The held row, if any: no row, no menu.
  std::vector<int> tops;
  for (int i = 0; i < GetItemCount(); ++i) {
    POINT top{0, 0};
    GetItemPosition(i, &top);
    tops.push_back(top.y);
  }
  int row = ListRowAt(tops, point.y, m_nRowHeight);
  if (row < 0) return;
  // Done before the menu opens, so that a command chosen from it finds the held row selected.
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (!m_nMenuId) return;
  HMENU menu = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nMenuId));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  if (popup && GetSelectedCount() > 0) {
    TranslateMenu(popup);
    POINT screen = point;
    ClientToScreen(&screen);
    // The parent is the menu's owner and so receives the chosen command.
    TrackPopupMenu(popup, 0, screen.x, screen.y, 0, ::GetParent(m_hWnd), nullptr);
  }
  // This frees the popup too, as it is part of the loaded menu.
  DestroyMenu(menu);
}

void CCeListCtrlEx::OnPaint() {
  // Draws the rows first, through DrawItem; the lines below would otherwise be painted over.
  Default();
  if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return;
  CHeaderCtrl* header = GetHeaderCtrl();
  int headerBottom = 0;
  if (header && header->m_hWnd && ::IsWindowVisible(header->m_hWnd)) {
    RECT r;
    header->GetClientRect(&r);
    headerBottom = r.bottom;
  }
  RECT row0;
  if (GetItemCount() == 0 || !GetItemRect(0, &row0, LVIR_BOUNDS)) return;
  // Only the height of row 0 matters, so it may be scrolled out of view.
  int pitch = row0.bottom - row0.top;
  if (!m_bTwoLine) return;
  RECT client;
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0xC0));
  HGDIOBJ old = SelectObject(dc, pen);
  // Lines go by position and not by item, so they continue below the last row. With no header and
  // a pitch of 40 they lie at 40, 80, 120 and so on.
  for (int k = 1; k <= GetCountPerPage(); ++k) {
    int y = headerBottom + k * pitch;
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, client.right, y);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  ::ReleaseDC(m_hWnd, dc);
}

void CCeListCtrlEx::OnSize(UINT, int, int) {
  Default();
  SetColumnWidthToWindow();
}

BOOL CCeListCtrlEx::OnEraseBkgnd(CDC* dc) {
  RECT client;
  GetClientRect(&client);
  int top = client.top;
  RECT last;
  int count = GetItemCount();
  // Rows paint their own background in DrawItem, so the gradient is needed only below the last
  // one. An empty list gets it over the whole client area.
  if (count > 0 && GetItemRect(count - 1, &last, LVIR_BOUNDS)) top = last.bottom;
  if (!m_bGradient) return static_cast<BOOL>(Default());
  FillSoftGradient(dc->m_hDC, RECT{client.left, top, client.right, client.bottom});
  return TRUE;
}

int CCeListCtrlEx::DrawTextFitted(HDC dc, const WCHAR* text, RECT* rect, UINT format, int reserve) {
  // The leading :: reaches the free function; without it the method would call itself.
  return ::DrawTextFitted(dc, text, rect, format, reserve);
}

// Stretches the picture to the given box without keeping its proportions. Returns 0 if the file
// can be read neither as an image nor as an icon, and DrawItem then falls back to the image list.
int CCeListCtrlEx::DrawItemImage(HDC dc, const WCHAR* path, int left, int top, int right, int bottom) {
  HBITMAP bitmap = SHLoadImageFile(path);
  if (!bitmap) {
    // An icon file: transparent parts become white.
    IconPicture picture;
    if (!ReadIconFile(path, RGB(255, 255, 255), &picture)) return 0;
    bitmap = CreateIconBitmap(picture);
    if (!bitmap) return 0;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BITMAP info{};
  ::GetObject(bitmap, sizeof info, &info);
  StretchBlt(dc, left, top, right - left, bottom - top, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  return 1;
}

// Everything is drawn into a memory bitmap at origin 0,0 and copied in one go at the end, so no
// half-painted row is seen. The order matters: background, highlight, picture, column texts,
// title, focus frame.
void CCeListCtrlEx::DrawItem(LPDRAWITEMSTRUCT item) {
  const int index = static_cast<int>(item->itemID);
  const RECT row = item->rcItem;
  const int width = row.right - row.left, height = row.bottom - row.top, extra = ScaleY(28, 0);
  HDC memory = CreateCompatibleDC(item->hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item->hDC, width + extra, height);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  SetBkMode(memory, TRANSPARENT);

  LVITEM state{};
  state.mask = LVIF_IMAGE | LVIF_STATE;
  state.iItem = index;
  // GetItem returns only the state bits asked for, and overlay and state image are needed besides
  // the focus.
  state.stateMask = 0xFFFF;
  GetItem(&state);
  RECT bounds, label, icon;
  GetItemRect(index, &bounds, LVIR_BOUNDS);
  GetItemRect(index, &label, LVIR_LABEL);
  GetItemRect(index, &icon, LVIR_ICON);
  bounds = Moved(bounds, -row.left, -row.top);
  label = Moved(label, -row.left, -row.top);
  icon = Moved(icon, -row.left, -row.top);
  RECT highlight = bounds;
  highlight.left = label.left;
  SIZE space{0, 0};
  GetTextExtentExPoint(memory, u" ", 1, 0, nullptr, nullptr, &space);
  int m = m_bTwoLine ? 2 * space.cx : space.cx;
  bool focused = (state.state & LVIS_FOCUSED) != 0;

  if (m_bGradient) {
    FillSoftGradient(memory, highlight);
  } else {
    RECT wide = highlight;
    wide.right += extra;
    Fill(memory, wide, COLOR_WINDOW);
  }
  // The highlight follows the focused state, not the selected one.
  if (focused) {
    ::SetTextColor(memory, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ::SetBkColor(memory, GetSysColor(COLOR_HIGHLIGHT));
    Fill(memory, highlight, COLOR_HIGHLIGHT);
  }
  // Sets the picture area back to the window colour, so the highlight begins at the label.
  Fill(memory, RECT{0, label.top, label.left, label.bottom}, COLOR_WINDOW);
  IntersectClipRect(memory, bounds.left, bounds.top, bounds.left + GetColumnWidth(0), bounds.bottom);

  // Picture
  HDC screen = ::GetDC(nullptr);
  int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // In one-line mode the picture is centred: a row 20 high at normal resolution gives 10 - 8 + 1 =
  // 3.
  int y = m_bTwoLine ? bounds.top + 2 : bounds.top + height / 2 - (dpiY == 192 ? 16 : 8) + 1;
  int s = icon.right - icon.left;
  HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
  HIMAGELIST states = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_STATE));
  // Bits 8 to 11 hold the overlay index in the same place where the drawing flags expect it, so
  // they are passed on unshifted.
  UINT pictureStyle = ILD_TRANSPARENT | (focused ? 4u : 0u) | (state.state & 0x0F00);
  CString path = GetItemText(index, 4);
  bool more = true;
  if (!path.IsEmpty() && FileExists(path.GetString()) &&
      DrawItemImage(memory, path.GetString(), bounds.left, y, bounds.left + s, y + s)) {
    // A picture from a file replaces the item's own image, except for these image numbers, which
    // are drawn on top of it.
    more = state.iImage == 2 || state.iImage == 8 || state.iImage == 9 || state.iImage == 10;
  } else if (small) {
    ImageList_Draw(small, 1, memory, icon.left, y, pictureStyle);
  }
  if (more) {
    // Bits 12 to 15 hold a one-based index: 0x2000 gives 2, which is image 1 of the list, and 0
    // means no state image.
    UINT stateImage = (state.state >> 12) & 0xF;
    if (stateImage && states) ImageList_Draw(states, static_cast<int>(stateImage) - 1, memory, bounds.left, y, ILD_TRANSPARENT);
    if (small) ImageList_Draw(small, state.iImage, memory, icon.left, y, pictureStyle);
  }

  // Texts
  label.left += m / 2;
  CString style = GetItemText(index, 3);
  LOGFONT face{};
  ::GetObject(GetStockObject(SYSTEM_FONT), sizeof face, &face);
  // "1" is bold, "2" is red and "3" is both; the colour is set further down, just before the
  // title.
  face.lfWeight = (style == u"1" || style == u"3") ? 700 : 400;
  HFONT titleFont = CreateFontIndirect(&face);
  HGDIOBJ oldFont = nullptr;
  // In one-line mode the column texts share the title's font, so it is selected before they are
  // measured. In two-line mode it is selected after them, and the second line keeps the default
  // font.
  if (!m_bTwoLine && titleFont) oldFont = SelectObject(memory, titleFont);
  IntersectClipRect(memory, bounds.left, bounds.top, bounds.right, bounds.bottom);
  int reserve = 0;
  RECT previous = label;
  LVCOLUMN column{};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  // The loop ends at the first column that does not exist.
  for (int i = 1; GetColumn(i, &column); ++i) {
    CString text = GetItemText(index, i);
    if (text.IsEmpty()) continue;
    RECT r;
    if (i == 1) {
      int c = TextWidth(memory, text);
      // Column 1 is placed against the right edge: with a label from 30 to 230, a text 40 wide and
      // m = 4, its box starts at 186. Two-line mode moves it to the lower half.
      r = RECT{label.right - c - m, m_bTwoLine ? (label.top + label.bottom) / 2 : label.top, label.right, label.bottom};
      // Handed on when the title is drawn. The same numbers give 200 - 40 = 160 with two lines and
      // -40 with one.
      reserve = m_bTwoLine ? (label.right - label.left) - c : -c;
    } else {
      r = RECT{previous.right + m, previous.top, previous.right + column.cx, label.bottom};
    }
    r.top += m_bTwoLine ? 2 : 1;
    previous = r;
    UINT align = (column.fmt & LVCFMT_RIGHT) ? DT_RIGHT : (column.fmt & LVCFMT_CENTER) ? DT_CENTER : DT_LEFT;
    COLORREF oldColor = ::GetTextColor(memory);
    if (m_bTwoLine) ::SetTextColor(memory, RGB(0x80, 0x80, 0x80));
    DrawTextFitted(memory, text.GetString(), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | align, 0);
    ::SetTextColor(memory, oldColor);
  }
  if (m_bTwoLine && titleFont) oldFont = SelectObject(memory, titleFont);
  COLORREF oldColor = ::GetTextColor(memory);
  if (style == u"2" || style == u"3") ::SetTextColor(memory, RGB(255, 0, 0));
  RECT title = label;
  title.top += m_bTwoLine ? 2 : 1;
  CString titleText = GetItemText(index, 0);
  DrawTextFitted(memory, titleText.GetString(), &title, m_bTwoLine ? DT_WORD_ELLIPSIS : DT_SINGLELINE | DT_VCENTER,
                 reserve);
  ::SetTextColor(memory, oldColor);
  // A font, like the bitmap further down, must be out of the device context before it is deleted.
  if (oldFont) SelectObject(memory, oldFont);
  if (titleFont) DeleteObject(titleFont);

  // Depends on the real keyboard focus, which is why OnSetFocus and OnKillFocus repaint the
  // focused row.
  if (focused && ::GetFocus() == m_hWnd) DrawFocusRect(memory, &highlight);
  SelectClipRgn(memory, nullptr);
  BitBlt(item->hDC, row.left, row.top, width + extra, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
