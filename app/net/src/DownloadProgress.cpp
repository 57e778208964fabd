#include "DownloadProgress.h"

#include <atomic>

namespace {
std::atomic<DownloadProgressObserver> g_observer{nullptr};
}

void SetDownloadProgressObserver(DownloadProgressObserver observer) { g_observer = observer; }

void ReportDownloadProgress(HWND window, WPARAM bytes, LPARAM done) {
  if (DownloadProgressObserver observer = g_observer.load()) observer(window, bytes, done);
}
