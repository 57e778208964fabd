// One registry hive file, shared by every process: reads see the last complete write; changes are made under
// the hive's lock file (waited for at most about two seconds) on a fresh read and replace the file durably.
// A hive that exists but cannot be read fails reads and changes with the cause; a hive with lines that do not
// parse is kept beside it ("<name>.damaged") before the first change is written over it.
#pragma once

#include <functional>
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
  LONG Load(const std::string& path);  // with m_lock held; the error when the file exists but cannot be read
  bool KeepDamagedCopy(const std::string& path);

  const char* m_fileName;
  std::mutex m_lock;
  std::string m_cachedPath;
  std::string m_cachedText;
  std::unique_ptr<RegistryKey> m_cached;
  bool m_cachedDamaged = false;
};
