// A private configuration folder for the whole test program, set before anything reads the registry.
#include <cstdlib>
#include <string>

namespace {

struct ConfigHome {
  ConfigHome() {
    char pattern[] = "/tmp/tarvel-services-config-XXXXXX";
    if (const char* folder = mkdtemp(pattern)) setenv("TARVEL_CONFIG_HOME", folder, 1);
  }
};

const ConfigHome g_configHome;

}  // namespace
