/*
 * Keeps one process-wide list of resource tables, each tagged with the load address of its module,
 * and answers the Win32 resource calls from it. Registration fills the list; FindResource walks
 * the tables of one module and returns the address of the matching entry as the handle, which
 * SizeofResource and LoadResource read back. Nothing is copied on the way, so the data pointers
 * lead straight into the registered arrays. One mutex guards the list for both registration and
 * lookup.
 */
#include "Resource.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "CString.h"
#include "Module.h"
#include "ResourceTable.h"
#include "WideString.h"

namespace tarvel {

namespace {

struct Table {
  const void* module;
  const ResourceEntry* entries;
  unsigned count;
};

// Built on first use, because tables register during static initialization, when a namespace-level
// mutex or vector of this file might not exist yet.
std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Table>& Tables() {
  static std::vector<Table> tables;
  return tables;
}

// A buffer size of 0 makes LoadString store a pointer to the text in `text`, so the string is
// copied once, with its length. On a missing id `out` stays as it was.
bool LoadProgramString(UINT id, CString& out) {
  WCHAR* text = nullptr;
  int length = ::LoadString(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0) return false;
  out = CString(text, length);
  return true;
}

// A name matches a number, "#number", or a text without regard to case.
bool NameMatches(LPCWSTR asked, const char16_t* name, unsigned id) {
  if (IS_INTRESOURCE(asked)) return !name && id == static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(asked));
  if (asked[0] == u'#') {
    unsigned n = 0;
    const char16_t* p = asked + 1;
    if (!*p) return false;
    for (; *p; ++p) {
      if (*p < u'0' || *p > u'9') return false;
      n = n * 10 + static_cast<unsigned>(*p - u'0');
    }
    // "#249" builds n as 2, 24, 249 and then matches only an entry without a name.
    return !name && id == n;
  }
  return name && _wcsicmp(asked, name) == 0;
}

}  // namespace

void RegisterResourceTable(const ResourceEntry* entries, unsigned count, const void* anchor) {
  Dl_info info{};
  const void* module = dladdr(anchor, &info) ? info.dli_fbase : nullptr;
  std::lock_guard<std::mutex> guard(TablesLock());
  Tables().push_back(Table{module, entries, count});
  CString::SetResourceLoader(LoadProgramString);
}

}  // namespace tarvel

using tarvel::ResourceEntry;

HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A null module means the program itself. The key must equal the base address that dladdr gave
  // at registration.
  const void* key = module ? static_cast<const void*>(module) : static_cast<const void*>(GetModuleHandle(nullptr));
  std::lock_guard<std::mutex> guard(tarvel::TablesLock());
  for (const auto& table : tarvel::Tables()) {
    if (table.module != key) continue;
    for (unsigned i = 0; i < table.count; ++i) {
      const ResourceEntry& e = table.entries[i];
      if (tarvel::NameMatches(type, e.typeName, e.typeId) && tarvel::NameMatches(name, e.name, e.id))
        return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e));
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? reinterpret_cast<const ResourceEntry*>(resource)->size : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) return nullptr;
  return const_cast<unsigned char*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer) return 0;
  HRSRC found = FindResource(reinterpret_cast<HMODULE>(instance), MAKEINTRESOURCE(id), RT_STRING);
  if (!found) {
    if (bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  const auto* e = reinterpret_cast<const ResourceEntry*>(found);
  const auto* text = reinterpret_cast<const WCHAR*>(e->data);
  int length = static_cast<int>(e->size / sizeof(WCHAR));
  if (bufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  // One unit is kept for the terminator: 22 units into a buffer of 3 give n = 2.
  int n = std::min(length, bufferMax - 1);
  std::copy_n(text, n, buffer);
  buffer[n] = 0;
  return n;
}
