// Stands in for the update monitor: notes that it was started, in its own folder, and ends.
#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  char self[4096] = {};
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  std::string folder(self, static_cast<size_t>(length));
  folder = folder.substr(0, folder.rfind('/'));
  FILE* marker = std::fopen((folder + "/monitor-started").c_str(), "w");
  if (!marker) return 1;
  std::fclose(marker);
  return 0;
}
