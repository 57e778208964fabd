#include "SharedName.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "CodePage.h"
#include "RuntimeFolder.h"
#include "WaitCore.h"

namespace {

std::string ObjectsFolder(const std::string& runtime) {
  if (runtime.empty()) return runtime;
  std::string folder = runtime + "/objects";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return folder;
}

// The objects folder of the name opened last, for the ticker: it never reads the environment itself, which a
// program (or a test) may change on another thread. Never destroyed: the ticker outlives the exit handlers.
struct Watch {
  std::mutex lock;
  std::string folder;
};

Watch& TheWatch() {
  static Watch* watch = new Watch;
  return *watch;
}

void SetWatchFolder(const std::string& folder) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.lock);
  watch.folder = folder;
}

std::string WatchFolder() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.lock);
  return watch.folder;
}

// Names may hold any character and be long: the file is named by a digest.
std::string Key(const char* kind, const std::u16string& name) {
  std::string text = std::string(kind) + ":" + tarvel::WideToUtf8(name);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char hex[] = "0123456789abcdef";
  std::string key = kind;
  key += '-';
  for (int i = 0; i < 20; ++i) {
    key += hex[digest[i] >> 4];
    key += hex[digest[i] & 15];
  }
  return key;
}

int Flock(int fd, int operation) {
  int result;
  while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

std::atomic<int> g_sharedWaiters{0};

// Wakes the waits at once when a shared object's file changes in the objects folder (a set event, a released
// mutex), and every 50 ms in any case: a holder that died and a notification coming due send no change.
void Ticker() {
  int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  std::string watched;
  int watch = -1;
  for (;;) {
    std::string folder = WatchFolder();
    if (notify >= 0 && folder != watched) {
      if (watch >= 0) inotify_rm_watch(notify, watch);
      watch = folder.empty() ? -1 : inotify_add_watch(notify, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
      watched = folder;
    }
    pollfd fd{notify, POLLIN, 0};
    if (notify >= 0 && watch >= 0) {
      if (poll(&fd, 1, 50) > 0) {
        alignas(inotify_event) char buffer[4096];
        while (read(notify, buffer, sizeof(buffer)) > 0) {
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (g_sharedWaiters.load() > 0) wait_core::NotifyAll();
  }
}

}  // namespace

void CountSharedWaiter(int delta) {
  static std::once_flag started;
  if (delta > 0) std::call_once(started, [] { std::thread(Ticker).detach(); });
  g_sharedWaiters.fetch_add(delta);
}

SharedName::~SharedName() {
  if (m_state >= 0) close(m_state);
  if (m_open >= 0) close(m_open);
}

bool SharedName::Create(const char* kind, const std::u16string& name, bool& first) {
  return Open(kind, name, true, first);
}

bool SharedName::OpenExisting(const char* kind, const std::u16string& name) {
  bool first = false;
  return Open(kind, name, false, first);
}

bool SharedName::Open(const char* kind, const std::u16string& name, bool create, bool& first) {
  std::string runtime = GetUserRuntimeFolder();
  std::string folder = ObjectsFolder(runtime);
  if (folder.empty()) return false;
  SetWatchFolder(folder);
  std::string base = folder + "/" + Key(kind, name);
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  int open = ::open((base + ".open").c_str(), flags, 0600);
  if (open < 0) return false;
  // One program at a time tells first from later: the test and the shared lock that follows are one step.
  int guard = ::open((folder + "/guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (guard < 0 || Flock(guard, LOCK_EX) != 0) {
    if (guard >= 0) close(guard);
    close(open);
    return false;
  }
  first = Flock(open, LOCK_EX | LOCK_NB) == 0;
  bool keep = create || !first;
  if (keep) keep = Flock(open, LOCK_SH) == 0;
  close(guard);
  if (!keep) {
    close(open);
    return false;
  }
  int state = ::open((base + ".state").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (state < 0) {
    close(open);
    return false;
  }
  m_open = open;
  m_state = state;
  m_runtime = runtime;
  return true;
}

void SharedName::Touch() const {
  // A write that others' inotify sees; the byte itself is never read for a mutex.
  if (m_state >= 0) (void)!pwrite(m_state, "r", 1, 0);
}
