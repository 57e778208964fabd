/*
 * Implements the device context and the GDI object wrappers. Creation follows one pattern: delete
 * the held object, call the global GDI function and hand its result to Attach, which turns a null
 * handle into FALSE. Handles that belong to someone else go through TemporaryWrapper; for GDI
 * objects the wrapper is a subclass that detaches in its destructor, while CDC needs none because
 * its Attach marks the handle as not owned.
 */
#include "CDC.h"

#include "ThreadWrapper.h"
#include "WinApp.h"

namespace {

// T is the wrapper class to build and H the handle type; the lambda fills the wrapper through its
// own Attach.
template <class T, class H>
T* TemporaryWrapper(H handle) {
  return tarvel::mfc::ThreadWrapper<T>(handle, [](T& wrapper, H h) { wrapper.Attach(h); });
}

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ object) {
  // Refusing null lets the creation methods return the result of Attach directly as success or
  // failure.
  if (!object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detached first, so the object is empty whatever the deletion returns and the destructor cannot
  // delete the handle again.
  HGDIOBJ object = Detach();
  return ::DeleteObject(object);
}

CPalette* CPalette::FromHandle(HPALETTE palette) {
  // The derived destructor runs before that of CGdiObject, which then finds a null handle and
  // deletes nothing.
  struct Borrowed : CPalette {
    ~Borrowed() override { Detach(); }
  };
  return TemporaryWrapper<Borrowed>(palette);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
  // An earlier palette is freed before the new one is made; if creation fails, the object is left
  // empty.
  DeleteObject();
  return Attach(::CreatePalette(palette));
}

int CPalette::GetEntryCount() const {
  WORD count = 0;
  // For a palette, GetObject writes the number of entries as a 16-bit value. When it returns 0 the
  // count is reported as 0.
  return GetObject(sizeof(count), &count) ? count : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, entries);
}

CDC::~CDC() {
  // An attached context is skipped here and stays with its owner.
  if (m_owned) DeleteDC();
}

CDC* CDC::FromHandle(HDC dc) {
  return TemporaryWrapper<CDC>(dc);
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // The result is checked before the members change, so a failed call leaves the object as it was.
  // A null dc asks for a context compatible with the screen.
  HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  if (!made) return FALSE;
  m_hDC = made;
  m_owned = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  BOOL ok = ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_owned = false;
  return ok;
}

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = dc;
  m_owned = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  m_owned = false;
  return dc;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
  if (!palette) return nullptr;
  return CPalette::FromHandle(::SelectPalette(m_hDC, *palette, background));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
}

namespace {

// The same idea as the Borrowed structs, for any wrapper class. this-> is needed because the base
// depends on T, and the compiler would not look for Detach there otherwise.
template <class T>
struct BorrowedObject : T {
  ~BorrowedObject() override { this->Detach(); }
};

template <class T, class H>
T* Borrow(H handle) {
  return TemporaryWrapper<BorrowedObject<T>>(handle);
}

}  // namespace

CFont* CFont::FromHandle(HFONT font) { return Borrow<CFont>(font); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return Borrow<CBrush>(brush); }
CPen* CPen::FromHandle(HPEN pen) { return Borrow<CPen>(pen); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Borrow<CBitmap>(bitmap); }
CRgn* CRgn::FromHandle(HRGN region) { return Borrow<CRgn>(region); }

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  DeleteObject();
  return Attach(::CreateFontIndirect(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR faceName) {
  // Zeroed first, which also supplies the terminator of the face name.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // Copies at most LF_FACESIZE - 1 characters, so the last place stays zero. Longer names are cut,
  // and a null name leaves the field empty.
  for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = faceName[i];
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName, HDC dc) {
  // Without a dc, a temporary memory context supplies the resolution. It has to live until
  // GetDeviceCaps has read it, and a caller's dc is not deleted.
  HDC screen = dc ? dc : CreateCompatibleDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (!dc) ::DeleteDC(screen);
  // Falls back to 96 dots per inch when no usable resolution is reported.
  if (dpi <= 0) dpi = 96;
  // 720 is tenths of a point per inch, and adding 360 rounds to the nearest unit. At 96 dpi a size
  // of 90 gives 9000 / 720 = 12, so the height is -12; the minus sign asks for character height,
  // not cell height.
  int height = -((pointSize * dpi + 360) / 720);
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, faceName);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  DeleteObject();
  return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  DeleteObject();
  // A null bitmap returns FALSE, but the earlier brush is already gone by then.
  return bitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  DeleteObject();
  return Attach(::CreatePen(style, width, color));
}

BOOL CBitmap::LoadBitmap(UINT id) {
  // A resource number travels in the low 16 bits of the name pointer. The cast to WORD cuts larger
  // values: 70000 would become 4464.
  return LoadBitmap(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))));
}

BOOL CBitmap::LoadBitmap(LPCWSTR name) {
  DeleteObject();
  // The name or number is looked up in the module that AfxGetResourceHandle returns.
  return Attach(::LoadBitmap(AfxGetResourceHandle(), name));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  DeleteObject();
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  DeleteObject();
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  DeleteObject();
  return Attach(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
  DeleteObject();
  return Attach(::CreateRectRgnIndirect(rect));
}

int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
  // Either source may be null here and is passed on as a null handle, as for modes that use one
  // source.
  return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                      b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}

CFont* CDC::SelectObject(CFont* font) {
  // The wrapper describes the font that was selected before, not the new one. It does not own it,
  // so the previous font must be kept alive by its owner.
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}
CPen* CDC::SelectObject(CPen* pen) {
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

CGdiObject* CDC::SelectStockObject(int index) {
  // Stock objects belong to the system, so the handle is selected directly and no owning wrapper
  // is made for it.
  HGDIOBJ old = ::SelectObject(m_hDC, GetStockObject(index));
  struct Borrowed : CGdiObject {
    ~Borrowed() override { Detach(); }
  };
  return TemporaryWrapper<Borrowed>(old);
}

CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(GetCurrentObject(m_hDC, OBJ_FONT)));
}

SIZE CDC::GetTextExtent(LPCWSTR text, int length) const {
  // Starts at zero, so a call that writes nothing yields an empty size.
  SIZE size{0, 0};
  ::GetTextExtentPoint32(m_hDC, text, length, &size);
  return size;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
  // Width and height become right and bottom edges, which FillRect leaves out: x 10 and width 5
  // paint columns 10 to 14.
  RECT r{x, y, x + width, y + height};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  int x = rect->left, y = rect->top, w = rect->right - rect->left, h = rect->bottom - rect->top;
  // The top and left edges stop one unit short, leaving the top right and bottom left corners to
  // the second colour. For a rectangle from 10,10 to 20,20 the top covers x 10 to 18, and the
  // right edge is column 19 at full height.
  FillSolidRect(x, y, w - 1, 1, topLeft);
  FillSolidRect(x, y, 1, h - 1, topLeft);
  FillSolidRect(x + w - 1, y, 1, h, bottomRight);
  FillSolidRect(x, y + h - 1, w, 1, bottomRight);
}

POINT CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return previous;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                     int srcHeight, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight, rop);
}
