// One registry hive file, shared by every process: reads see the last complete write; changes are made under
// the hive's lock file (waited for at most about two seconds) on a fresh read and replace the file durably.
// A hive that exists but cannot be read fails reads and changes with the cause; a hive with lines that do not
// parse is kept beside it ("<name>.damaged") before the first change is written over it. Reads keep the parsed
// tree while the folder's change notifications show no change of the file (by any program).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "RegistryTree.h"

class RegistryHive {
public:
  explicit RegistryHive(const char* fileName) : m_fileName(fileName) {}

  // fn sees the current tree; the read's error when the file cannot be read.
  LONG Read(const std::function<LONG(const RegistryKey& root)>& fn);
  // fn may change the tree and sets changed; the file is then rewritten. ERROR_WRITE_FAULT when that fails,
  // ERROR_TIMEOUT when another program held the lock too long.
  LONG Modify(const std::function<LONG(RegistryKey& root, bool& changed)>& fn);

private:
  // With m_lock held; the error when the file exists but cannot be read. Reads the file unless the tree kept is
  // known to be current (never for a change, which reads under the lock file).
  LONG Load(const std::string& folder, bool forChange);
  bool KeepDamagedCopy(const std::string& path);
  // With m_lock held: true when the watch of the folder has been in place since the last read and saw no change
  // of the file; (re)starts the watch otherwise.
  bool Unchanged(const std::string& folder);
  void StopWatch();

  const char* m_fileName;
  std::mutex m_lock;
  std::string m_cachedPath;
  std::string m_cachedText;
  std::unique_ptr<RegistryKey> m_cached;
  bool m_cachedDamaged = false;
  bool m_cachedCurrent = false;  // the last read succeeded and the watch has been in place since before it
  int m_notify = -1;             // inotify descriptor of this process (a forked child makes its own)
  int m_watch = -1;
  int m_notifyPid = 0;
  std::string m_watchedFolder;
};
