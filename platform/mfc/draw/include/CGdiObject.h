// A GDI object owned by a class-library object: deleted with it unless detached.
#pragma once

#include <windows.h>

#include "CObject.h"

// Holds one GDI handle and deletes it on destruction; the derived classes add typed creation, a
// static FromHandle and a conversion to their handle type. Their Create and Load methods first
// delete what the object holds, so one object can be reused. A wrapper from FromHandle has to
// detach its handle before this destructor runs, or it would delete something it does not own.
class CGdiObject : public CObject {
public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes over the handle and does not delete one held before; the creation methods call
  // DeleteObject first for that reason.
  BOOL Attach(HGDIOBJ object);
  // Empties the object and leaves deletion of the handle to the caller.
  HGDIOBJ Detach();
  // Returns FALSE when there is nothing to delete, so repeated calls do no harm.
  BOOL DeleteObject();
  int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
};

class CFont : public CGdiObject {
public:
  static CFont* FromHandle(HFONT font);
  BOOL CreateFontIndirect(const LOGFONT* font);
  // Height in logical units (negative: character height), weight FW_*, face name.
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR faceName);
  // Height in tenths of a point for the screen.
  BOOL CreatePointFont(int pointSize, LPCWSTR faceName, HDC dc = nullptr);
  int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
  // Lends the handle for a call; the font object still owns it and must outlive its use.
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
  CBrush() = default;
  // A constructor cannot report failure: if the brush could not be made, m_hObject stays null.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  static CBrush* FromHandle(HBRUSH brush);
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  static CPen* FromHandle(HPEN pen);
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
  static CBitmap* FromHandle(HBITMAP bitmap);
  // Only the low 16 bits of id are used.
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCWSTR name);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
public:
  static CRgn* FromHandle(HRGN region);
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  // Stores the result in this object's region, which must already exist, for example from
  // CreateRectRgn.
  int CombineRgn(CRgn* a, CRgn* b, int mode);
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};
