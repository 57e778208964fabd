// The other program of the process tests: does what its first argument says.
//   exit N | exitcall N | exitprocess N    ends with N: returned from main, by exit, by ExitProcess from a thread
//   crash                                  dies of SIGSEGV
//   sleep                                  runs until killed
//   args FILE                              writes its command line and arguments, one a line
//   probe FILE                             writes whether the parent's channel reached it ("env fd")
//   grandchild FILE                        runs "probe FILE" by posix_spawn and ends with its code
//   orphan FILE                            starts "sleep", writes its id and ends
//   hold NAME READY                        owns mutex NAME, sets event READY, runs until killed
//   wait-event NAME READY                  sets READY, waits for the auto-reset event NAME, ends with 7
//   set-event NAME                         sets the event NAME
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CodePage.h"
#include "Module.h"
#include "Process.h"

extern char** environ;

namespace {

std::u16string Wide(const char* text) { return tarvel::Utf8ToWide(text); }

void SetNamedEvent(const char* name) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, Wide(name).c_str());
  SetEvent(event);
  CloseHandle(event);
}

std::u16string Self() {
  WCHAR own[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
  return std::u16string(own, length);
}

HANDLE StartSelf(const std::u16string& arguments) {
  std::u16string line = arguments;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(Self().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// A real fault, not one the sanitizers catch first.
__attribute__((no_sanitize("undefined"))) void Crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argv[1];
  const char* arg = argc > 2 ? argv[2] : "";
  if (mode == "exit") return static_cast<int>(strtol(arg, nullptr, 0));
  if (mode == "exitcall") exit(static_cast<int>(strtol(arg, nullptr, 0)));
  if (mode == "exitprocess") {
    UINT code = static_cast<UINT>(strtoul(arg, nullptr, 0));
    std::thread([code] { ExitProcess(code); }).detach();
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
    return 3;
  }
  if (mode == "crash") Crash();
  if (mode == "sleep") {
    for (;;) pause();
  }
  if (mode == "args" || mode == "probe") {
    bool channelFd = fcntl(3, F_GETFD) >= 0;
    FILE* out = fopen(arg, "w");
    if (!out) return 5;
    if (mode == "args") {
      fprintf(out, "%s\n", tarvel::WideToUtf8(GetCommandLine()).c_str());
      std::vector<std::u16string> arguments = GetCommandLineArguments();
      for (size_t i = 1; i < arguments.size(); ++i) fprintf(out, "[%s]\n", tarvel::WideToUtf8(arguments[i]).c_str());
    } else {
      fprintf(out, "%d %d\n", getenv("TARVEL_PROCESS_CHANNEL") ? 1 : 0, channelFd ? 1 : 0);
    }
    fclose(out);
    return 0;
  }
  if (mode == "grandchild") {
    // Started the plain way, as a tool the program runs would be.
    char probe[] = "probe";
    char* childArgv[] = {argv[0], probe, argv[2], nullptr};
    pid_t pid = 0;
    if (argc < 3 || posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, childArgv, environ) != 0) return 6;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
  }
  if (mode == "orphan") {
    HANDLE child = StartSelf(u"sleep");
    if (!child) return 6;
    FILE* out = fopen(arg, "w");
    if (!out) return 5;
    fprintf(out, "%lu\n", static_cast<unsigned long>(GetProcessId(child)));
    fclose(out);
    return 0;
  }
  if (mode == "hold" && argc > 3) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, Wide(arg).c_str());
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 8;
    SetNamedEvent(argv[3]);
    for (;;) pause();
  }
  if (mode == "wait-event" && argc > 3) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, Wide(arg).c_str());
    SetNamedEvent(argv[3]);
    return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 ? 7 : 9;
  }
  if (mode == "set-event") {
    HANDLE event = OpenEvent(EVENT_MODIFY_STATE, FALSE, Wide(arg).c_str());
    if (!event) return 10;
    SetEvent(event);
    CloseHandle(event);
    return 0;
  }
  return 2;
}
