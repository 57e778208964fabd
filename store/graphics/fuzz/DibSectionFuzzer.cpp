// CDIBSectionCE::Load over arbitrary file contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "DIBSectionCE.h"

// Load takes a path, so the input goes through a real file. The process id keeps parallel fuzzing
// processes apart, and the path is handed over with backslashes in place of slashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tarvel-dib-fuzz-" + std::to_string(getpid()) + ".bmp";
  static const std::u16string phone = [] {
    std::u16string p;
    for (char c : path) p.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return p;
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CDIBSectionCE dib;
  dib.Load(phone.c_str());
  std::remove(path.c_str());
  return 0;
}
