/*
 * Starts programs for the shell's open and mail calls. ShellExecuteEx sends web links to a desktop
 * command and starts other names as programs, while ComposeMail turns its fields into arguments
 * for a mail command. Both reach the desktop through Command, which finds the file, and Run, which
 * starts it and settles who owns the process handle.
 */
#include "shellapi.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CodePage.h"
#include "CommandLine.h"
#include "Files.h"
#include "Process.h"
#include "WideString.h"

namespace {

// The command's file: the variable's value, else the name found on PATH.
std::string Command(const char* variable, const char* name) {
  // The variable's value is taken as it is, without a check that the file exists.
  if (const char* own = getenv(variable); own && own[0]) return own;
  const char* path = getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    // Empty entries are skipped. For "/usr/bin::/bin" the candidates lie in /usr/bin and then
    // /bin. If none is executable the result is empty, which Run reports as ERROR_FILE_NOT_FOUND.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

// On success the caller owns *process and must close it; with a null pointer the handle is closed
// here. On failure *process is not written.
BOOL Run(const std::string& file, const std::vector<std::u16string>& arguments, HANDLE* process) {
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::u16string program = LinuxPathToPhone(file);
  std::u16string line = JoinCommandLine(arguments);  // split again into exactly these arguments
  PROCESS_INFORMATION info{};
  if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return FALSE;
  CloseHandle(info.hThread);
  if (process)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return TRUE;
}

bool IsWebLink(const std::u16string& text) {
  return _wcsnicmp(text.c_str(), u"http://", 7) == 0 || _wcsnicmp(text.c_str(), u"https://", 8) == 0;
}

}  // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  if (!info || !info->lpFile || !info->lpFile[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string file(info->lpFile);
  HANDLE process = nullptr;
  BOOL started;
  if (IsWebLink(file)) {
    started = Run(Command("TARVEL_XDG_OPEN", "xdg-open"), {file}, &process);
  } else if (file.find(u':') != std::u16string::npos) {
    // Another scheme: nothing here opens it.
    SetLastError(ERROR_FILE_NOT_FOUND);
    started = FALSE;
  } else {
    std::u16string parameters = info->lpParameters ? info->lpParameters : u"";
    PROCESS_INFORMATION child{};
    started = CreateProcess(file.c_str(), parameters.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &child);
    if (started) {
      CloseHandle(child.hThread);
      process = child.hProcess;
    }
  }
  // Callers of the old ShellExecute take values above 32 as success, hence 42. A failure of any
  // kind gives SE_ERR_FNF.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(started ? 42 : SE_ERR_FNF));
  info->hProcess = nullptr;
  // The handle goes to the caller only when the mask asks for it. Closing it otherwise doesn't end
  // the process.
  if (started && (info->fMask & SEE_MASK_NOCLOSEPROCESS))
    info->hProcess = process;
  else if (process)
    CloseHandle(process);
  return started;
}

// Null and empty fields are left out, and the recipient comes last, after the options. With only
// the subject "Hi" the arguments are --utf8, --subject, Hi.
BOOL ComposeMail(LPCWSTR recipient, LPCWSTR subject, LPCWSTR body, HANDLE* process) {
  std::vector<std::u16string> arguments{u"--utf8"};
  if (subject && subject[0]) arguments.insert(arguments.end(), {u"--subject", subject});
  if (body && body[0]) arguments.insert(arguments.end(), {u"--body", body});
  if (recipient && recipient[0]) arguments.push_back(recipient);
  return Run(Command("TARVEL_XDG_EMAIL", "xdg-email"), arguments, process);
}
