/*
 * Keeps a process-wide table of creatable classes and a per-thread count of COM starts.
 * Registration fills the table, CLSIDFromProgID searches it by name, and CoCreateInstance searches
 * it by class and calls the function found. The table is shared by all threads under its mutex,
 * while the start count and model are thread-local and need no lock.
 */
#include <mutex>
#include <string>
#include <vector>

#include "WideString.h"
#include "objbase.h"

namespace {

struct ComClass {
  CLSID clsid;
  std::u16string progId;
  tarvel::ComCreateFunction create;
};

struct ClassTable {
  std::mutex lock;
  std::vector<ComClass> classes;
};

ClassTable& Table() {
  static ClassTable* table = new ClassTable;  // lives on past static destruction: registrations may run late
  return *table;
}

// COM's state on this thread: the count of CoInitializeEx calls and the model of the first.
thread_local int t_initCount = 0;
thread_local DWORD t_model = 0;

}  // namespace

namespace tarvel {

void RegisterComClass(REFCLSID clsid, const WCHAR* progId, ComCreateFunction create) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  // A class registered again has its entry replaced in place, so the table holds at most one entry
  // for a class identifier.
  for (ComClass& entry : table.classes) {
    if (IsEqualGUID(entry.clsid, clsid)) {
      entry.progId = progId ? progId : u"";
      entry.create = create;
      return;
    }
  }
  table.classes.push_back({clsid, progId ? progId : u"", create});
}

void UnregisterComClass(REFCLSID clsid) {
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  std::erase_if(table.classes, [&](const ComClass& entry) { return IsEqualGUID(entry.clsid, clsid); });
}

}  // namespace tarvel

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  // Only the apartment bit decides the model: 0x6 and 0x2 both give 0x2, so differing extra flags
  // do not count as a change of model.
  const DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (t_initCount > 0) {
    // A refused call leaves the count alone, so it must not be paired with CoUninitialize.
    if (model != t_model) {
      return RPC_E_CHANGED_MODE;
    }
    ++t_initCount;
    return S_FALSE;
  }
  t_model = model;
  t_initCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_initCount > 0) {
    --t_initCount;
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) {
    return E_POINTER;
  }
  *object = nullptr;
  if (t_initCount == 0) {
    return CO_E_NOTINITIALIZED;
  }
  if (outer) {
    return CLASS_E_NOAGGREGATION;
  }
  // The function is copied out under the lock and called after it is released. The mutex is not
  // recursive, so a create function that registers or creates another class would otherwise block
  // on it.
  tarvel::ComCreateFunction create = nullptr;
  {
    ClassTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (const ComClass& entry : table.classes) {
      if (IsEqualGUID(entry.clsid, clsid)) {
        create = entry.create;
      }
    }
  }
  if (!create || !(context & CLSCTX_INPROC_SERVER)) {
    return REGDB_E_CLASSNOTREG;
  }
  return create(riid, object);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) {
    return E_INVALIDARG;
  }
  ClassTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const ComClass& entry : table.classes) {
    // A class registered with a null program identifier is stored with an empty one and can be
    // reached by its class identifier only.
    if (!entry.progId.empty() && _wcsicmp(entry.progId.c_str(), progId) == 0) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  *clsid = IID_NULL;
  return CO_E_CLASSSTRING;
}
