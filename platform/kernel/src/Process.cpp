/*
 * Starts programs, follows them to their end and ends them, on top of fork, signals and pid
 * descriptors. CreateProcess puts the command line into a socket pair, forks, waits until exec has
 * succeeded or failed, and leaves the child to a detached reaper thread. OpenProcess gives a
 * running child its existing object and makes an object with a watcher thread for another process.
 * Both threads end in Finish, which records the code and wakes the waiters. The wait lock guards
 * the exit state, and a second lock guards the map of children.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "CodePage.h"
#include "CommandLine.h"
#include "Files.h"
#include "Module.h"
#include "ProcessChannel.h"
#include "ProcessObject.h"
#include "WaitCore.h"

extern char** environ;

namespace {

// Gives a descriptor that stays with this one process even when its id is used again, or -1 on
// failure.
int PidOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool EndsWithExe(const std::string& path) {
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

bool IsProgramFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OwnFolder() {
  WCHAR own[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
  std::u16string path(own, length);
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::string() : PhonePathToLinux(path.substr(0, slash).c_str());
}

// The executable a program path names: as spelled, else without ".exe"; a bare name in the caller's folder.
std::string ProgramFile(const std::u16string& program) {
  std::vector<std::string> candidates;
  // The caller's folder is tried before the root, where PhonePathToLinux puts a name without
  // separators.
  if (program.find_first_of(u"\\/") == std::u16string::npos) {
    std::string folder = OwnFolder();
    if (!folder.empty()) candidates.push_back(folder + "/" + tarvel::WideToUtf8(program.c_str()));
  }
  candidates.push_back(PhonePathToLinux(program.c_str()));
  for (const std::string& path : candidates) {
    if (IsProgramFile(path)) return path;
    if (EndsWithExe(path) && IsProgramFile(path.substr(0, path.size() - 4))) return path.substr(0, path.size() - 4);
  }
  return std::string();
}

// The children that are running, by id, so that OpenProcess of one gives its own object.
std::mutex g_childrenLock;
// The map holds no reference of its own. An entry stays valid because the reaper keeps its
// reference until it has erased the entry.
std::map<pid_t, ProcessObject*>& Children() {
  static auto* children = new std::map<pid_t, ProcessObject*>;  // never destroyed
  return *children;
}

void Finish(ProcessObject* process, DWORD code) {
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    // A code given by TerminateProcess wins; otherwise a killed child would report 137 from its
    // signal. The code is stored under the same lock as m_ended, so a reader that sees the end
    // also sees the final code.
    if (!process->m_terminated) process->m_exitCode = code;
    process->m_ended = true;
  }
  wait_core::NotifyAll();
}

// Waits for a child's end, reaps it and reads the code it wrote.
void ReapChild(ProcessObject* process) {
  int status = 0;
  while (waitpid(process->m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  uint32_t code = 0;
  DWORD result;
  // The channel carries all 32 bits, while the exit status keeps the low 8: a child that ends with
  // 300 is reported as 300 here, but its status alone would say 44. Without a message the status
  // decides, and death by signal 9 gives 128 + 9 = 137. By now the child has ended, so there is
  // nothing to wait for.
  if (recv(process->m_channel, &code, sizeof(code), MSG_DONTWAIT) == static_cast<ssize_t>(sizeof(code)))
    result = code;
  else if (WIFSIGNALED(status))
    result = 128 + static_cast<DWORD>(WTERMSIG(status));
  else
    result = static_cast<DWORD>(WEXITSTATUS(status));
  {
    std::lock_guard<std::mutex> guard(g_childrenLock);
    auto it = Children().find(process->m_pid);
    // After waitpid the id is free, and a new child may have taken both it and the map entry. The
    // comparison keeps that newer entry.
    if (it != Children().end() && it->second == process) Children().erase(it);
  }
  Finish(process, result);
  process->Release();  // the reaper's reference
}

// Waits for the end of a process that is not ours (its code stays unknown: 0, or TerminateProcess's).
void WatchProcess(ProcessObject* process) {
  // A pid descriptor becomes readable when its process ends. waitpid would not do here, since it
  // accepts only children of the caller.
  pollfd fd{process->m_pidfd, POLLIN, 0};
  while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
  }
  Finish(process, 0);
  process->Release();
}

// A process that ended and waits to be reaped by its parent.
bool HasEnded(const std::string& proc) {
  FILE* f = fopen((proc + "/stat").c_str(), "r");
  // Without a stat file the process is gone already.
  if (!f) return true;
  char line[512] = {};
  size_t got = fread(line, 1, sizeof(line) - 1, f);
  fclose(f);
  // In "12 (my (x) app) S 1" the last parenthesis is the one that closes the name, and the state
  // letter stands two characters after it. Z is a zombie and X a dead process.
  const char* close = strrchr(line, ')');  // the name may hold blanks and parentheses
  return got == 0 || !close || close[1] != ' ' || close[2] == 'Z' || close[2] == 'X';
}

std::u16string ReadProcText(const char* file) {
  FILE* f = fopen(file, "rb");
  if (!f) return {};
  std::string data;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) data.append(buffer, got);
  fclose(f);
  return tarvel::Utf8ToWide(data);
}

}  // namespace

ProcessObject::~ProcessObject() {
  if (m_pidfd >= 0) close(m_pidfd);
  if (m_channel >= 0) close(m_channel);
}

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCWSTR, LPSTARTUPINFO, LPPROCESS_INFORMATION information) {
  std::u16string program = applicationName ? std::u16string(applicationName) : std::u16string();
  std::u16string text = commandLine ? std::u16string(commandLine) : std::u16string();
  if (program.empty()) {
    std::vector<std::u16string> parts = SplitCommandLine(text);
    if (parts.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    program = parts[0];
    // The program name is cut off, so the text sent to the child holds its arguments alone. When
    // applicationName is given, the whole command line counts as arguments and nothing is cut.
    text = text.substr(SkipFirstArgument(text));
  }
  std::string file = ProgramFile(program);
  if (file.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  // Everything the child needs is made before the fork: after it only calls safe in a threaded program remain.
  std::vector<std::string> arguments{file};
  for (const std::u16string& argument : SplitCommandLine(text)) arguments.push_back(tarvel::WideToUtf8(argument.c_str()));
  std::vector<char*> argv;
  // argv points into these strings, so arguments must not grow or change from here until the exec.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int channel[2];
  // Both ends close on exec, so a program started by another thread at the same moment does not
  // inherit them.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const int childFd = 3;  // where the channel lands in the child
  std::string variable = std::string(TARVEL_PROCESS_CHANNEL "=") + std::to_string(childFd);
  std::vector<char*> envp;
  // An inherited channel variable is left out, so the child sees only the one added below. The
  // sizeof counts the terminating zero, which makes the compared length cover the name and its
  // "=".
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, TARVEL_PROCESS_CHANNEL "=", sizeof(TARVEL_PROCESS_CHANNEL)) != 0) envp.push_back(*e);
  envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::string utf8 = tarvel::WideToUtf8(text.c_str());
  uint32_t length = static_cast<uint32_t>(utf8.size());
  // The length is in the machine's own byte order and counts UTF-8 bytes: the text "a b" goes out
  // as 4 + 3 = 7 bytes.
  std::string message(reinterpret_cast<const char*>(&length), sizeof(length));
  message += utf8;
  // Sent before the fork because the child reads without waiting as it starts; text that came
  // later would be missed.
  if (send(channel[0], message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) {
    close(channel[0]);
    close(channel[1]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }

  int failure[2];  // carries errno when exec fails
  if (pipe2(failure, O_CLOEXEC) != 0) {
    close(channel[0]);
    close(channel[1]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t pid = fork();
  if (pid == 0) {
    // The child gets a session of its own, away from the caller's terminal and its signals.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives both fork and exec, so signals blocked in the calling thread would
    // stay blocked in the new program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Both descriptors move to 10 or above, so that the dup2 calls onto 0 to 3 cannot overwrite
    // them. The move also matters if the channel already is 3: dup2 onto itself would leave
    // close-on-exec set, and the program would lose the channel.
    int moved = fcntl(channel[1], F_DUPFD_CLOEXEC, 10);
    int failFd = fcntl(failure[1], F_DUPFD_CLOEXEC, 10);
    if (devNull >= 0) {
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    dup2(moved, childFd);  // without FD_CLOEXEC: the one descriptor the program gets
    execve(argv[0], argv.data(), envp.data());
    int error = errno;
    (void)!write(failFd, &error, sizeof(error));
    // _exit runs no exit handlers and flushes no buffers, which here are copies of the parent's.
    _exit(127);
  }
  if (devNull >= 0) close(devNull);
  close(channel[1]);
  // The parent's write end has to go, or the read below would never see the end of the pipe after
  // a successful exec.
  close(failure[1]);
  if (pid < 0) {
    close(channel[0]);
    close(failure[0]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  int error = 0;
  ssize_t got;
  // Blocks until the exec is decided. Success closes the child's write ends and gives 0 bytes;
  // failure gives the errno.
  while ((got = read(failure[0], &error, sizeof(error))) < 0 && errno == EINTR) {
  }
  close(failure[0]);
  auto* process = new ProcessObject;
  process->m_pid = pid;
  process->m_child = true;
  process->m_channel = channel[0];
  process->m_pidfd = PidOpen(pid);
  {
    std::lock_guard<std::mutex> guard(g_childrenLock);
    // Entered before the reaper starts, since otherwise its erase could run first and leave a dead
    // entry behind.
    Children()[pid] = process;
  }
  process->AddRef();  // held by the reaper
  std::thread(ReapChild, process).detach();
  if (got > 0) {
    // The reaper collects the failed child.
    process->Release();
    // The object is already with the reaper at this point, so the failed child is collected like
    // any other, and the caller just gets no handle.
    SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (information) {
    // The reference from new passes to the process handle. The thread object takes another, so
    // either handle can be closed first.
    information->hProcess = KernelObject::ToHandle(process);
    information->hThread = KernelObject::ToHandle(new ProcessThreadObject(process));
    information->dwProcessId = static_cast<DWORD>(pid);
    // On Linux the first thread of a process has the process's id.
    information->dwThreadId = static_cast<DWORD>(pid);
  } else {
    process->Release();
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (handle == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto* process = KernelObjectCast<ProcessObject>(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  *exitCode = process->m_ended ? process->m_exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
  // ExitProcess does not return, so the cast below never sees the current-process handle.
  if (handle == GetCurrentProcess()) ExitProcess(exitCode);
  auto* process = KernelObjectCast<ProcessObject>(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    if (process->m_ended) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Set before the signal goes out: the reaper may call Finish as soon as the child dies, and
    // has to find the flag by then.
    process->m_terminated = true;
    process->m_exitCode = exitCode;
  }
  // Through the pid descriptor, so that a reused id is never hit.
  int result = process->m_pidfd >= 0 ? static_cast<int>(syscall(SYS_pidfd_send_signal, process->m_pidfd, SIGKILL,
                                                                nullptr, 0))
                                     : kill(process->m_pid, SIGKILL);
  // ESRCH means that the process has ended meanwhile, which counts as success. After any other
  // error the mark is taken back, so that the real exit code is recorded later.
  if (result != 0 && errno != ESRCH) {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    process->m_terminated = false;
    process->m_exitCode = STILL_ACTIVE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

void ExitProcess(UINT exitCode) {
  // The full code goes over the channel first, because _exit passes on only 8 bits: 259 would
  // arrive as 3. _exit also skips the C library's own cleanup, hence the explicit flush.
  process_channel::WriteExitCode(exitCode);
  fflush(nullptr);
  _exit(static_cast<int>(exitCode & 0xFF));
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  pid_t pid = static_cast<pid_t>(processId);
  // Zero and negative ids mean process groups to kill, and ids above the range of pid_t turn
  // negative in the cast.
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(g_childrenLock);
    auto it = Children().find(pid);
    // Sharing the child's own object lets this handle see the code that the child sends over the
    // channel; a watcher could not learn it.
    if (it != Children().end() && it->second->TryAddRef()) return KernelObject::ToHandle(it->second);
  }
  int pidfd = PidOpen(pid);
  if (pidfd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st {};
  std::string proc = "/proc/" + std::to_string(pid);
  if (stat(proc.c_str(), &st) != 0 || st.st_uid != getuid()) {
    close(pidfd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // A zombie still has its /proc folder and can still be opened by id, so its state has to be
  // looked at.
  if (HasEnded(proc)) {
    close(pidfd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* process = new ProcessObject;
  process->m_pid = pid;
  process->m_pidfd = pidfd;
  process->AddRef();  // held by the watcher
  std::thread(WatchProcess, process).detach();
  return KernelObject::ToHandle(process);
}

DWORD GetProcessId(HANDLE handle) {
  if (handle == GetCurrentProcess()) return GetCurrentProcessId();
  auto* process = KernelObjectCast<ProcessObject>(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(process->m_pid);
}

namespace {

// The arguments of this process without the program name. In cmdline a zero ends each argument, so
// "app", "a" and "b" are cut at three zeros and the first is dropped; empty arguments are kept.
std::vector<std::u16string> OwnArguments() {
  std::u16string all = ReadProcText("/proc/self/cmdline");
  std::vector<std::u16string> arguments;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == 0) {
      arguments.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace

LPWSTR GetCommandLine() {
  // Made once, at the first call, and never freed, so the returned pointer stays valid. Callers
  // share one writable buffer, and a change made by one is seen by the others.
  static std::u16string* line = [] {
    std::vector<std::u16string> arguments = OwnArguments();
    std::string parent;
    if (process_channel::ParentText(parent)) {
      std::u16string text = tarvel::Utf8ToWide(parent);
      // The parent's text keeps the original spacing and quotes, but is used only if it splits
      // into the arguments this process really has. Otherwise the line is joined anew from those
      // arguments.
      if (SplitCommandLine(text) == arguments) return new std::u16string(text);
    }
    return new std::u16string(JoinCommandLine(arguments));
  }();
  return line->data();
}

std::vector<std::u16string> GetCommandLineArguments() {
  WCHAR own[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
  // The program's path is put in front because GetCommandLine leaves the program name out.
  std::vector<std::u16string> arguments{std::u16string(own, length)};
  for (std::u16string& argument : SplitCommandLine(GetCommandLine())) arguments.push_back(std::move(argument));
  return arguments;
}
