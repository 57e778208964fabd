/*
 * Looks up message texts by number, in tables that modules register at run time and in a built-in
 * table of system errors. RegisterMessageModule returns a handle that FormatMessage accepts as its
 * source, and FindMessageModule gets the same handle back by name. The list of modules is shared
 * between threads and is used under one lock.
 */
#include "MessageTable.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Memory.h"
#include "WideString.h"

namespace {

// The address of token serves as the module handle, so an object must never be moved or freed once
// registered. That is why the list holds pointers: a growing vector would relocate the objects
// themselves.
struct MessageModule {
  std::u16string name;
  const MessageTableEntry* entries;
  size_t count;
  // A handle of its own: an address no library is loaded at.
  char token;
};

std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}

// Kept for the life of the process: handles stay valid until the end.
std::vector<MessageModule*>& Modules() {
  static auto* modules = new std::vector<MessageModule*>;
  return *modules;
}

const MessageTableEntry kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_CANCELLED, u"The operation was canceled by the user.\r\n"},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.\r\n"},
};

// Searches in table order, so the first of two entries with the same id wins. The result points
// into the table and is not a copy.
const WCHAR* Find(const MessageTableEntry* entries, size_t count, DWORD id) {
  for (size_t i = 0; i < count; ++i)
    if (entries[i].id == id) return entries[i].text;
  return nullptr;
}

}  // namespace

// Registering a name again, in whatever case, returns the existing handle and leaves the first
// table in place. The entries are not copied, so the array must live as long as the process.
HMODULE RegisterMessageModule(LPCWSTR moduleName, const MessageTableEntry* entries, size_t count) {
  if (HMODULE known = FindMessageModule(moduleName)) return known;
  // Locked only after the lookup, because FindMessageModule takes the same mutex and a std::mutex
  // can't be locked twice by one thread.
  std::lock_guard<std::mutex> guard(ModulesLock());
  auto* module = new MessageModule{moduleName, entries, count, 0};
  Modules().push_back(module);
  return reinterpret_cast<HMODULE>(&module->token);
}

HMODULE FindMessageModule(LPCWSTR moduleName) {
  if (!moduleName) return nullptr;
  std::lock_guard<std::mutex> guard(ModulesLock());
  for (MessageModule* module : Modules())
    if (_wcsicmp(module->name.c_str(), moduleName) == 0) return reinterpret_cast<HMODULE>(&module->token);
  return nullptr;
}

// The text comes from the caller's string, or else from a module and then the system table, as the
// flags allow. It is copied unchanged: arguments is not read, so insert sequences such as %1 stay
// in the output. The result is the length without the terminator, or 0 on failure.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                    va_list* arguments) {
  const WCHAR* text = nullptr;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    text = static_cast<const WCHAR*>(source);
  } else {
    if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
      std::lock_guard<std::mutex> guard(ModulesLock());
      // The source is only compared with the known token addresses and never read through, so an
      // unknown handle simply finds no text.
      for (MessageModule* module : Modules())
        if (reinterpret_cast<LPCVOID>(&module->token) == source) text = Find(module->entries, module->count, messageId);
    }
    if (!text && (flags & FORMAT_MESSAGE_FROM_SYSTEM))
      text = Find(kSystemMessages, sizeof kSystemMessages / sizeof kSystemMessages[0], messageId);
  }
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  size_t length = wcslen(text);
  // In this mode buffer is really the address of a pointer, which receives the new block. The
  // caller owns the block and releases it with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Here size is a minimum: a text of 20 characters with size 0 gets 21, and with size 100 it
    // gets 100.
    size_t chars = std::max<size_t>(length + 1, size);
    // LPTR asks for zeroed memory, which supplies the terminator, as the copy below leaves it out.
    auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text, length * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(buffer) = block;
    return static_cast<DWORD>(length);
  }
  // Here size is the capacity and must have room for the terminator; a text that doesn't fit is
  // refused, not cut short.
  if (!buffer || size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, length * sizeof(WCHAR));
  buffer[length] = 0;
  return static_cast<DWORD>(length);
}
