/*
 * Puts the proxy into the download's globals, directs statuses to the given window and probes the
 * connection, then downloads the URL to the output file or passes both to the script.
 */
#include "FetcherRun.h"

#include "ConnectionCheck.h"
#include "HttpDownload.h"

#ifdef OMBRIN_SCRIPTS
#include "ScriptEngineHost.h"
#endif

bool FetcherRunsScripts() {
#ifdef OMBRIN_SCRIPTS
  return true;
#else
  return false;
#endif
}

DWORD RunFetcherArguments(const FetcherArguments& arguments, HWND statusWindow) {
  if (arguments.useProxy) {
    g_bHttpUseProxy = 1;
    wcsncpy(g_szHttpProxy, arguments.proxy, 259);
    // wcsncpy writes no terminator when the proxy fills all 259 characters.
    g_szHttpProxy[259] = 0;
  }
  FetcherMode mode = arguments.Mode();
  if (mode == FetcherMode::Nothing) return 0;
  SetConnectionStatusWindow(statusWindow);
  // "Confirm Connect" counts as No: without a fast path the download simply fails.
  ProbeConnection(arguments.useProxy);
  // Mode has already ruled out fewer than two entries.
  const CString& url = arguments.rest[0];
  const CString& output = arguments.rest[1];
  if (mode == FetcherMode::Plain) {
    DWORD error = 0;
    CString text;
    if (HttpDownload(url, output, &error, &text, statusWindow, nullptr, nullptr) != 0) return error;
    return 0;
  }
#ifdef OMBRIN_SCRIPTS
  RunTemplateScript(url, output, arguments.rest[2]);
#endif
  return 0;
}
