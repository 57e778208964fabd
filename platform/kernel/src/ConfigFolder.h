// The user's configuration folder of the stand-in, and the durable replacement of a file in it.
#pragma once

#include <string>

// $TARVEL_CONFIG_HOME/tarvel, else $XDG_CONFIG_HOME/tarvel, else $HOME/.config/tarvel; made (0700) when missing.
// Empty when there is no such folder and it cannot be made.
std::string ConfigFolder();

// Writes data to path + ".tmp" (mode), syncs it and renames it over path. The caller holds the file's lock.
bool ReplaceFileDurably(const std::string& path, const std::string& data, unsigned mode);

// Whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data);

// An exclusive flock on path (made 0600 when missing) for the life of the object.
class FileLock {
public:
  explicit FileLock(const std::string& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  bool Held() const { return m_fd >= 0; }

private:
  int m_fd = -1;
};
