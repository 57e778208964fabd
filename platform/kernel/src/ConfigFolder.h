// The user's configuration folder of the stand-in, and the durable replacement of a file in it.
#pragma once

#include <string>

// $TARVEL_CONFIG_HOME/tarvel, else $XDG_CONFIG_HOME/tarvel, else $HOME/.config/tarvel; made (0700) when missing.
// Empty when there is no such folder and it cannot be made.
std::string ConfigFolder();

// Writes data to a temporary of its own beside path ("<path>.<unique>.tmp", mode), held exclusively until it is
// synced and renamed over path. Temporaries of path that no writer holds (left by killed writes) are removed first.
// False with errno on failure, and then path is as it was.
bool ReplaceFileDurably(const std::string& path, const std::string& data, unsigned mode);

// Whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data);

// How long a registry or key write waits for another program's lock.
constexpr int kFileLockWaitMs = 2000;

// An exclusive flock on path (made 0600 when missing) for the life of the object, waiting at most waitMs for
// another holder; Error() is the errno of a failure (ETIMEDOUT when the wait ran out).
class FileLock {
public:
  explicit FileLock(const std::string& path, int waitMs = kFileLockWaitMs);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  bool Held() const { return m_fd >= 0; }
  int Error() const { return m_error; }

private:
  int m_fd = -1;
  int m_error = 0;
};
