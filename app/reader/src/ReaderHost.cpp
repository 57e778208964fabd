/*
 * Holds the host's hooks; without them there is no download manager and a local font size serves.
 */
#include "ReaderHost.h"

namespace {
ReaderHost g_host;
int g_ownFontSize = 2;
}  // namespace

void SetReaderHost(const ReaderHost& host) { g_host = host; }

CDownloadManager* ReaderDownloadManager() { return g_host.downloadManager ? g_host.downloadManager() : nullptr; }

int& ReaderFontSize() { return g_host.fontSize ? *g_host.fontSize : g_ownFontSize; }
