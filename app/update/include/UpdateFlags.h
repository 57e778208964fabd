// The process-wide state of an update: the abort flag and the counters the progress is computed from.
#pragma once

#include <afx.h>

#include <atomic>

extern std::atomic<int> g_bDownloadAborted;
extern std::atomic<int> g_nQueuedChannels;
extern std::atomic<int> g_nDoneChannels;
extern std::atomic<int> g_nImagesTotal;
extern std::atomic<int> g_nImagesFetched;

int IsDownloadAborted();
// Logs and sets the abort flag; 1.
int AbortDownload();

// A silent key-up of VK_F16 with the hardware keyboard off: the device stays awake.
void KeepDeviceAwake();

// The part of the work left, in percent, from the counters and a progress message's two numbers; false (nothing to
// show) when the denominator is zero.
bool DownloadProgressPercent(int pending, int jobsAtStart, int queued, int done, int imagesTotal, int imagesFetched,
                             int* percent);
// The same from the counters as they are now.
bool DownloadProgressPercent(int pending, int jobsAtStart, int* percent);
