#include "CDC.h"

#include <memory>
#include <unordered_map>

namespace {

template <class T, class H>
T* TemporaryWrapper(H handle) {
  thread_local std::unordered_map<H, std::unique_ptr<T>> wrappers;
  if (!handle) return nullptr;
  auto& slot = wrappers[handle];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->Attach(handle);
  }
  return slot.get();
}

}  // namespace

BOOL CGdiObject::Attach(HGDIOBJ object) {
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
  HGDIOBJ object = Detach();
  return ::DeleteObject(object);
}

CPalette* CPalette::FromHandle(HPALETTE palette) {
  struct Borrowed : CPalette {
    ~Borrowed() override { Detach(); }
  };
  return TemporaryWrapper<Borrowed>(palette);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
  DeleteObject();
  return Attach(::CreatePalette(palette));
}

int CPalette::GetEntryCount() const {
  WORD count = 0;
  return GetObject(sizeof(count), &count) ? count : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, entries);
}

CDC::~CDC() {
  if (m_owned) DeleteDC();
}

CDC* CDC::FromHandle(HDC dc) {
  return TemporaryWrapper<CDC>(dc);
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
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
