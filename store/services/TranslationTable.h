// The translation table of one language: English text to translated text, filled from a UTF-16LE file of
// "English=Translated" lines. Lookups and reloads may run on different threads.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <afx.h>

class TranslationTable {
public:
  // The process-wide table.
  static TranslationTable& Instance();

  // Reloads from the file when wanted differs from the language loaded last (a failed load is not retried).
  void EnsureLanguage(const CString& wanted);
  // True and the translation when the table holds the text.
  bool Find(const CString& text, CString& translation) const;
  // Replaces the entries by the lines of a file image (byte-order mark first; without it the table stays empty).
  void LoadFromBytes(const char* data, size_t length);
  void Clear();
  CString GetLanguage() const;

private:
  void ParseLocked(const char* data, size_t length);

  mutable std::mutex m_lock;
  std::map<std::u16string, CString> m_entries;
  CString m_language;
};
