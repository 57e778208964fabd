#include <algorithm>

#include "GdiObjects.h"

// Apart from the text engine, so that reading a font's description never brings the engine along.
LOGFONT FontObject::Description() const {
  if (!m_system) return m_logFont;
  LOGFONT lf{};
  lf.lfHeight = -12 * Screen::Get().Dpi() / 96;
  lf.lfWeight = FW_NORMAL;
  const char16_t face[] = u"Tahoma";
  std::copy(face, face + 7, lf.lfFaceName);
  return lf;
}
