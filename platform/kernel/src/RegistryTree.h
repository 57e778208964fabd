// The registry's keys and values in memory, and their text file form.
//
// File form (UTF-8), one line each:
//   ; Tarvel registry 1
//   [Software\\Ketterby\\Tarvel Touch\\Settings]     key path, escaped like a string
//   "UseStorageCard"=dword:00000001
//   "StorageCardName"="Storage Card"               REG_SZ ("expand:" before the quote for REG_EXPAND_SZ)
//   "Other"=hex(7):41,00,00,00                     any other type or shape, byte by byte
// Strings escape \\ \" \n \r \t and \uXXXX (control characters, lone surrogates). A line that does not parse is
// skipped and ends the key it stands in (the values after it are read into no key until the next header), so a
// damaged file still reads and no value answers for another key.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WinTypes.h"

struct RegistryValue {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

struct RegistryKey {
  std::u16string name;
  std::map<std::u16string, std::unique_ptr<RegistryKey>> subkeys;  // by folded name
  std::map<std::u16string, RegistryValue> values;                   // by folded name

  // The key at path below this one; null when missing and not create (created set when one was made).
  RegistryKey* Find(const std::vector<std::u16string>& path, bool create = false, bool* created = nullptr);
  const RegistryKey* Find(const std::vector<std::u16string>& path) const {
    return const_cast<RegistryKey*>(this)->Find(path);
  }
};

// Splits a key path at backslashes; empty components (a leading "\", doubled ones) are dropped.
std::vector<std::u16string> SplitRegistryPath(const std::u16string& path);

// damaged (when given) tells whether any line did not parse.
std::unique_ptr<RegistryKey> ParseRegistry(const std::string& text, bool* damaged = nullptr);
std::string SerializeRegistry(const RegistryKey& root);
