// Measures calls between two programs: SendMessage round trips, broadcast latency, and starting and waiting for a
// program by CreateProcess against posix_spawn and waitpid. Runs a copy of itself as the other program.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Module.h"
#include "Process.h"
#include "ProgramLink.h"
#include "Screen.h"
#include "WinUser.h"

// Plays three parts from one executable, chosen by argv[1]: no word runs the measurements, "echo"
// runs a window that answers them, and "exit" returns at once, leaving only the cost of starting
// and ending. The two sides share no handles and meet through names: the message "Bench.Ping", the
// events "bench-pong" and "bench-ready", and the window class "BenchEcho". The runtime folder must
// be set before the link and the child start. The exit code is 1 when the child did not start or
// an answer was wrong.
extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Set before the window exists, as Echo compares every message with it.
UINT g_ping;
HANDLE g_pong;

LRESULT CALLBACK Echo(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Never 0 for the values sent here, so the 0 that SendMessage gives for a dead window counts as
  // a wrong answer.
  if (m == WM_USER) return static_cast<LRESULT>(w + 1);
  if (m == g_ping) {
    SetEvent(g_pong);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

int RunEcho() {
  Screen::Get().Configure(240, 320, 96);
  g_ping = RegisterWindowMessage(u"Bench.Ping");
  // Auto-reset: each wait uses up one signal, so a pong cannot satisfy two pings.
  g_pong = CreateEvent(nullptr, FALSE, FALSE, u"bench-pong");
  WNDCLASS wc{};
  wc.lpfnWndProc = Echo;
  wc.lpszClassName = u"BenchEcho";
  RegisterClass(&wc);
  CreateWindowEx(0, u"BenchEcho", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Signalled last, when the window can already be found. Manual reset keeps it set even if nobody
  // waits yet.
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"bench-ready");
  SetEvent(ready);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  return 0;
}

std::u16string Self() {
  WCHAR own[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
  return std::u16string(own, length);
}

// Returns the process handle, which the caller closes, or null on failure. The arguments are
// copied because CreateProcess takes a writable command line.
HANDLE Start(const std::u16string& arguments) {
  std::u16string line = arguments;
  PROCESS_INFORMATION info{};
  if (!CreateProcess(Self().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "echo") == 0) return RunEcho();
  if (argc > 1 && std::strcmp(argv[1], "exit") == 0) return 0;

  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/tarvel-bench-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("TARVEL_RUNTIME_DIR", folder.c_str(), 1);
  user::StartProgramLink();
  g_ping = RegisterWindowMessage(u"Bench.Ping");
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"bench-ready");
  HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, u"bench-pong");
  HANDLE echo = Start(u"echo");
  if (!echo || WaitForSingleObject(ready, 30000) != WAIT_OBJECT_0) {
    std::printf("the other program did not start\n");
    return 1;
  }
  HWND target = FindWindow(u"BenchEcho", nullptr);

  const int sends = 20000;
  bool ok = true;
  auto start = std::chrono::steady_clock::now();
  // Sends 0 to 19999 and expects 1 to 20000 back.
  for (int i = 0; i < sends; ++i)
    if (SendMessage(target, WM_USER, static_cast<WPARAM>(i), 0) != i + 1) ok = false;
  double seconds = Seconds(start);
  std::printf("cross-program SendMessage: %d round trips in %.3f s = %.0f per second%s\n", sends, seconds,
              sends / seconds, ok ? "" : " (WRONG ANSWERS)");

  const int pings = 500;
  start = std::chrono::steady_clock::now();
  // One ping is in flight at a time, so the time covers the post, its handling and the wake-up:
  // 0.05 s in total would print 100 us.
  for (int i = 0; i < pings; ++i) {
    PostMessage(HWND_BROADCAST, g_ping, 0, 0);
    WaitForSingleObject(pong, INFINITE);
  }
  std::printf("broadcast post to the other program's window: %.1f us each\n", Seconds(start) / pings * 1e6);

  // Makes the child's GetMessage return FALSE. Waiting for its end keeps it out of the next
  // timings.
  PostMessage(target, WM_QUIT, 0, 0);
  WaitForSingleObject(echo, INFINITE);
  CloseHandle(echo);

  const int runs = 200;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    HANDLE child = Start(u"exit");
    WaitForSingleObject(child, INFINITE);
    CloseHandle(child);
  }
  double ours = Seconds(start) / runs;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    char exitArg[] = "exit";
    char* childArgv[] = {argv[0], exitArg, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, childArgv, environ) == 0) waitpid(pid, nullptr, 0);
  }
  double plain = Seconds(start) / runs;
  std::printf("start and wait for a program: CreateProcess %.0f us, posix_spawn and waitpid %.0f us\n", ours * 1e6,
              plain * 1e6);
  // With an error code remove_all reports failure without throwing, so cleaning up cannot change
  // the result.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
