/*
 * Replaces a file by writing the new content to a temporary beside it and renaming that over the
 * target, so the old content stays until the new is complete. The order is Create, any number of
 * Write calls, then Commit. A failed write or commit records the error and deletes the temporary,
 * as does destruction without a commit. Temporaries left by earlier runs are removed on the next
 * Create for the same path.
 */
#include "ReplacementFile.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::atomic<unsigned> g_sequence{0};

const int kHeldTargetWaitMs = 2000;

// A number that no other writer uses at the same moment: the process, a sequence and the time.
unsigned UniqueNumber() {
  unsigned value = static_cast<unsigned>(getpid()) * 2654435761u;
  value ^= g_sequence.fetch_add(1) * 40503u;
  value ^= static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  return value;
}

CString FolderOf(const CString& path) {
  int slash = path.ReverseFind(u'\\');
  return slash >= 0 ? path.Left(slash) : CString();
}

CString NameOf(const CString& path) {
  int slash = path.ReverseFind(u'\\');
  return slash >= 0 ? path.Mid(slash + 1) : path;
}

}  // namespace

ReplacementFile::ReplacementFile(const WCHAR* path)
    : m_path(path ? path : u""), m_file(INVALID_HANDLE_VALUE), m_error(ERROR_SUCCESS) {}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Fail() {
  // The code is read before Discard, whose calls may change it. ERROR_WRITE_FAULT covers a failure
  // that set no code, such as a write that succeeds with zero bytes.
  if (m_error == ERROR_SUCCESS) m_error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  Discard();
  return false;
}

void ReplacementFile::Discard() {
  if (m_file == INVALID_HANDLE_VALUE) return;
  // Close comes first: the file was opened without sharing, so it could not be deleted while held.
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  DeleteFile(m_temporary);
}

int ReplacementFile::RemoveStale(const WCHAR* path) {
  CString target(path ? path : u"");
  CString folder = FolderOf(target);
  CString name = NameOf(target);
  if (name.IsEmpty()) return 0;
  std::vector<CString> found;
  // For "a.txt" these find "a.txt.*.tmp", the form Create makes, and plain "a.txt.tmp".
  for (const WCHAR* pattern : {u".*.tmp", u".tmp"}) {
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(folder + u"\\" + name + pattern, &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(folder + u"\\" + data.cFileName);
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  int removed = 0;
  for (const CString& candidate : found) {
    // A writer holds its temporary from creation to rename: one that opens exclusively has none.
    HANDLE held = CreateFile(candidate, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) continue;
    CloseHandle(held);
    // Refused when a writer took it meanwhile.
    if (DeleteFile(candidate)) ++removed;
  }
  return removed;
}

bool ReplacementFile::Create() {
  Discard();
  m_error = ERROR_SUCCESS;
  if (m_path.IsEmpty()) {
    m_error = ERROR_INVALID_PARAMETER;
    return false;
  }
  RemoveStale(m_path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    CString temporary;
    temporary.Format(u"%s.%08x.tmp", m_path.GetString(), UniqueNumber());
    // The suffix adds 13 characters, so a path of 246 gives 259 and just fits with its terminator.
    if (temporary.GetLength() >= MAX_PATH) {
      m_error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    // CREATE_NEW refuses an existing name, so another writer's temporary is never overwritten.
    // Share mode 0 is what lets RemoveStale tell a held temporary from an abandoned one.
    HANDLE file = CreateFile(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      m_temporary = temporary;
      m_file = file;
      return true;
    }
    DWORD error = GetLastError();
    // Another name is tried only when this one was taken.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_SHARING_VIOLATION) {
      m_error = error;
      return false;
    }
  }
  m_error = ERROR_FILE_EXISTS;
  return false;
}

bool ReplacementFile::Write(const void* data, size_t size) {
  // After a failed write the handle is gone, so later writes and Commit also return false.
  if (m_file == INVALID_HANDLE_VALUE) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // Pieces of at most 1 MiB keep the count within a DWORD: 2.5 MiB goes as 1, 1 and 0.5. A short
    // write resumes at done.
    DWORD want = static_cast<DWORD>(size - done > (1u << 20) ? (1u << 20) : size - done);
    DWORD written = 0;
    if (!WriteFile(m_file, bytes + done, want, &written, nullptr) || written == 0) return Fail();
    done += written;
  }
  return true;
}

bool ReplacementFile::Commit() {
  if (m_file == INVALID_HANDLE_VALUE) return false;
  // The content is flushed before the rename, so the target name is not given to data still in
  // buffers.
  if (!FlushFileBuffers(m_file)) return Fail();
  // Another writer holds the file from its own rename until it closes it: that takes a moment (real time).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldTargetWaitMs);
  while (!MoveFileEx(m_temporary, m_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Only a sharing violation is worth waiting for, up to two seconds; any other error fails at
    // once.
    if (GetLastError() != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) return Fail();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CloseHandle(m_file);
  // With no handle left, the destructor's Discard does nothing and the renamed file stays.
  m_file = INVALID_HANDLE_VALUE;
  return true;
}
