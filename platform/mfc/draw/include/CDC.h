// A device context owned by a class-library object: a memory DC is deleted with it.
#pragma once

#include "CObject.h"
#include "CPalette.h"
#include "CString.h"

// Wraps a device context handle and passes most drawing calls straight to the global GDI functions
// of the same name. A context made by CreateCompatibleDC is owned and deleted by the destructor,
// while one given to Attach or FromHandle is borrowed and left alone. The SelectObject overloads
// return the previous object as a wrapper, so that callers can select it back before their own
// object is deleted.
class CDC : public CObject {
public:
  CDC() = default;
  ~CDC() override;

  // A wrapper of a handle it does not own (lives as long as the thread).
  static CDC* FromHandle(HDC dc);

  // Readable by all, but set it through the methods: assigning it directly would leave m_owned
  // describing the old handle.
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  BOOL CreateCompatibleDC(CDC* dc);
  // An explicit call deletes the handle even if it was only attached; ownership matters to the
  // destructor alone.
  BOOL DeleteDC();
  BOOL Attach(HDC dc);
  // Gives up the handle without deleting it; for an owned context the caller must then delete it.
  HDC Detach();

  // The raw handle form: the result is the previous handle itself, with no wrapper made.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  // The previous object as a temporary wrapper.
  CFont* SelectObject(CFont* font);
  CBrush* SelectObject(CBrush* brush);
  CPen* SelectObject(CPen* pen);
  CBitmap* SelectObject(CBitmap* bitmap);
  // Regions differ from the other overloads: this sets the clip region and returns its kind as an
  // int, not the previous object. A null region removes the clipping.
  int SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr); }
  CGdiObject* SelectStockObject(int index);
  CFont* GetCurrentFont() const;

  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int DrawText(LPCWSTR text, int length, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, length, rect, format);
  }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, text.GetLength(), rect, format);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const int* dx = nullptr) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, length, dx);
  }
  BOOL TextOut(int x, int y, LPCWSTR text, int length) {
    // Built on ExtTextOut with no options, rectangle or spacing. length becomes unsigned, so it
    // must be a real character count, not -1.
    return ::ExtTextOut(m_hDC, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
  }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  SIZE GetTextExtent(LPCWSTR text, int length) const;
  SIZE GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const { return ::GetTextMetrics(m_hDC, metrics); }

  // brush must not be null, since its handle is read without a check.
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject)); }
  // Paints with a temporary brush, so the brush selected in the context and its background colour
  // stay as they are.
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int width, int height, COLORREF color);
  // Draws a frame one unit wide inside the rectangle and does not touch the interior.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
  // The rectangle is read here, so it must not be null.
  BOOL Rectangle(LPCRECT rect) { return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
  // Returns the position before the move, so a caller can go back to it.
  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
  // A null src is passed on as a null handle, for raster operations that need no source. BitBlt
  // does the same.
  BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                  DWORD rop);
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  int IntersectClipRect(int left, int top, int right, int bottom) {
    return ::IntersectClipRect(m_hDC, left, top, right, bottom);
  }
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int left, int top, int right, int bottom) {
    return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
  }
  int SelectClipRgn(CRgn* region) { return SelectObject(region); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  // A null palette selects nothing and returns null. Otherwise the result is the previous palette,
  // to be selected back later.
  CPalette* SelectPalette(CPalette* palette, BOOL background);
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }

private:
  // Set by CreateCompatibleDC and cleared by Attach, Detach and DeleteDC; the destructor deletes
  // the handle only while it is true.
  bool m_owned = false;
};
