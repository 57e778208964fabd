#include "RegistryHive.h"

#include <cerrno>

#include "ConfigFolder.h"
#include "Registry.h"

bool RegistryHive::Load(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    // A missing file is an empty hive; one that cannot be read must not be replaced by one.
    if (errno != ENOENT) return false;
    text.clear();
  }
  if (m_cached && path == m_cachedPath && text == m_cachedText) return true;
  m_cached = ParseRegistry(text);
  m_cachedPath = path;
  m_cachedText = std::move(text);
  return true;
}

LONG RegistryHive::Read(const std::function<LONG(const RegistryKey& root)>& fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string folder = ConfigFolder();
  if (folder.empty()) {
    RegistryKey empty;
    return fn(empty);
  }
  if (!Load(folder + "/" + m_fileName)) {
    RegistryKey empty;
    return fn(empty);
  }
  return fn(*m_cached);
}

LONG RegistryHive::Modify(const std::function<LONG(RegistryKey& root, bool& changed)>& fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string folder = ConfigFolder();
  if (folder.empty()) return ERROR_WRITE_FAULT;
  std::string path = folder + "/" + m_fileName;
  FileLock fileLock(path + ".lock");
  if (!fileLock.Held()) return ERROR_WRITE_FAULT;
  if (!Load(path)) return ERROR_ACCESS_DENIED;
  bool changed = false;
  LONG result = fn(*m_cached, changed);
  if (!changed) return result;
  std::string text = SerializeRegistry(*m_cached);
  if (!ReplaceFileDurably(path, text, 0600)) {
    m_cached.reset();  // the tree no longer matches the file
    return ERROR_WRITE_FAULT;
  }
  m_cachedText = std::move(text);
  return result;
}
