// Linked into every test program: CTest runs many of them at once, so each test process takes a runtime folder
// of its own below the one it was given (named objects and sockets of one test never meet another's). Programs
// the test starts inherit it.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string* g_own = nullptr;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveOwn() {
  if (g_own) nftw(g_own->c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

__attribute__((constructor(102))) void TakeOwnRuntimeFolder() {
  // No test starts the update monitor unless it asks for it (the main program starts it when none runs).
  setenv("TARVEL_NO_MONITOR", "1", 0);
  const char* base = getenv("TARVEL_RUNTIME_DIR");
  if (!base || base[0] != '/') return;
  mkdir(base, 0700);
  g_own = new std::string(std::string(base) + "/" + std::to_string(getpid()));
  setenv("TARVEL_RUNTIME_DIR", g_own->c_str(), 1);
  atexit(RemoveOwn);
}

}  // namespace
