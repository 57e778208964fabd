// The fetcher program: started by the main program for one article, it reports through the output file and its
// exit code only.
#include <windows.h>

#include <cstdio>

#include "CFetcherDeadline.h"
#include "CFetcherWindow.h"
#include "FetcherArguments.h"
#include "FetcherRun.h"
#include "RunLog.h"

int main() {
  std::vector<std::u16string> arguments = GetCommandLineArguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  CFetcherWindow window([](DWORD code) { ExitProcess(code); });
  if (!window.Start()) {
    fputs("Fatal Error: MFC initialization failed\n", stderr);
    ExitProcess(1);
  }
  SetRunLogEnabled(0);
  FetcherArguments parsed = ParseFetcherArguments(arguments);
  CFetcherDeadline deadline(kFetcherDeadlineMs, [](DWORD code) { ExitProcess(code); });
  ExitProcess(RunFetcherArguments(parsed, window.Handle()));
}
