/*
 * Keeps one atomic flag through which threads learn that downloads should stop.
 */
#include "DownloadAbort.h"

std::atomic<int> g_bDownloadAborted{0};

int IsDownloadAborted() { return g_bDownloadAborted.load() ? 1 : 0; }

void AbortDownload() { g_bDownloadAborted = 1; }
