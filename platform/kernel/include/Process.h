// Programs as processes. CreateProcess takes the program apart from its arguments: the program is a phone path
// ("\...\Ombrin.exe" names the built executable "Ombrin"; a bare name is looked for in the caller's folder), the
// command line holds only the arguments and is split by the platform's rules (CommandLine.h). Without a program
// the command line's first argument names it. The child runs in its own session with its stdio on /dev/null, so
// it outlives its parent.
//
// Exit codes are 32 bits: the child's code travels through a channel of the process handle, whatever way the
// child ends (return from main, exit, ExitProcess). A child killed by a signal ends with 128 + the signal; one
// ended by TerminateProcess with the code given there. GetCommandLine is the parent's text as given.
#pragma once

#include <string>
#include <vector>

#include "Threads.h"

struct STARTUPINFO {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFO* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS 0x1F0FFF

// The handle is waitable (signalled when the child has ended); hThread ends with it.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE (259) while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process at once; its exit code becomes exitCode. The own process (GetCurrentProcess) ends too.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Ends the program at once from any thread, with that exit code (output is flushed; no destructors run).
[[noreturn]] void ExitProcess(UINT exitCode);
// A running process of this user by its id; ERROR_INVALID_PARAMETER when there is none, ERROR_ACCESS_DENIED for
// another user's.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
DWORD GetProcessId(HANDLE process);
// The arguments the program was started with (not its own name).
LPWSTR GetCommandLine();
// For console-style entries: the program's own phone path, then the arguments of GetCommandLine split by the
// platform's rules.
std::vector<std::u16string> GetCommandLineArguments();

#define CreateProcessW CreateProcess
#define GetCommandLineW GetCommandLine
typedef STARTUPINFO STARTUPINFOW;
