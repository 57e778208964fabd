/*
 * Reports a two-valued state, 1 or 0, and calls back when it changes. The state comes from the
 * file named by TARVEL_CRADLE_FILE if that is set, otherwise from the mains supplies in sysfs.
 * CradleWatcher runs a thread that sleeps in poll, woken by inotify for the file or by a
 * one-second timeout otherwise, then reads the state again and compares it with the last one. A
 * pipe ends the thread.
 */
#include "Cradle.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string ReadSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  ssize_t got = read(fd, buffer, sizeof(buffer));
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

const char* CradleFile() {
  const char* file = getenv("TARVEL_CRADLE_FILE");
  return file && file[0] ? file : nullptr;
}

DWORD MainsOnline() {
  const char* root = "/sys/class/power_supply";
  DIR* dir = opendir(root);
  if (!dir) return 0;
  DWORD online = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string supply = std::string(root) + "/" + entry->d_name;
    // Only the start is compared because sysfs values end in a newline. One mains supply online is
    // enough for 1.
    if (ReadSmallFile(supply + "/type").rfind("Mains", 0) == 0 && ReadSmallFile(supply + "/online").rfind("1", 0) == 0)
      online = 1;
  }
  closedir(dir);
  return online;
}

}  // namespace

DWORD ReadCradleState() {
  if (const char* file = CradleFile()) return ReadSmallFile(file).rfind("1", 0) == 0 ? 1 : 0;
  return MainsOnline();
}

struct CradleWatcher::Watch {
  std::function<void(DWORD)> changed;
  int stop[2] = {-1, -1};
  std::thread thread;
  DWORD state = 0;
  int notify = -1;

  // Before the constructor returns: no change made after it goes unseen.
  void Start() {
    state = ReadCradleState();
    const char* file = CradleFile();
    if (file) {
      // The folder is watched, so that a file replaced by rename is seen too.
      std::string path(file);
      size_t slash = path.rfind('/');
      std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      if (notify >= 0 &&
          inotify_add_watch(notify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY) < 0) {
        close(notify);
        notify = -1;
      }
    }
  }

  void Run() {
    for (;;) {
      pollfd fds[2] = {{stop[0], POLLIN, 0}, {notify, POLLIN, 0}};
      // Without inotify only the pipe is polled, and the timeout turns the loop into a check once
      // a second.
      int ready = poll(fds, notify >= 0 ? 2 : 1, notify >= 0 ? -1 : 1000);
      if (ready < 0 && errno != EINTR) break;
      // The stop pipe is looked at before the state, so no callback starts once a stop has been
      // seen.
      if (fds[0].revents) break;
      if (notify >= 0 && fds[1].revents) {
        alignas(inotify_event) char buffer[4096];
        // The events are drained unread, as they may concern other files in the folder; unread
        // ones would make poll return at once forever.
        while (read(notify, buffer, sizeof(buffer)) > 0) {
        }
      }
      DWORD now = ReadCradleState();
      if (now != state) {
        state = now;
        // This runs on the watcher's thread. The callback must not destroy the CradleWatcher,
        // whose destructor joins that thread.
        changed(state);
      }
    }
  }

  ~Watch() {
    if (notify >= 0) close(notify);
  }
};

CradleWatcher::CradleWatcher(std::function<void(DWORD)> changed) : m_watch(new Watch) {
  m_watch->changed = std::move(changed);
  // Without a pipe the thread could not be stopped, so none is started and changed is never
  // called.
  if (pipe2(m_watch->stop, O_CLOEXEC) != 0) return;
  m_watch->Start();
  m_watch->thread = std::thread([watch = m_watch.get()] { watch->Run(); });
}

CradleWatcher::~CradleWatcher() {
  // The order matters: wake the thread, join it, and only then close the pipe it polls.
  if (m_watch->stop[1] >= 0) (void)!write(m_watch->stop[1], "x", 1);
  if (m_watch->thread.joinable()) m_watch->thread.join();
  for (int fd : m_watch->stop)
    if (fd >= 0) close(fd);
}
