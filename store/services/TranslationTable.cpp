/*
 * Keeps one language's translations in a map guarded by a single mutex. EnsureLanguage reads the
 * language's file and LoadFromBytes takes an image from memory; both clear the map and hand the
 * bytes to ParseLocked, which expects the lock to be held already. Find then matches whole texts
 * exactly, case included.
 */
#include "TranslationTable.h"

#include <cstdio>
#include <vector>

#include "AppFolder.h"

namespace {

bool IsSpaceUnit(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string Trimmed(const char16_t* begin, const char16_t* end) {
  while (begin < end && IsSpaceUnit(*begin)) ++begin;
  while (end > begin && IsSpaceUnit(end[-1])) --end;
  return std::u16string(begin, end);
}

}  // namespace

TranslationTable& TranslationTable::Instance() {
  static TranslationTable table;
  return table;
}

// The lock is held through the file read, so a lookup on another thread waits and does not meet a
// half-filled table.
void TranslationTable::EnsureLanguage(const CString& wanted) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (wanted == m_language) return;
  // A failed load is not retried until the language changes again.
  m_language = wanted;
  m_entries.clear();
  CString path = ReadRegistryString(u"Root", u"");
  path += u"\\Localization\\";
  path += wanted;
  path += u"\\Default.txt";
  FILE* file = _wfopen(path, u"rb");
  if (!file) return;
  std::vector<char> data;
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof(block), file)) > 0) data.insert(data.end(), block, block + n);
  std::fclose(file);
  ParseLocked(data.data(), data.size());
}

// Leaves the language name alone, so EnsureLanguage with that same name keeps these entries.
void TranslationTable::LoadFromBytes(const char* data, size_t length) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries.clear();
  ParseLocked(data, length);
}

void TranslationTable::ParseLocked(const char* data, size_t length) {
  if (!data || length < 2 || static_cast<unsigned char>(data[0]) != 0xFF || static_cast<unsigned char>(data[1]) != 0xFE)
    return;
  std::u16string units;
  units.reserve((length - 2) / 2);
  for (size_t i = 2; i + 1 < length; i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8);
  // Complete lines only: text after the last line feed is not a line. A line without "=" is skipped.
  size_t start = 0;
  for (;;) {
    size_t feed = units.find(u'\n', start);
    if (feed == std::u16string::npos) break;
    // The search may run past this line, hence the comparison with feed. Only the first "="
    // splits, so a value can contain more of them.
    size_t equals = units.find(u'=', start);
    if (equals != std::u16string::npos && equals < feed) {
      std::u16string key = Trimmed(units.data() + start, units.data() + equals);
      // Trimming also drops the carriage return: "Save = Sichern\r\n" stores "Sichern" under
      // "Save".
      std::u16string value = Trimmed(units.data() + equals + 1, units.data() + feed);
      // A later line with the same key replaces the earlier one.
      if (!key.empty()) m_entries[key] = CString(value.c_str(), static_cast<int>(value.size()));
    }
    start = feed + 1;
  }
}

// On a miss, translation is left untouched.
bool TranslationTable::Find(const CString& text, CString& translation) const {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_entries.find(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())));
  if (it == m_entries.end()) return false;
  translation = it->second;
  return true;
}

void TranslationTable::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_entries.clear();
  // Forgetting the language as well makes the next EnsureLanguage for a named language load its
  // file again.
  m_language.Empty();
}

CString TranslationTable::GetLanguage() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_language;
}
