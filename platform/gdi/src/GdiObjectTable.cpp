/*
 * Maps handles to shared objects under one process-wide lock, and holds the system colour
 * callback. Add gives an object its handle, Find hands out a shared reference, and Remove drops
 * the table's own, so an object in use outlives its handle. Removed handles are not put back for
 * reuse.
 */
#include <atomic>
#include <unordered_map>

#include "GdiObjects.h"

namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  uintptr_t next = 0x10000;
};

Table& Objects() {
  static Table* table = new Table;  // never destroyed: DCs may be released by threads ending at exit
  return *table;
}

std::atomic<COLORREF (*)(int)> g_sysColors{nullptr};

}  // namespace

namespace gdi {

HGDIOBJ Add(std::shared_ptr<GdiObject> object) {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  uintptr_t handle = table.next;
  // Handles run 0x10000, 0x10004 and so on.
  table.next += 4;
  table.objects[handle] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(handle);
}

std::shared_ptr<GdiObject> Find(HGDIOBJ handle) {
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool Remove(HGDIOBJ handle) {
  // Declared ahead of the guard because locals are destroyed in reverse order. An object whose
  // destructor came back to the table under this lock would block.
  std::shared_ptr<GdiObject> gone;  // destroyed outside the lock
  Table& table = Objects();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return false;
  gone = std::move(it->second);
  table.objects.erase(it);
  return true;
}

void SetSysColorSource(COLORREF (*source)(int)) { g_sysColors = source; }

COLORREF SysColor(int index) {
  // Loaded once, so the pointer tested is the one called.
  auto source = g_sysColors.load();
  return source ? source(index) : RGB(0, 0, 0);
}

}  // namespace gdi

DWORD GetObjectType(HGDIOBJ object) {
  auto found = gdi::Find(object);
  if (!found) return 0;
  if (auto dc = std::dynamic_pointer_cast<DcObject>(found); dc && dc->m_memory) return OBJ_MEMDC;
  return found->Type();
}
