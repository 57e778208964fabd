// A private configuration folder for the whole test program, set before anything reads the registry, removed
// at the end.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_folder;

void RemoveFolder() {
  std::error_code ignored;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ignored);
}

struct ConfigHome {
  ConfigHome() {
    char pattern[] = "/tmp/tarvel-services-config-XXXXXX";
    if (const char* folder = mkdtemp(pattern)) {
      g_folder = folder;
      setenv("TARVEL_CONFIG_HOME", folder, 1);
      std::atexit(RemoveFolder);
    }
  }
};

const ConfigHome g_configHome;

}  // namespace
