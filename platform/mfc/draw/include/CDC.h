// A device context owned by a class-library object: a memory DC is deleted with it.
#pragma once

#include "CObject.h"
#include "CPalette.h"

class CDC : public CObject {
public:
  CDC() = default;
  ~CDC() override;

  // A wrapper of a handle it does not own (lives as long as the thread).
  static CDC* FromHandle(HDC dc);

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  BOOL Attach(HDC dc);
  HDC Detach();

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CPalette* SelectPalette(CPalette* palette, BOOL background);
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }

private:
  bool m_owned = false;
};
