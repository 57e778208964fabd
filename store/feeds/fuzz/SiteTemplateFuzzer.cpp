// Site templates of any shape, reported through the walk.
#include <cstdint>

#include "CTemplateXML.h"

namespace {

void Report(void*, CString group, CString name, CString value) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTemplateXML reader(Report, nullptr);
  reader.LoadFromMemory(reinterpret_cast<const char*>(data), size, true);
  return 0;
}
