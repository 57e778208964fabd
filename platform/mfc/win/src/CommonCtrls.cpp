/*
 * Turns calls on image lists and common controls into Win32 image-list functions and window
 * messages. The control methods pack their arguments into a structure such as LVITEM, send it to
 * the control and unpack the reply, so the items, ranges and times live in the control rather than
 * in the wrapper. Image lists differ: their wrapper keeps a handle and an ownership flag, and a
 * handle reported by a list control comes back through FromHandle as borrowed. Shorter overloads
 * funnel into fuller ones, as the text and image forms of InsertItem do.
 */
#include <memory>
#include <unordered_map>

#include "afxcmn.h"
#include "OwnerDraw.h"
#include "Resource.h"
#include "ThreadWrapper.h"

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

// CImageList ------------------------------------------------------------------------------------------------------

struct CImageListAccess {
  // With ownership cleared, DeleteImageList on this wrapper lets go of the handle without
  // destroying a list that belongs to someone else.
  static void Borrowed(CImageList* list) { list->m_owned = false; }
};

CImageList* CImageList::FromHandle(HIMAGELIST list) {
  return tarvel::mfc::ThreadWrapper<CImageList>(list, [](CImageList& wrapper, HIMAGELIST handle) {
    wrapper.m_hImageList = handle;
    CImageListAccess::Borrowed(&wrapper);
  });
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // Attach refuses a handle while one is held, so the wrapper is emptied first; the old list is
  // gone even if the creation then fails.
  DeleteImageList();
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// The image height is the bitmap's height, and the initial size comes from its width: a strip 64
// pixels wide with cx 16 gives 64 / 16 = 4. If the final Add fails, the result is FALSE but the
// new list stays attached.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  DeleteImageList();
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmapId)) return FALSE;
  BITMAP info{};
  // Testing cx here keeps the division by cx below from dividing by zero.
  if (!bitmap.GetBitmap(&info) || cx <= 0) return FALSE;
  if (!Attach(ImageList_Create(cx, info.bmHeight, ILC_COLOR | ILC_MASK, info.bmWidth / cx, grow))) return FALSE;
  return Add(&bitmap, mask) >= 0;
}

BOOL CImageList::Attach(HIMAGELIST list) {
  // Refusing null lets the Create overloads pass on the result of ImageList_Create unchecked. On
  // FALSE the wrapper has not taken the handle.
  if (!list || m_hImageList) return FALSE;
  m_hImageList = list;
  m_owned = true;
  return TRUE;
}

// The caller receives the handle undestroyed. m_owned keeps its value, which DeleteImageList
// relies on when it reads the flag after detaching.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  HIMAGELIST list = Detach();
  return m_owned ? ImageList_Destroy(list) : TRUE;
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
  return ImageList_Add(m_hImageList, bitmap ? static_cast<HBITMAP>(bitmap->m_hObject) : nullptr,
                       mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, bitmap ? static_cast<HBITMAP>(bitmap->m_hObject) : nullptr, mask);
}

// CListCtrl -------------------------------------------------------------------------------------------------------

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMN c{};
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = format;
  c.pszText = const_cast<LPWSTR>(heading);
  // A width or subItem of -1 means "not given": its mask bit stays clear, so the control does not
  // read the field.
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(column, &c);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header) return nullptr;
  // A header already attached to a CHeaderCtrl object is returned as that object, so it does not
  // get a second wrapper.
  if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header))) return own;
  // A header of this thread's own wrapping, kept while the header lives.
  thread_local std::unordered_map<HWND, std::unique_ptr<CHeaderCtrl>> headers;
  for (auto it = headers.begin(); it != headers.end();) {
    if (!::IsWindow(it->first)) {
      // Detaching first keeps the wrapper's destructor from acting on a window that no longer
      // exists. A pointer returned earlier for this header dangles after the erase.
      it->second->Detach();
      it = headers.erase(it);
    } else {
      ++it;
    }
  }
  auto& slot = headers[header];
  if (!slot) {
    slot = std::make_unique<CHeaderCtrl>();
    slot->Attach(header);
  }
  return slot.get();
}

// The zeros are placeholders: the mask names LVIF_TEXT alone, so the control ignores the other
// values.
int CListCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

