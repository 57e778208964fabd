/*
 * Keeps one parsed registry tree for a hive file and decides when that file must be read again.
 * Read and Modify take m_lock, ask for the folder and call Load, which lets Unchanged say whether
 * inotify reported anything since the last look. Modify also holds the lock file, has Load read
 * the file afresh, and writes the tree back through SerializeRegistry. m_cached, m_cachedText and
 * m_cachedPath belong together, and m_cachedCurrent tells whether the watch covers them.
 */
#include "RegistryHive.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ConfigFolder.h"
#include "Registry.h"

namespace {

LONG ErrorOfReadErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_READ_FAULT;
  }
}

}  // namespace

void RegistryHive::StopWatch() {
  // Only the process that made the descriptor closes it; a forked child just forgets the number,
  // and Unchanged then makes a new one.
  if (m_notify >= 0 && m_notifyPid == static_cast<int>(getpid())) close(m_notify);
  m_notify = -1;
  m_watch = -1;
  m_watchedFolder.clear();
}

bool RegistryHive::Unchanged(const std::string& folder) {
  if (m_notify >= 0 && m_notifyPid != static_cast<int>(getpid())) StopWatch();  // the parent's, shared after a fork
  if (m_notify < 0) {
    m_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notify < 0) return false;
    m_notifyPid = static_cast<int>(getpid());
  }
  // True only if the watch already stood on this folder; the events drained below can only turn it
  // to false.
  bool unchanged = m_watch >= 0 && folder == m_watchedFolder;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = read(m_notify, buffer, sizeof(buffer));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      // The descriptor does not block, so EAGAIN means the queue is empty; after another error
      // nothing is known about changes.
      if (got < 0 && errno != EAGAIN) unchanged = false;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in size: the header is followed by len bytes of name, so the step is both
      // together.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // An overflow means events were lost, and a change of the file may have been among them.
      if (event->mask & IN_Q_OVERFLOW) {
        unchanged = false;
      } else if (event->wd == m_watch) {
        // The file, or the folder itself (gone, moved, its rights).
        if (event->len == 0 || std::strcmp(event->name, m_fileName) == 0) unchanged = false;
        // The watch no longer stands for the folder at this path; -1 makes the block below add a
        // new one.
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) m_watch = -1;
      }
    }
  }
  if (m_watch < 0 || folder != m_watchedFolder) {
    if (m_watch >= 0) inotify_rm_watch(m_notify, m_watch);
    m_watch = inotify_add_watch(m_notify, folder.c_str(),
                                IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                    IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF);
    m_watchedFolder = m_watch >= 0 ? folder : std::string();
    // A watch that starts now knows nothing of earlier changes, so the file has to be read once
    // more.
    unchanged = false;
  }
  return unchanged;
}

LONG RegistryHive::Load(const std::string& folder, bool forChange) {
  std::string path = folder + "/" + m_fileName;
  // The watch is looked at (and started) before the file is read, so that a change after the read is seen.
  bool unchanged = Unchanged(folder);
  if (!forChange && unchanged && m_cachedCurrent && m_cached && path == m_cachedPath) {
    // Answers as a read would: only while a descriptor for the read is free.
    int probe = dup(m_notify);
    if (probe >= 0) {
      close(probe);
      return ERROR_SUCCESS;
    }
    // Any other failure of dup goes on to a real read, which reports its own error.
    if (errno == EMFILE || errno == ENFILE) return ErrorOfReadErrno(errno);
  }
  // Cleared before the read because Unchanged has already used up the events: if the read fails,
  // the next call may see a quiet watch and would otherwise answer from the old tree.
  m_cachedCurrent = false;
  std::string text;
  if (!ReadWholeFile(path, text)) {
    // A missing file is an empty hive; one that cannot be read fails: its settings are not known.
    if (errno != ENOENT) return ErrorOfReadErrno(errno);
    text.clear();
  }
  // Without a watch nothing reports a later change, so the next Read goes to the file again.
  m_cachedCurrent = m_watch >= 0;
  if (m_cached && path == m_cachedPath && text == m_cachedText) return ERROR_SUCCESS;
  bool damaged = false;
  m_cached = ParseRegistry(text, &damaged);
  m_cachedPath = path;
  m_cachedText = std::move(text);
  m_cachedDamaged = damaged;
  return ERROR_SUCCESS;
}

bool RegistryHive::KeepDamagedCopy(const std::string& path) {
  // The text as it was read, beside the hive, before the first write over it drops what did not parse.
  std::string copy;
  // Tries "<path>.damaged", then "-2" up to "-100" after it, and stops at the first free name. A
  // file that exists but cannot be read is passed over, never overwritten.
  for (int attempt = 1; attempt <= 100 && copy.empty(); ++attempt) {
    std::string name = path + ".damaged";
    if (attempt > 1) name += "-" + std::to_string(attempt);
    std::string existing;
    if (ReadWholeFile(name, existing)) {
      if (existing == m_cachedText) return true;  // kept already
    } else if (errno == ENOENT) {
      copy = name;
    }
  }
  if (copy.empty() || !ReplaceFileDurably(copy, m_cachedText, 0600)) {
    std::fprintf(stderr, "Registry: %s has lines that do not parse and cannot be kept aside; not written.\n",
                 path.c_str());
    return false;
  }
  std::fprintf(stderr, "Registry: %s has lines that do not parse; kept as %s.\n", path.c_str(), copy.c_str());
  return true;
}

LONG RegistryHive::Read(const std::function<LONG(const RegistryKey& root)>& fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string folder = ConfigFolder();
  if (folder.empty()) {
    // Without a folder, reads see an empty tree instead of an error, while Modify fails.
    RegistryKey empty;
    return fn(empty);
  }
  LONG status = Load(folder, false);
  if (status != ERROR_SUCCESS) return status;
  return fn(*m_cached);
}

LONG RegistryHive::Modify(const std::function<LONG(RegistryKey& root, bool& changed)>& fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string folder = ConfigFolder();
  if (folder.empty()) return ERROR_WRITE_FAULT;
  std::string path = folder + "/" + m_fileName;
  // Taken before Load so that reading, changing and replacing are one step among programs;
  // otherwise two could start from the same text and one change would be lost.
  FileLock fileLock(path + ".lock");
  if (!fileLock.Held()) {
    if (fileLock.Error() == ETIMEDOUT)
      std::fprintf(stderr, "Registry: %s.lock is held by another program; the change is not written.\n",
                   path.c_str());
    return fileLock.Error() == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_WRITE_FAULT;
  }
  LONG status = Load(folder, true);
  if (status != ERROR_SUCCESS) return status;
  bool changed = false;
  LONG result = fn(*m_cached, changed);
  // fn must set changed whenever it altered the tree: otherwise nothing is written, yet Load keeps
  // the altered tree as long as the file's text stays the same.
  if (!changed) return result;
  if (m_cachedDamaged && !KeepDamagedCopy(path)) {
    m_cached.reset();  // the change is not on disk
    m_cachedCurrent = false;
    return ERROR_WRITE_FAULT;
  }
  std::string text = SerializeRegistry(*m_cached);
  if (!ReplaceFileDurably(path, text, 0600)) {
    m_cached.reset();  // the tree no longer matches the file
    m_cachedCurrent = false;
    return ERROR_WRITE_FAULT;
  }
  // This replacement raises events in a watched folder too, so the next Read reads the file again;
  // the equal text then spares the parse.
  m_cachedText = std::move(text);
  m_cachedDamaged = false;
  return result;
}
