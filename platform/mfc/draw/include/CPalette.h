// A logical palette.
#pragma once

#include "CGdiObject.h"

class CPalette : public CGdiObject {
public:
  // A wrapper of a handle it does not own (lives as long as the thread).
  static CPalette* FromHandle(HPALETTE palette);

  BOOL CreatePalette(const LOGPALETTE* palette);
  int GetEntryCount() const;
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};
