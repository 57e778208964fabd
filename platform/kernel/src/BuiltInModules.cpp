/*
 * Serves the library calls from a list of modules whose functions are already in the program.
 * Registration stores an export table under a reduced name, loading finds it by that name, and the
 * handle is the entry's own address. The calls that take a handle search the list for it, so an
 * unknown handle fails without being dereferenced. One mutex guards the list and the load counts.
 */
#include "BuiltInModules.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Module.h"
#include "WideString.h"

namespace {

struct BuiltIn {
  std::u16string name;  // lower case, without folder and ".dll"
  std::vector<tarvel::BuiltInExport> exports;
  int loads = 0;
};

std::mutex g_lock;
// Entries are held by pointer so that their addresses, which serve as handles, stay valid when the
// vector grows.
std::vector<std::unique_ptr<BuiltIn>>& Modules() {
  static auto* modules = new std::vector<std::unique_ptr<BuiltIn>>;  // never destroyed: looked up at exit too
  return *modules;
}

// Reduces a path to the name used for matching: "\Windows\Abc.DLL" becomes "abc". Only A to Z are
// folded, and null gives an empty name.
std::u16string Key(LPCWSTR fileName) {
  std::u16string name = fileName ? fileName : u"";
  size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  for (auto& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, u".dll") == 0) name.resize(name.size() - 4);
  return name;
}

BuiltIn* Find(HMODULE module) {
  for (auto& m : Modules())
    if (reinterpret_cast<HMODULE>(m.get()) == module) return m.get();
  return nullptr;
}

}  // namespace

namespace tarvel {

void RegisterBuiltInModule(const char16_t* name, std::initializer_list<BuiltInExport> exports) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::u16string key = Key(name);
  for (auto& m : Modules())
    if (m->name == key) {
      // A repeated registration appends, so for a duplicate name or ordinal the earlier export is
      // found first.
      m->exports.insert(m->exports.end(), exports.begin(), exports.end());
      return;
    }
  auto m = std::make_unique<BuiltIn>();
  m->name = key;
  m->exports.assign(exports.begin(), exports.end());
  Modules().push_back(std::move(m));
}

}  // namespace tarvel

HMODULE LoadLibrary(LPCWSTR fileName) {
  std::u16string key = Key(fileName);
  std::lock_guard<std::mutex> guard(g_lock);
  for (auto& m : Modules())
    if (m->name == key) {
      ++m->loads;
      return reinterpret_cast<HMODULE>(m.get());
    }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> guard(g_lock);
  BuiltIn* m = Find(module);
  if (!m || m->loads <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The entry stays listed at zero loads, so a later load returns the same handle.
  --m->loads;
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR procName) {
  std::lock_guard<std::mutex> guard(g_lock);
  BuiltIn* m = Find(module);
  if (!m || !procName) {
    SetLastError(m ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A pointer value below 65536 is an ordinal, not a string, and must not be read as text. Ordinal
  // 0 matches no export; names compare with regard to case.
  bool byOrdinal = (reinterpret_cast<ULONG_PTR>(procName) >> 16) == 0;
  WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName));
  for (const auto& e : m->exports) {
    if (byOrdinal ? (e.ordinal && e.ordinal == ordinal) : (e.name && std::u16string(e.name) == procName))
      return reinterpret_cast<FARPROC>(e.function);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
