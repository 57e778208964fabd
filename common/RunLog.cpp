/*
 * Appends diagnostic lines to text files in the program folder while an atomic switch is on.
 * WriteRunLog converts the text, picks one of two files by its content and hands the finished line
 * over in a single write. WriteRunLogF formats into a fixed buffer and passes the result on. The
 * file is opened and closed for each line, so no handle is kept between calls, and a file that
 * cannot be opened drops the line silently.
 */
#include "RunLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include <windows.h>

#include "AppFolder.h"

namespace {

std::atomic<int> g_runLogEnabled{0};

std::string ToAnsi(const WCHAR* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminator, so 1 means an empty text and 0 a failed conversion; both give
  // an empty string.
  if (size <= 1) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  // Drops the terminator from the length: "abc" gives size 4 and a string of 3.
  out.resize(static_cast<size_t>(size) - 1);
  return out;
}

// The figures are printed as the platform's 32-bit "%d": larger values are capped.
int Figure(SIZE_T value) { return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value); }

}  // namespace

int SetRunLogEnabled(int on) {
  g_runLogEnabled = on;
  return on;
}

int IsRunLogEnabled() { return g_runLogEnabled.load(); }

void WriteRunLog(const WCHAR* text) {
  if (!g_runLogEnabled.load(std::memory_order_relaxed) || !text) return;
  std::string ansi = ToAnsi(text);
  SYSTEMTIME now;
  GetLocalTime(&now);
  MEMORYSTATUS memory = {};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);

  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  std::u16string runLogPath = std::u16string(folder) + u"\\Tarvel_RunLog.txt";
  std::u16string memLogPath = std::u16string(folder) + u"\\Tarvel_MemLog.txt";
  // The match is exact: a different case or a trailing blank makes it an ordinary run log line.
  bool memoryLine = ansi == "mem_display";

  FILE* file = _wfopen(memoryLine ? memLogPath.c_str() : runLogPath.c_str(), u"a");
  if (!file) return;
  char prefix[96];
  std::string line;
  if (memoryLine) {
    std::snprintf(prefix, sizeof(prefix), "AvailPhys: %d; AvailPageFile: %d; AvailVirtual: %d.\n",
                  Figure(memory.dwAvailPhys), Figure(memory.dwAvailPageFile), Figure(memory.dwAvailVirtual));
    line = prefix;
  } else {
    // The module handle is printed as the platform's 32-bit value.
    uint32_t module = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandle(nullptr)));
    // The cast makes the tick count print as negative from 2^31 ms on, about 24.8 days.
    std::snprintf(prefix, sizeof(prefix), "[%02d:%02d:%02d %08d(%08x)] ", now.wHour, now.wMinute, now.wSecond,
                  static_cast<int>(GetTickCount()), module);
    line = prefix + ansi + "\n";
  }
  // One write per line, so that lines of several threads and programs never interleave.
  std::fflush(file);
  ssize_t ignored = ::write(fileno(file), line.data(), line.size());
  (void)ignored;
  std::fclose(file);
}

int WriteRunLogF(const WCHAR* format, ...) {
  WCHAR buffer[1024];
  va_list args;
  va_start(args, format);
  int written = _vsnwprintf(buffer, 1024, format, args);
  va_end(args);
  // A text that fills the buffer may come back without a terminator, so it is cut to 1023 units.
  buffer[1023] = 0;
  if (written < 0) buffer[1023] = 0;
  WriteRunLog(buffer);
  return 1;
}
