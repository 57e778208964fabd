/*
 * Translates between modules and the addresses or files they stand for. A name is looked up among
 * the message modules first, then among the libraries already loaded, and comes back as a load
 * address. In the other direction a handle may be null, the program's own address, a small number
 * read as a process id, or an address inside a library; its file path is returned with
 * backslashes.
 */
#include "Module.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "CodePage.h"
#include "Files.h"
#include "MessageTable.h"

namespace {

// Below this a "module" is a process id (Linux ids stay below 2^22); no module loads that low.
const uintptr_t kFirstModuleHandle = 0x400000;

// The load address of the program: the page that holds its program headers.
HMODULE ProgramHandle() {
  uintptr_t headers = getauxval(AT_PHDR);
  long page = sysconf(_SC_PAGESIZE);
  // The page size is a power of two, so the mask clears the offset in the page: with 4096-byte
  // pages 0x400040 gives 0x400000.
  return reinterpret_cast<HMODULE>(headers & ~static_cast<uintptr_t>(page - 1));
}

std::string ProgramPath(const std::string& process = "self") {
  char buffer[PATH_MAX];
  ssize_t length = readlink(("/proc/" + process + "/exe").c_str(), buffer, sizeof(buffer) - 1);
  // readlink adds no terminating zero, so the string is built from the length.
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

HMODULE GetModuleHandle(LPCWSTR moduleName) {
  if (!moduleName) return ProgramHandle();
  if (HMODULE stand = FindMessageModule(moduleName)) return stand;
  std::string name = tarvel::WideToUtf8(moduleName);
  // RTLD_NOLOAD finds a library only if it is loaded already, yet still takes a reference, which
  // the dlclose below gives back.
  void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The library's load address, from its link map.
  void* address = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &address) == 0 && address) {
    auto* map = static_cast<struct link_map*>(address);
    address = reinterpret_cast<void*>(map->l_addr);
  }
  dlclose(library);
  if (!address) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(address);
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
  std::string path;
  uintptr_t value = reinterpret_cast<uintptr_t>(module);
  if (!module || module == ProgramHandle()) {
    path = ProgramPath();
  } else if (value < kFirstModuleHandle) {
    path = ProgramPath(std::to_string(value));  // a process id
  } else {
    Dl_info info{};
    if (dladdr(module, &info) && info.dli_fname && info.dli_fname[0]) {
      char resolved[PATH_MAX];
      path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
      if (info.dli_fbase == static_cast<void*>(ProgramHandle())) path = ProgramPath();
    }
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string phone = LinuxPathToPhone(path);
  // The terminator needs room too: a path of 10 characters fits from size 11 on. With size 10,
  // nine characters and a zero are written and 10 is returned.
  if (phone.size() >= size) {
    std::copy_n(phone.data(), size - 1, buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(phone.begin(), phone.end(), buffer);
  buffer[phone.size()] = 0;
  return static_cast<DWORD>(phone.size());
}
