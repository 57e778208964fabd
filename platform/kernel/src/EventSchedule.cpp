/*
 * Keeps a list of named events with due times in a text file in the runtime folder, shared between
 * processes. Scheduling and cancelling read the list, change it and replace the whole file while
 * holding a lock file beside it. Nothing here runs a timer: an event fires when FireDueEvents is
 * called for its name at or after the due time, which removes the entry and returns true.
 */
#include "EventSchedule.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "Clock.h"
#include "CodePage.h"
#include "ConfigFolder.h"
#include "RuntimeFolder.h"

namespace {

// One line an entry: id, local time (100 ns units since 1601), event name as UTF-8 in hex.
struct Entry {
  DWORD id = 0;
  ULONGLONG due = 0;
  std::string name;
};

std::string StorePath(const std::string& runtime) {
  // An empty runtime folder gives an empty path, which the callers take as no store.
  return runtime.empty() ? runtime : runtime + "/notifications";
}

std::string StorePath() { return StorePath(GetUserRuntimeFolder()); }

// Hex keeps blanks and line breaks in a name from splitting the fields or lines of the store.
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

std::vector<Entry> Parse(const std::string& data) {
  std::vector<Entry> entries;
  std::istringstream lines(data);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Entry entry;
    std::string hex;
    // Lines with missing or unreadable fields are skipped, and so disappear at the next rewrite.
    // Id 0 is refused because ScheduleNamedEvent returns it for failure.
    if (!(fields >> entry.id >> entry.due >> hex) || entry.id == 0) continue;
    entry.name = Unhex(hex);
    entries.push_back(entry);
  }
  return entries;
}

std::string Format(const std::vector<Entry>& entries) {
  std::string data;
  for (const Entry& entry : entries)
    data += std::to_string(entry.id) + " " + std::to_string(entry.due) + " " + Hex(entry.name) + "\n";
  return data;
}

ULONGLONG Value(const SYSTEMTIME& time) {
  FILETIME ft{};
  // A time that cannot be converted gives 0, which ScheduleNamedEvent rejects.
  if (!SystemTimeToFileTime(&time, &ft)) return 0;
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

ULONGLONG LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return Value(now);
}

}  // namespace

DWORD ScheduleNamedEvent(const std::u16string& eventName, const SYSTEMTIME& localTime) {
  std::string path = StorePath();
  ULONGLONG due = Value(localTime);
  if (path.empty() || due == 0) return 0;
  FileLock lock(path + ".lock");
  if (!lock.Held()) return 0;
  std::string data;
  ReadWholeFile(path, data);
  std::vector<Entry> entries = Parse(data);
  // The new id is one above the highest stored: 2 and 5 give 6. Once 5 is removed, the next is 3,
  // so an id is unique only among pending entries.
  DWORD id = 1;
  for (const Entry& entry : entries)
    if (entry.id >= id) id = entry.id + 1;
  entries.push_back(Entry{id, due, tarvel::WideToUtf8(eventName)});
  return ReplaceFileDurably(path, Format(entries), 0600) ? id : 0;
}

bool CancelScheduledEvent(DWORD id) {
  std::string path = StorePath();
  if (path.empty() || id == 0) return false;
  FileLock lock(path + ".lock");
  std::string data;
  if (!lock.Held() || !ReadWholeFile(path, data)) return false;
  std::vector<Entry> entries = Parse(data);
  size_t before = entries.size();
  std::erase_if(entries, [&](const Entry& entry) { return entry.id == id; });
  if (entries.size() == before) return false;
  return ReplaceFileDurably(path, Format(entries), 0600);
}

bool FireDueEvents(const std::u16string& eventName, const std::string& runtimeFolder) {
  std::string path = StorePath(runtimeFolder);
  if (path.empty() || access(path.c_str(), F_OK) != 0) return false;
  std::string name = tarvel::WideToUtf8(eventName);
  ULONGLONG now = LocalNow();
  // Both times are local time in the same units, so they compare directly.
  auto due = [&](const Entry& entry) { return entry.name == name && entry.due <= now; };
  // A look without the lock first: most waits find nothing due.
  std::string data;
  // Reading without the lock is possible because writers rename a complete file into place; a
  // reader gets the old list or the new one.
  if (!ReadWholeFile(path, data)) return false;
  std::vector<Entry> entries = Parse(data);
  if (std::none_of(entries.begin(), entries.end(), due)) return false;
  FileLock lock(path + ".lock");
  if (!lock.Held() || !ReadWholeFile(path, data)) return false;
  // Another process may have taken the entries since the first look. Only the caller that removes
  // them under the lock reports the event, and several due entries of one name count as one
  // firing.
  entries = Parse(data);
  size_t before = entries.size();
  std::erase_if(entries, due);
  if (entries.size() == before) return false;
  // If the store cannot be replaced the result is false and the entries stay for a later call.
  return ReplaceFileDurably(path, Format(entries), 0600);
}
