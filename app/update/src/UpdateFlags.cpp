/*
 * Holds the abort flag and progress counters shared by the update code, as atomics so threads can
 * use them without a lock. AbortDownload only sets the flag; running work stops when it next polls
 * it.
 */
#include "UpdateFlags.h"

#include <WinUser.h>

#include "RunLog.h"

std::atomic<int> g_bDownloadAborted{0};
std::atomic<int> g_nQueuedChannels{0};
std::atomic<int> g_nDoneChannels{0};
std::atomic<int> g_nImagesTotal{0};
std::atomic<int> g_nImagesFetched{0};

int IsDownloadAborted() { return g_bDownloadAborted.load(); }

int AbortDownload() {
  WriteRunLog(u"Download thread will be terminated, waiting...");
  g_bDownloadAborted = 1;
  return 1;
}

void KeepDeviceAwake() {
  EnableHardwareKeyboard(FALSE);
  keybd_event(VK_F16, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  EnableHardwareKeyboard(TRUE);
}

// Gives the share of work still open; a channel or job weighs 3, a picture 1. With queued 2, done
// 1, jobsAtStart 1, pending 1 and 1 of 3 pictures fetched, 8 * 100 / 12 gives 66. Without work it
// returns false and leaves percent untouched.
bool DownloadProgressPercent(int pending, int jobsAtStart, int queued, int done, int imagesTotal, int imagesFetched,
                             int* percent) {
  int denominator = (queued + jobsAtStart) * 3 + imagesTotal;
  if (denominator == 0) return false;
  *percent = ((queued - done + pending) * 3 - imagesFetched + imagesTotal) * 100 / denominator;
  return true;
}

bool DownloadProgressPercent(int pending, int jobsAtStart, int* percent) {
  return DownloadProgressPercent(pending, jobsAtStart, g_nQueuedChannels.load(), g_nDoneChannels.load(),
                                 g_nImagesTotal.load(), g_nImagesFetched.load(), percent);
}
