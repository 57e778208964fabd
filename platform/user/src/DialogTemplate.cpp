/*
 * Parses a binary dialog template, header first and then its items, into a DialogTemplateData.
 * Reader walks the bytes with a sticky ok flag, so the parser reads field after field and tests
 * for a short template only in the item loop and at the end.
 */
#include "DialogTemplate.h"

#include <cstring>

namespace user {

namespace {

struct Reader {
  const unsigned char* base;
  size_t size;
  size_t at = 0;
  bool ok = true;

  // Once false, ok stays false, and later reads return 0 without moving.
  bool Has(size_t n) {
    if (at + n > size) ok = false;
    return ok;
  }
  WORD Word() {
    if (!Has(2)) return 0;
    WORD v;
    std::memcpy(&v, base + at, 2);
    at += 2;
    return v;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  std::u16string Text() {
    std::u16string s;
    while (ok) {
      WORD c = Word();
      if (!ok || c == 0) break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }
  // 0: none; 0xFFFF then a number; else a text.
  void NameOrOrdinal(WORD* number, std::u16string* name) {
    // Only looks at the first word, because a text begins with it and Text must read it again.
    if (!Has(2)) return;
    WORD first;
    std::memcpy(&first, base + at, 2);
    if (first == 0) {
      at += 2;
    } else if (first == 0xFFFF) {
      at += 2;
      *number = Word();
    } else {
      *name = Text();
    }
  }
  // Rounds the offset from the template's start, not the address: 18 becomes 20, and 20 stays.
  void Align4() { at = (at + 3) & ~static_cast<size_t>(3); }
};

const char16_t* AtomClass(WORD atom) {
  switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
  }
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplateData* out) {
  if (!data || !out) return false;
  Reader r{static_cast<const unsigned char*>(data), size};
  DialogTemplateData t;
  t.style = r.Dword();
  t.exStyle = r.Dword();
  WORD count = r.Word();
  // Positions are signed: 0xFFFF is -1.
  t.x = static_cast<short>(r.Word());
  t.y = static_cast<short>(r.Word());
  t.cx = static_cast<short>(r.Word());
  t.cy = static_cast<short>(r.Word());
  r.NameOrOrdinal(&t.menuId, &t.menuName);
  WORD classAtom = 0;
  r.NameOrOrdinal(&classAtom, &t.className);
  // An unknown class number is ignored here, but for an item it fails the whole template.
  if (classAtom && AtomClass(classAtom)) t.className = AtomClass(classAtom);
  t.caption = r.Text();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    t.face = r.Text();
  }
  for (WORD i = 0; i < count && r.ok; ++i) {
    r.Align4();
    DialogItem item;
    item.style = r.Dword();
    item.exStyle = r.Dword();
    item.x = static_cast<short>(r.Word());
    item.y = static_cast<short>(r.Word());
    item.cx = static_cast<short>(r.Word());
    item.cy = static_cast<short>(r.Word());
    item.id = r.Word();
    WORD atom = 0;
    r.NameOrOrdinal(&atom, &item.className);
    if (atom) {
      if (!AtomClass(atom)) return false;
      item.className = AtomClass(atom);
    }
    WORD textId = 0;
    r.NameOrOrdinal(&textId, &item.text);
    WORD extra = r.Word();
    if (extra) {
      if (!r.Has(extra)) break;
      // Points into the caller's template, which must therefore outlive the creation of the
      // controls.
      item.creationData = r.base + r.at;
      r.at += extra;
    }
    t.items.push_back(std::move(item));
  }
  // out is written only on success.
  if (!r.ok) return false;
  *out = std::move(t);
  return true;
}

}  // namespace user
