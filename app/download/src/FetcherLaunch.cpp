/*
 * Runs an external program for one article and turns its end into an exit code and an error text.
 * RunFetcher reads the proxy setting, has the command line built and checked, starts the process
 * and then waits for its end, the stop event or the time limit, whichever comes first. A refused
 * address or proxy is reported like a failed start, and no process is created. The program's path
 * is shared by the whole process and has its own lock.
 */
#include "FetcherLaunch.h"

#include <windows.h>
#include <WinUser.h>

#include "AppFolder.h"
#include "FeedUrl.h"
#include "HttpDownload.h"
#include "RunLog.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"

#include <mutex>

namespace {

std::mutex g_programLock;
CString g_program;

CString FetcherProgram() {
  {
    std::lock_guard<std::mutex> lock(g_programLock);
    // An empty path stands for the default, so setting an empty one brings the default back.
    if (!g_program.IsEmpty()) return g_program;
  }
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  return CString(folder) + u"\\Ombrin.exe";
}

CString EncodeControls(const CString& url) {
  CString out;
  for (int i = 0; i < url.GetLength(); ++i) {
    WCHAR c = url.GetAt(i);
    // A line feed becomes %0A, for example. Blanks and quotes pass unchanged, as QuoteArgument
    // deals with them.
    if (c < 0x20 || c == 0x7F)
      out.AppendFormat(u"%%%02X", static_cast<unsigned>(c));
    else
      out += c;
  }
  return out;
}

}  // namespace

void SetFetcherProgram(const CString& path) {
  std::lock_guard<std::mutex> lock(g_programLock);
  g_program = path;
}

CString QuoteArgument(const CString& argument) {
  CString out(u'"');
  int backslashes = 0;
  for (int i = 0; i < argument.GetLength(); ++i) {
    WCHAR c = argument.GetAt(i);
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character decides their meaning. Two before a quote
    // become 2 * 2 + 1 = 5: four stand for the two, the fifth escapes the quote. Before any other
    // character they are written as they were.
    if (c == u'"') backslashes = backslashes * 2 + 1;
    out += CString(u'\\', backslashes);
    backslashes = 0;
    out += c;
  }
  // For an argument ending in one backslash two are written; a single one would make the closing
  // quote part of the argument.
  out += CString(u'\\', backslashes * 2);
  out += u'"';
  return out;
}

bool BuildFetcherCommandLine(const CString& url, const CString& pageFile, const CString& scriptFile, int useProxy,
                             CString proxy, CString& line) {
  line.Empty();
  CString scheme = UrlScheme(url);
  if (scheme != u"http" && scheme != u"https") return false;
  CString out;
  if (useProxy) {
    proxy.Trim(u" \t");
    if (proxy.FindOneOf(u" \t\"") >= 0) return false;
    if (!proxy.IsEmpty()) out = u"-p " + QuoteArgument(proxy) + u" ";
  }
  out += QuoteArgument(EncodeControls(url));
  out += u" " + QuoteArgument(pageFile);
  if (!scriptFile.IsEmpty()) out += u" " + QuoteArgument(scriptFile);
  // Assigned only when every check has passed, so a refused call leaves the line empty.
  line = out;
  return true;
}

int RunFetcher(const CString& url, const CString& pageFile, const CString& scriptFile, DWORD* errorNumber,
               CString* errorText, int useProxy, HANDLE stop) {
  if (errorText) errorText->Empty();
  CString proxy = useProxy ? ReadSettingString(kSettingNetAgencyIP, u"") : CString();
  CString line;
  if (!BuildFetcherCommandLine(url, pageFile, scriptFile, useProxy, proxy, line)) {
    WriteRunLog(u"The article's address or the proxy cannot be handed to the fetcher.");
    if (errorNumber) *errorNumber = static_cast<DWORD>(HTTP_DOWNLOAD_FAILED);
    if (errorText) *errorText = u"Execute Internet downloading error.";
    return HTTP_DOWNLOAD_FAILED;
  }
  WriteRunLog(url);
  CString program = FetcherProgram();
  STARTUPINFO startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcess may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcess(program, line.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    if (errorNumber) *errorNumber = static_cast<DWORD>(HTTP_DOWNLOAD_FAILED);
    if (errorText) *errorText = u"Execute Internet downloading error.";
    return HTTP_DOWNLOAD_FAILED;
  }
  CloseHandle(process.hThread);
  HANDLE waits[2] = {process.hProcess, stop};
  // A null stop is left out by waiting on the first handle alone. The process comes first, so if
  // it has ended just as stop is signalled, it counts as ended and no broadcast goes out.
  DWORD waited = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, kFetcherWaitMs);
  if (waited != WAIT_OBJECT_0) {
    // Still running: told to end like every fetcher, then ended.
    PostMessage(HWND_BROADCAST, WM_URL_DOWNLOAD_END, 0, 0);
    if (WaitForSingleObject(process.hProcess, kFetcherEndGraceMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, static_cast<UINT>(-1));
      // TerminateProcess only starts the end; without this wait the exit code could still read as
      // that of a running process.
      WaitForSingleObject(process.hProcess, INFINITE);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  WriteRunLogF(u"Tarvel know that Ombrin exits with code = 0x%08x.", code);
  if (errorNumber) *errorNumber = code;
  CString text = InternetErrorText(code);
  if (errorText) *errorText = text;
  WriteRunLog(text);
  return static_cast<int>(code);
}
