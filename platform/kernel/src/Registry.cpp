/*
 * Serves registry calls from two hives, one for the current user and one for the local machine. An
 * open handle stands for a hive number and a path, not for a key in memory, so each use finds the
 * key again by its path. Reads and changes run as callbacks inside the hive's Read and Modify, and
 * a change callback reports through changed whether it altered anything. The handle lock covers
 * just the set of open handles and is released before a hive is entered, so the two are never held
 * in a nested order here.
 */
#include "Registry.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "RegistryHive.h"
#include "TextFold.h"

namespace {

// Never destroyed: threads may still use the registry while the process exits.
RegistryHive& Hive(int index) {
  static RegistryHive* currentUser = new RegistryHive("HKCU.reg");
  static RegistryHive* localMachine = new RegistryHive("HKLM.reg");
  return index == 0 ? *currentUser : *localMachine;
}

// What an open handle points to. As the path is kept instead of the key, a handle outlives the
// deletion of its key and works again once a key is made at the same path.
struct OpenKey {
  int hive;
  std::vector<std::u16string> path;
};

std::mutex g_handlesLock;
// The handles now open. A handle is looked up here before it is followed, so a closed or made-up
// one is refused instead of read as memory.
std::unordered_set<OpenKey*>& Handles() {
  static auto* handles = new std::unordered_set<OpenKey*>;
  return *handles;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The hive and full path of key + subKey; false for an unknown handle.
bool Resolve(HKEY key, LPCWSTR subKey, int& hive, std::vector<std::u16string>& path) {
  if (key == HKEY_CURRENT_USER) {
    hive = 0;
    path.clear();
  } else if (key == HKEY_LOCAL_MACHINE) {
    hive = 1;
    path.clear();
  } else {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!key || !Handles().count(open)) return false;
    hive = open->hive;
    // The path is copied under the lock, so another thread may close the handle while the caller
    // goes on with its copy.
    path = open->path;
  }
  // ReadOpenKey and ModifyOpenKey pass a null subKey to get the path of the handle itself.
  for (auto& part : SplitRegistryPath(Text(subKey))) path.push_back(std::move(part));
  return true;
}

HKEY NewHandle(int hive, std::vector<std::u16string> path) {
  auto* open = new OpenKey{hive, std::move(path)};
  std::lock_guard<std::mutex> guard(g_handlesLock);
  Handles().insert(open);
  return reinterpret_cast<HKEY>(open);
}

// Copies a name into a buffer of *length characters; *length becomes its length.
LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  // The length given must count the terminator, but the length handed back does not: "Run" needs
  // 4, and both a success and a refusal with 3 set *length to 3. A caller that retries has to add
  // one.
  if (!out || *length < name.size() + 1) {
    *length = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.data(), name.size() * sizeof(WCHAR));
  out[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies a value's type and bytes. Null data asks for the size alone and succeeds. When the buffer
// is too small nothing is copied, but the type and the needed size are set, so that the caller can
// try again with a larger one. Sizes are in bytes, also for text.
LONG CopyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.type;
  DWORD needed = static_cast<DWORD>(value.data.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Runs fn on the key that an open handle names: fn(const RegistryKey&) for a read, fn(RegistryKey&, bool& changed)
// for a change. ERROR_KEY_DELETED when the key is gone meanwhile.
template <class Fn>
LONG ReadOpenKey(HKEY key, Fn fn) {
  int hive;
  std::vector<std::u16string> path;
  if (!Resolve(key, nullptr, hive, path)) return ERROR_INVALID_HANDLE;
  return Hive(hive).Read([&](const RegistryKey& root) -> LONG {
    const RegistryKey* k = root.Find(path);
    // The found key is used inside the callback and no pointer to it is kept, since a later change
    // may remove it.
    return k ? fn(*k) : ERROR_KEY_DELETED;
  });
}

template <class Fn>
LONG ModifyOpenKey(HKEY key, Fn fn) {
  int hive;
  std::vector<std::u16string> path;
  if (!Resolve(key, nullptr, hive, path)) return ERROR_INVALID_HANDLE;
  return Hive(hive).Modify([&](RegistryKey& root, bool& changed) -> LONG {
    RegistryKey* k = root.Find(path);
    // fn leaves changed alone when it fails or finds nothing to do.
    return k ? fn(*k, changed) : ERROR_KEY_DELETED;
  });
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int hive;
  std::vector<std::u16string> path;
  if (!Resolve(key, subKey, hive, path)) return ERROR_INVALID_HANDLE;
  LONG status = Hive(hive).Read([&](const RegistryKey& root) {
    return root.Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  // The handle is made after the hive call has returned. If the key is deleted in between, the
  // handle is still given out and later calls on it return ERROR_KEY_DELETED.
  if (status == ERROR_SUCCESS) *result = NewHandle(hive, std::move(path));
  return status;
}

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM sam,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int hive;
  std::vector<std::u16string> path;
  if (!Resolve(key, subKey, hive, path)) return ERROR_INVALID_HANDLE;
  bool created = false;
  LONG status = Hive(hive).Modify([&](RegistryKey& root, bool& changed) {
    // With true, Find makes the missing keys along the path. Opening a key that exists leaves
    // created false, so it does not count as a change.
    root.Find(path, true, &created);
    changed = created;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(hive, std::move(path));
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The two root keys are fixed values without an OpenKey behind them, so closing them does
  // nothing and they stay usable.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  auto* open = reinterpret_cast<OpenKey*>(key);
  {
    std::lock_guard<std::mutex> guard(g_handlesLock);
    // Test and removal are one step under the lock: when two threads close the same handle, one
    // erases and deletes it and the other gets ERROR_INVALID_HANDLE.
    if (!key || !Handles().erase(open)) return ERROR_INVALID_HANDLE;
  }
  delete open;
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  int hive;
  std::vector<std::u16string> path;
  // Every change is on disk when its call returns.
  return Resolve(key, nullptr, hive, path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  // Values are stored under their folded names, which makes the lookup ignore case. A null name
  // and an empty one reach the same value.
  std::u16string folded = kernel_text::Fold(Text(valueName));
  return ReadOpenKey(key, [&](const RegistryKey& k) -> LONG {
    auto it = k.values.find(folded);
    if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
    return CopyData(it->second, type, data, size);
  });
}

LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 is allowed and stores a value without bytes.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  RegistryValue value;
  value.name = Text(valueName);
  value.type = type;
  if (size) value.data.assign(reinterpret_cast<const char*>(data), size);
  std::u16string folded = kernel_text::Fold(value.name);
  return ModifyOpenKey(key, [&](RegistryKey& k, bool& changed) -> LONG {
    auto it = k.values.find(folded);
    if (it != k.values.end()) {
      value.name = it->second.name;  // a value keeps the name it was made with
      // Writing the same type and bytes again leaves changed false. The name is not compared,
      // because a different spelling would not be stored anyway.
      if (it->second.type == value.type && it->second.data == value.data) return ERROR_SUCCESS;
    }
    // The value is moved out of the enclosing function, so this callback must not run twice.
    k.values[folded] = std::move(value);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, LPCWSTR valueName) {
  std::u16string folded = kernel_text::Fold(Text(valueName));
  return ModifyOpenKey(key, [&](RegistryKey& k, bool& changed) -> LONG {
    if (!k.values.erase(folded)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKey(HKEY key, LPCWSTR subKey) {
  int hive;
  std::vector<std::u16string> path;
  if (!Resolve(key, subKey, hive, path)) return ERROR_INVALID_HANDLE;
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a hive's root stays
  return Hive(hive).Modify([&](RegistryKey& root, bool& changed) -> LONG {
    // The key is removed through its parent, whose subkeys hold it under the folded name. The path
    // is not empty here, so end() - 1 is valid. Keys below the removed one can no longer be
    // reached either.
    std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
    RegistryKey* parent = root.Find(parentPath);
    if (!parent || !parent->subkeys.erase(kernel_text::Fold(path.back()))) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                  LPDWORD classLength, PFILETIME lastWriteTime) {
  return ReadOpenKey(key, [&](const RegistryKey& k) -> LONG {
    // The index is a position among the present subkeys, and a caller counts up from 0 until this
    // error. Adding or deleting keys between two calls may shift the positions, so that a key is
    // skipped or seen twice.
    if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k.subkeys.begin();
    std::advance(it, index);
    // The name is given as it is spelled in the key, not in the folded form used for the lookup.
    LONG status = CopyName(it->second->name, name, nameLength);
    if (status == ERROR_SUCCESS) {
      // No class is stored for a key, so it is reported as empty, and the write time as zero.
      if (keyClass && classLength && *classLength) keyClass[0] = 0;
      if (classLength) *classLength = 0;
      if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    }
    return status;
  });
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize) {
  return ReadOpenKey(key, [&](const RegistryKey& k) -> LONG {
    if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k.values.begin();
    std::advance(it, index);
    LONG status = CopyName(it->second.name, name, nameLength);
    // The name is copied before the data. If the data buffer is then too small, *nameLength
    // already holds the length of the name, and the caller has to set it back to the buffer's size
    // before a retry.
    if (status != ERROR_SUCCESS) return status;
    return CopyData(it->second, type, data, dataSize);
  });
}

LONG RegQueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                     LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime) {
  return ReadOpenKey(key, [&](const RegistryKey& k) -> LONG {
    // The longest lengths start at 0, which is also the answer for a key without subkeys or
    // values. Names are counted in characters without the terminator and data in bytes: for a
    // longest name of 7, RegEnumKeyEx and RegEnumValue need a buffer of 8.
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& [f, child] : k.subkeys) maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(child->name.size()));
    for (const auto& [f, v] : k.values) {
      maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
      maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(k.subkeys.size());
    if (maxSubKeyLength) *maxSubKeyLength = maxKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = static_cast<DWORD>(k.values.size());
    if (maxValueNameLength) *maxValueNameLength = maxName;
    if (maxValueLength) *maxValueLength = maxData;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}
