#include "CWideStringBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {

WCHAR* AllocateChars(int count) {
  WCHAR* block = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR) * count));
  if (block) block[0] = 0;
  return block;
}

int TextLength(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// Characters of `text` that fit behind `used` characters; never splits a surrogate pair.
int FittingLength(const WCHAR* text, int used) {
  int n = TextLength(text);
  int room = CWideStringBuffer::MaxLength - used;
  if (room < 0) room = 0;
  if (n > room) {
    n = room;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  }
  return n;
}

}  // namespace

void CWideStringBuffer::Init() {
  m_pText = AllocateChars(64);
  m_nCapacity = m_pText ? 64 : 0;
  m_nLength = 0;
}

void CWideStringBuffer::Assign(const WCHAR* text) {
  if (!text) text = u"";
  int n = FittingLength(text, 0);
  if (!m_pText || n + 4 > m_nCapacity) {
    // The text may lie in the old block: copy it before that block goes.
    WCHAR* block = AllocateChars(n + 64);
    if (!block) return;
    std::memcpy(block, text, sizeof(WCHAR) * n);
    block[n] = 0;
    std::free(m_pText);
    m_pText = block;
    m_nCapacity = static_cast<WORD>(n + 64);
    m_nLength = static_cast<WORD>(n);
    return;
  }
  std::memmove(m_pText, text, sizeof(WCHAR) * n);
  m_pText[n] = 0;
  m_nLength = static_cast<WORD>(n);
}

void CWideStringBuffer::Append(const WCHAR* text) {
  if (!text || !m_pText) return;
  int n = FittingLength(text, m_nLength);
  int total = m_nLength + n;
  if (total + 4 > m_nCapacity) {
    WCHAR* block = AllocateChars(total + 64);
    if (!block) return;
    std::memcpy(block, m_pText, sizeof(WCHAR) * m_nLength);
    // The text may lie in the old block: append it before that block goes.
    std::memcpy(block + m_nLength, text, sizeof(WCHAR) * n);
    block[total] = 0;
    std::free(m_pText);
    m_pText = block;
    m_nCapacity = static_cast<WORD>(total + 64);
    m_nLength = static_cast<WORD>(total);
    return;
  }
  std::memmove(m_pText + m_nLength, text, sizeof(WCHAR) * n);
  m_pText[total] = 0;
  m_nLength = static_cast<WORD>(total);
}

const WCHAR* CWideStringBuffer::GetText() const { return m_pText ? m_pText : u""; }

void CWideStringBuffer::Free() {
  std::free(m_pText);
  m_pText = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
}
