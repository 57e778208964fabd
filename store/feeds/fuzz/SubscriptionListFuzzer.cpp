// Saved subscription lists of any shape.
#include <cstdint>

#include "CPLChannelXML.h"

namespace {

// Uses the length of all three texts, so a bad string from the parser shows up here.
int Report(void*, CString title, CString feedUrl, CString labels) {
  return title.GetLength() + feedUrl.GetLength() + labels.GetLength();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPLChannelXML reader(nullptr, Report);
  // A list that fails to load is never parsed.
  if (reader.LoadFromMemory(reinterpret_cast<const char*>(data), size, true)) reader.ParseSubscriptions();
  return 0;
}
