// The process-wide cancel flag of an update, polled by the update loop, the channel download, the feed parser and
// the full-text jobs.
#pragma once

#include <atomic>

extern std::atomic<int> g_bDownloadAborted;
int IsDownloadAborted();
void AbortDownload();
