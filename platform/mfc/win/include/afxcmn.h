// The common controls' wrappers: CListCtrl (report view), CHeaderCtrl, CSpinButtonCtrl, CDateTimeCtrl, CTabCtrl
// and CImageList.
#pragma once

#include "afxwin.h"
#include "CTime.h"

// Puts typed methods over the messages and functions of the common controls. The window classes
// declare no fields of their own: an inline method packs its arguments into WPARAM and LPARAM,
// sends them to its window and casts the reply, so the window must exist first and the control
// itself holds the rows, tabs, range or date. The image list is no window; it keeps a handle,
// passes it to the ImageList functions and runs its delete step on destruction. Owner-drawn list
// rows travel the other way, from the parent's notification through OnChildNotify to the virtual
// drawing methods.
class CImageList : public CObject {
public:
  CImageList() = default;
  ~CImageList() override { DeleteImageList(); }

  // Null until a list is created or attached. The conversion operator and GetSafeHandle lend this
  // handle without giving up ownership.
  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // A wrapper of a handle it does not own (lives as long as the thread).
  static CImageList* FromHandle(HIMAGELIST list);

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // From bitmap resource id cut into images cx wide; pixels of the mask colour are transparent.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(CBitmap* bitmap, COLORREF mask);
  // Index -1 makes ImageList_ReplaceIcon append rather than overwrite. The result is the new
  // image's index, or -1 on failure. The image is copied, so the caller still has to destroy its
  // own icon.
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  // Later images move down by one, so indexes already stored in rows or tabs may then point at a
  // different picture. Passing -1 removes all images.
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
  // The overlay number counts from 1, unlike the image index, which counts from 0. A draw call
  // picks the overlay through INDEXTOOVERLAYMASK in its style.
  BOOL SetOverlayImage(int image, int overlay) { return ImageList_SetOverlayImage(m_hImageList, image, overlay); }
  BOOL Draw(CDC* dc, int image, POINT point, UINT style) {
    return ImageList_Draw(m_hImageList, image, dc ? dc->m_hDC : nullptr, point.x, point.y, style);
  }

private:
  // True by default, so a list made through this object counts as its own; a wrapper from
  // FromHandle stands for a handle that belongs to someone else.
  bool m_owned = true;
  friend struct CImageListAccess;
};

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)

