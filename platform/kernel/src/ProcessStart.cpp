// Runs before every static constructor of the program: takes the channel from the parent, so that no grandchild
// sees it, and sees that every normal exit hands its code on.
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "ProcessChannel.h"

// Referenced by the link options of the kernel library, so that every program holds this file.
extern "C" {
int TarvelProcessStart = 0;
}

namespace {

// Plain data only: set before any constructor runs.
int g_channel = -1;
char* g_text = nullptr;
size_t g_textLength = 0;
bool g_hasText = false;
std::atomic<bool> g_written{false};

bool ReadAll(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void OnExit(int status, void*) { process_channel::WriteExitCode(static_cast<DWORD>(status)); }

// A shared library that carries the kernel too (the sync library) has its own copy of this file, whose constructor
// runs first: only the program's copy takes the channel.
bool InProgram() {
  struct Probe {
    uintptr_t address;
    bool inside;
  } probe{reinterpret_cast<uintptr_t>(&g_channel), false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* p = static_cast<Probe*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          uintptr_t start = info->dlpi_addr + header.p_vaddr;
          if (header.p_type == PT_LOAD && p->address >= start && p->address < start + header.p_memsz) p->inside = true;
        }
        return 1;  // the first object is the program
      },
      &probe);
  return probe.inside;
}

__attribute__((constructor(101))) void TakeChannel() {
  const char* name = getenv(TARVEL_PROCESS_CHANNEL);
  if (!name || !InProgram()) return;
  char* end = nullptr;
  long fd = strtol(name, &end, 10);
  unsetenv(TARVEL_PROCESS_CHANNEL);
  struct stat st {};
  if (!end || *end || fd < 3 || fd > 1 << 20 || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
    return;
  g_channel = static_cast<int>(fd);
  fcntl(g_channel, F_SETFD, FD_CLOEXEC);
  uint32_t length = 0;
  if (ReadAll(g_channel, &length, sizeof(length)) && length < (1u << 24)) {
    g_text = static_cast<char*>(malloc(length + 1));
    if (g_text && ReadAll(g_channel, g_text, length)) {
      g_text[length] = 0;
      g_textLength = length;
      g_hasText = true;
    }
  }
  on_exit(OnExit, nullptr);
}

}  // namespace

namespace process_channel {

bool ParentText(std::string& text) {
  if (!g_hasText) return false;
  text.assign(g_text, g_textLength);
  return true;
}

void WriteExitCode(DWORD code) {
  if (g_channel < 0 || g_written.exchange(true)) return;
  uint32_t value = code;
  // The parent may be gone: no signal, no wait.
  (void)send(g_channel, &value, sizeof(value), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace process_channel
