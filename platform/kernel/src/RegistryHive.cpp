#include "RegistryHive.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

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

LONG RegistryHive::Load(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    // A missing file is an empty hive; one that cannot be read fails: its settings are not known.
    if (errno != ENOENT) return ErrorOfReadErrno(errno);
    text.clear();
  }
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
    RegistryKey empty;
    return fn(empty);
  }
  LONG status = Load(folder + "/" + m_fileName);
  if (status != ERROR_SUCCESS) return status;
  return fn(*m_cached);
}

LONG RegistryHive::Modify(const std::function<LONG(RegistryKey& root, bool& changed)>& fn) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string folder = ConfigFolder();
  if (folder.empty()) return ERROR_WRITE_FAULT;
  std::string path = folder + "/" + m_fileName;
  FileLock fileLock(path + ".lock");
  if (!fileLock.Held()) {
    if (fileLock.Error() == ETIMEDOUT)
      std::fprintf(stderr, "Registry: %s.lock is held by another program; the change is not written.\n",
                   path.c_str());
    return fileLock.Error() == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_WRITE_FAULT;
  }
  LONG status = Load(path);
  if (status != ERROR_SUCCESS) return status;
  bool changed = false;
  LONG result = fn(*m_cached, changed);
  if (!changed) return result;
  if (m_cachedDamaged && !KeepDamagedCopy(path)) {
    m_cached.reset();  // the change is not on disk
    return ERROR_WRITE_FAULT;
  }
  std::string text = SerializeRegistry(*m_cached);
  if (!ReplaceFileDurably(path, text, 0600)) {
    m_cached.reset();  // the tree no longer matches the file
    return ERROR_WRITE_FAULT;
  }
  m_cachedText = std::move(text);
  m_cachedDamaged = false;
  return result;
}