public:
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  int InsertColumn(int column, const LVCOLUMN* info) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
  }
  BOOL DeleteColumn(int column) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column))); }
  // The caller sets info's mask to choose the fields to read; for the heading text it must also
  // supply a buffer and its length.
  BOOL GetColumn(int column, LVCOLUMN* info) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
  }
  BOOL SetColumn(int column, const LVCOLUMN* info) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
  }
  int GetColumnWidth(int column) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
  }
  BOOL SetColumnWidth(int column, int width) {
    // The width goes through as a whole int, so the negative codes LVSCW_AUTOSIZE and
    // LVSCW_AUTOSIZE_USEHEADER arrive intact.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width));
  }
  CHeaderCtrl* GetHeaderCtrl() const;

  // Creates a row, so the item's iSubItem must be 0; other columns are filled afterwards. Use the
  // returned index, not the requested one, because a sorting list may place the row elsewhere; -1
  // means failure.
  int InsertItem(const LVITEM* item) {
    return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  int InsertItem(int index, LPCTSTR text);
  int InsertItem(int index, LPCTSTR text, int image);
  int InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data);
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // Adds no rows to an ordinary list, where it only reserves room before a bulk insert. With
  // LVS_OWNERDATA it sets the number of rows shown.
  BOOL SetItemCount(int count) { return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count))); }
  // Set the mask, iItem and iSubItem before the call. For text, read through pszText afterwards,
  // since the control may redirect it away from the supplied buffer.
  BOOL GetItem(LVITEM* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data);
  BOOL SetItemText(int index, int subItem, LPCTSTR text);
  CString GetItemText(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPTSTR buffer, int length) const;
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
  }
  BOOL SetItemState(int index, UINT state, UINT mask);
  // The search starts after index and leaves that row out, so -1 covers the list from row 0. It
  // returns -1 when no row matches.
  int GetNextItem(int index, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(index), flags));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
  // The mark is the row a multiple selection starts from; moving it selects nothing. The row
  // travels in LPARAM, and the previous mark comes back.
  int SetSelectionMark(int index) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int index, int subItem, int area, CRect& rect) const;
  BOOL GetItemPosition(int index, LPPOINT point) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(point)));
  }
  // The caller fills in pt in client coordinates; the control fills in the flags and the row, and
  // the result is -1 when no row is hit.
  int HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  BOOL EnsureVisible(int index, BOOL partialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOK));
  }
  BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // Only marks the rows for repainting; they are drawn at the next paint, or at once if
  // UpdateWindow follows.
  BOOL RedrawItems(int first, int last) {
    return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
  }
  BOOL Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }
  int FindItem(LVFINDINFO* info, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)));
  }
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    // The comparison function receives the two rows' item data, not their indexes, with data as
    // its third argument, so set item data before sorting. Row indexes held from before the sort
    // are stale afterwards.
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
  }
  int GetStringWidth(LPCTSTR text) const {
    return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  DWORD SetExtendedStyle(DWORD style) {
    // The zero WPARAM is an empty mask, which makes the control replace the whole extended style.
    // To add one bit, combine it with GetExtendedStyle first, or the others are switched off.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
  }
  // Without LVS_SHAREIMAGELISTS the control destroys its image lists when it is destroyed, so a
  // CImageList that keeps ownership needs that style and must outlive its use here.
  CImageList* SetImageList(CImageList* list, int kind);
  CImageList* GetImageList(int kind) const;
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color))); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
  BOOL SetTextBkColor(COLORREF color) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color)));
  }
  // Selected rows in order: a position is the row index + 1, 0 ends.
  ULONG_PTR GetFirstSelectedItemPosition() const {
    // The added 1 turns "none found" (-1) into 0 and keeps row 0 distinct from it: first selected
    // row 0 gives 1, row 4 gives 5. Deleting or sorting rows during the walk shifts what a
    // position refers to.
    return static_cast<ULONG_PTR>(GetNextItem(-1, LVNI_SELECTED) + 1);
  }
  int GetNextSelectedItem(ULONG_PTR& position) const;

  // Owner-drawn rows (LVS_OWNERDRAWFIXED): the parent's WM_DRAWITEM and WM_MEASUREITEM come back here.
  virtual void DrawItem(LPDRAWITEMSTRUCT item) {}
  // The empty body leaves the proposed row height alone; an override changes it by writing
  // itemHeight.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The upper limit sits in the low word and the lower in the high word: limits -5 and 10 pack to
  // 0xFFFB000A. GetRange without arguments returns the same layout.
  void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELONG(upper, lower)); }
  void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const;
  // The position is cut to 16 bits, so 40000 would arrive as -25536; SetPos32 takes the full int.
  // The previous position is returned.
  int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<short>(pos), 0))); }
  int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
  int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
  // The position may be any int, so failure is reported only through error, which is set nonzero
  // then and may be null.
  int GetPos32(BOOL* error = nullptr) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
  }
  CWnd* SetBuddy(CWnd* buddy) {
    // The reply is the previous buddy's handle, so the result wraps the old window, not the one
    // just set.
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(tarvel::mfc::Hwnd(buddy)))));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)

public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // GDT_VALID or GDT_NONE.
  DWORD GetTime(LPSYSTEMTIME time) const {
    // Read time only after GDT_VALID. GDT_NONE comes from a control with DTS_SHOWNONE whose box is
    // unchecked.
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
  }
  DWORD GetTime(CTime& time) const;
  BOOL SetTime(const SYSTEMTIME* time = nullptr);
  BOOL SetTime(const CTime& time);
  // A null format brings back the default display for the control's style.
  BOOL SetFormat(LPCTSTR format) {
    return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format)));
  }
};

// The control draws the tabs and reports selection, while the page content is up to the owner,
// which can place it in the display area computed by AdjustRect.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int InsertItem(int index, LPCTSTR text);
  int InsertItem(int index, TCITEM* item) {
    return static_cast<int>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItem(int index, TCITEM* item) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, TCITEM* item) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Returns the previously selected tab, or -1. The control sends no TCN_SELCHANGE for this call,
  // so the caller must switch the visible page itself.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  // larger: the window rectangle for a display area, else the display area of a window rectangle.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
};