namespace {

// Every argument is copied whether or not it matters; the mask decides which fields the control
// reads. The const_cast is needed because LVITEM uses one non-const pointer for both reading and
// writing text.
LVITEM ItemOf(UINT mask, int index, int subItem, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM data) {
  LVITEM item{};
  item.mask = mask;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.state = state;
  item.stateMask = stateMask;
  item.lParam = data;
  return item;
}

}  // namespace

int CListCtrl::InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
  LVITEM item = ItemOf(mask, index, 0, text, image, state, stateMask, data);
  return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask,
                        LPARAM data) {
  LVITEM item = ItemOf(mask, index, subItem, text, image, state, stateMask, data);
  return SetItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCTSTR text) {
  // The item index travels in the message's wParam, so iItem stays zero.
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetItemText(int index, int subItem, LPTSTR buffer, int length) const {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  item.cchTextMax = length;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  CString text;
  // The control does not report truncation, so a completely filled buffer counts as possibly cut
  // and is retried at double size. A text of 256 characters fills the first pass (got 256, size
  // 256) and ends on the second, where 256 < 512. The last size tried is 2097152, the first above
  // 1 << 20; longer text is cut there.
  for (int size = 256;; size *= 2) {
    WCHAR* buffer = text.GetBuffer(size);
    int got = GetItemText(index, subItem, buffer, size + 1);
    text.ReleaseBuffer(got < 0 ? 0 : got);
    if (got < size || size > (1 << 20)) break;
  }
  return text;
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // A failed lookup also gives 0, so callers cannot tell it from an item whose stored data is 0.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item{};
  item.state = state;
  // Bits outside the mask keep their present state in the control.
  item.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The message takes its input through the result rectangle: left carries the requested part in,
  // and the reply overwrites it.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int area, CRect& rect) const {
  // As in GetItemRect, the rectangle carries the input: top holds the column and left the
  // requested area until the reply replaces them.
  rect.top = subItem;
  rect.left = area;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = point;
  int index = HitTest(&info);
  if (flags) *flags = info.flags;
  return index;
}

// The result wraps the list that was set before, as borrowed, so deleting through that wrapper
// does not destroy it. A null list removes the current one.
CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

CImageList* CListCtrl::GetImageList(int kind) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
}

// The position is the item index plus one, leaving 0 to mean "no more". With items 3 and 7
// selected, position 4 returns 3 and becomes 8; the next call returns 7 and sets it to 0. Calling
// with 0 returns -1 and starts the search again from the top.
int CListCtrl::GetNextSelectedItem(ULONG_PTR& position) const {
  int index = static_cast<int>(position) - 1;
  position = static_cast<ULONG_PTR>(GetNextItem(index, LVNI_SELECTED) + 1);
  return index;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Owner-draw messages are answered here with *result set; the rest fall through to the base
  // class.
  if (tarvel::mfc::ReflectOwnerDraw(*this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Up-down, date-time picker, tabs ------------------------------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(UPDOWN_CLASS, nullptr, style, rect, parent, id);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // The reply packs the upper limit in the low word and the lower in the high word. The casts
  // through short restore the sign: 0xFF9C0064 gives -100 and 100, where a plain HIWORD would give
  // 65436.
  DWORD range = GetRange();
  lower = static_cast<short>(HIWORD(range));
  upper = static_cast<short>(LOWORD(range));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(DATETIMEPICK_CLASS, nullptr, style, rect, parent, id);
}

DWORD CDateTimeCtrl::GetTime(CTime& time) const {
  SYSTEMTIME st{};
  DWORD result = GetTime(&st);
  // Without a valid date the caller's time keeps its old value, so the result must be checked
  // before using it.
  if (result == GDT_VALID) time = CTime(st);
  return result;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  // A null time sends GDT_NONE, which sets the picker to "no date".
  return static_cast<BOOL>(
      SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
}

BOOL CDateTimeCtrl::SetTime(const CTime& time) {
  // Day of week and milliseconds stay zero, as only the six fields below are filled.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(time.GetYear());
  st.wMonth = static_cast<WORD>(time.GetMonth());
  st.wDay = static_cast<WORD>(time.GetDay());
  st.wHour = static_cast<WORD>(time.GetHour());
  st.wMinute = static_cast<WORD>(time.GetMinute());
  st.wSecond = static_cast<WORD>(time.GetSecond());
  return SetTime(&st);
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_TABCONTROL, nullptr, style, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, LPCTSTR text) {
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(text);
  return InsertItem(index, &item);
}
