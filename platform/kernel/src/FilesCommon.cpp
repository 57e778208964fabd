/*
 * Holds the conversions that the file calls share: errno to Win32 error codes, timespec to
 * FILETIME and back, stat results to attributes and find data, and name comparison with wildcards.
 * The functions keep no state of their own and can be called in any order. FillFindData builds on
 * AttributesOf and ToFileTime, so a search and an attribute query describe a file alike. The name
 * functions compare through tarvel::WideLower, one code unit at a time.
 */
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>

#include "FilesInternal.h"
#include "WideString.h"

namespace files {

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".".
std::string ParentOf(const std::string& linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return linuxPath.substr(0, slash);
}

DWORD ErrorOfErrno(int error, const std::string& linuxPath) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT: {
      if (linuxPath.empty()) return ERROR_FILE_NOT_FOUND;
      struct stat st;
      // ENOENT does not say which part is missing, so the parent is checked. For "/a/b/c" the
      // answer is a missing file if "/a/b" is a folder, else a missing path.
      std::string parent = ParentOf(linuxPath);
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EIO:
      // EIO does not tell reading from writing; ReadFile replaces this code with its own.
      return ERROR_WRITE_FAULT;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

namespace {
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;
}  // namespace

void ToFileTime(const struct timespec& time, FILETIME* out) {
  if (!out) return;
  int64_t ticks = static_cast<int64_t>(time.tv_sec) * 10000000LL + time.tv_nsec / 100 + kEpochDifference;
  // Times before 1601 have no FILETIME form and become zero.
  if (ticks < 0) ticks = 0;
  out->dwLowDateTime = static_cast<DWORD>(ticks);
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

struct timespec FromFileTime(const FILETIME& time) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  ticks -= kEpochDifference;
  struct timespec out;
  out.tv_sec = static_cast<time_t>(ticks / 10000000LL);
  long rest = static_cast<long>(ticks % 10000000LL);
  // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 leaves
  // a rest of -1, which becomes 9999999 with tv_sec -1, that is 999999900 ns.
  if (rest < 0) {
    rest += 10000000L;
    out.tv_sec -= 1;
  }
  out.tv_nsec = rest * 100;
  return out;
}

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit decides, the same bit that SetFileAttributes gives back when it
  // clears read-only.
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

void FillFindData(const struct stat& st, std::u16string_view name, WIN32_FIND_DATA* data) {
  *data = WIN32_FIND_DATA{};
  data->dwFileAttributes = AttributesOf(st);
  ToFileTime(st.st_mtim, &data->ftCreationTime);
  ToFileTime(st.st_atim, &data->ftLastAccessTime);
  ToFileTime(st.st_mtim, &data->ftLastWriteTime);
  // A folder's size stays zero from the reset above.
  if (!S_ISDIR(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
  // Longer names are cut so that the terminating zero still fits.
  size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy_n(name.data(), length, data->cFileName);
  data->cFileName[length] = 0;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && tarvel::WideLower(a[i]) != tarvel::WideLower(b[i])) return false;
  return true;
}

bool NameLess(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = tarvel::WideLower(a[i]), y = tarvel::WideLower(b[i]);
    if (x != y) return x < y;
  }
  // When one name is a prefix of the other, the shorter comes first: "ab" before "ABC".
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case still need a fixed order, so "A" comes before "a".
  return a < b;
}

namespace {

// Iterative glob match with one backtrack point for the last "*".
bool Glob(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || tarvel::WideLower(pattern[p]) == tarvel::WideLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      // Lets the last star take one more unit and retries behind it. For "*ab" and "aab", 'b'
      // fails on the second 'a', so the star takes the first 'a' and "ab" then matches the rest.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Once the name is used up, only stars may be left in the pattern.
  return p == pattern.size();
}

}  // namespace

// The plain match is tried first. The second try concerns only names without a dot: "readme.*"
// then matches "README", compared as "readme".
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  if (Glob(pattern, name)) return true;
  // "x.*" also matches a name without an extension: "*.*" matches every name.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
    return name.find(u'.') == std::u16string_view::npos && Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

}  // namespace files
