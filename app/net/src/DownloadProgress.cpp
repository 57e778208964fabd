/*
 * Sends progress straight to a given window and waits for it to be handled; without one, posts it
 * to each top-level window owned by this process.
 */
#include "DownloadProgress.h"

#include <WinUser.h>

#include "HttpDownload.h"

namespace {

struct Progress {
  WPARAM bytes;
  LPARAM done;
};

BOOL CALLBACK PostToOwnWindow(HWND window, LPARAM parameter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) {
    auto* progress = reinterpret_cast<const Progress*>(parameter);
    PostMessage(window, WM_URL_DOWNLOAD_PROGRESS, progress->bytes, progress->done);
  }
  return TRUE;
}

}  // namespace

void ReportDownloadProgress(HWND window, WPARAM bytes, LPARAM done) {
  if (window) {
    SendMessage(window, WM_URL_DOWNLOAD_PROGRESS, bytes, done);
    return;
  }
  Progress progress{bytes, done};
  // EnumWindows returns only after its last callback, so the address of this local stays valid
  // throughout.
  EnumWindows(PostToOwnWindow, reinterpret_cast<LPARAM>(&progress));
}
