// The resources compiled into a module. The resource compiler writes one table per manifest; the table registers
// itself, at load time, with the module (program or shared library) that holds it.
#pragma once

#include "WinTypes.h"

namespace tarvel {

struct ResourceEntry {
  const char16_t* typeName;  // null for a numbered type
  unsigned typeId;
  const char16_t* name;      // null for a numbered resource
  unsigned id;
  const unsigned char* data;
  unsigned size;
};

// Registers the table under the module whose code or data holds `anchor`.
void RegisterResourceTable(const ResourceEntry* entries, unsigned count, const void* anchor);

struct ResourceTableRegistrar {
  ResourceTableRegistrar(const ResourceEntry* entries, unsigned count) {
    RegisterResourceTable(entries, count, entries);
  }
};

}  // namespace tarvel
