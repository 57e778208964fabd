// A private configuration folder for the whole test program, set before anything reads the registry, removed
// at the end.
#include "TempFolder.h"

namespace {

const ScopedConfigHome g_configHome;

}  // namespace
