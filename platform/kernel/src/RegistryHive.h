// One registry hive file, shared by every process: reads see the last complete write; changes are made under
// the hive's lock file on a fresh read and replace the file durably.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "RegistryTree.h"

class RegistryHive {
public:
  explicit RegistryHive(const char* fileName) : m_fileName(fileName) {}

  // fn sees the current tree.
  LONG Read(const std::function<LONG(const RegistryKey& root)>& fn);
  // fn may change the tree and sets changed; the file is then rewritten. ERROR_WRITE_FAULT when that fails.
  LONG Modify(const std::function<LONG(RegistryKey& root, bool& changed)>& fn);

private:
  bool Load(const std::string& path);  // with m_lock held; false when the file exists but cannot be read

  const char* m_fileName;
  std::mutex m_lock;
  std::string m_cachedPath;
  std::string m_cachedText;
  std::unique_ptr<RegistryKey> m_cached;
};
