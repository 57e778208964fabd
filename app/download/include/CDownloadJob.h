// One full-text job: the article's page through the fetcher, its images next to it, a preview, and the article's
// marks in the channel's article file.
#pragma once

#include <afx.h>

#include <atomic>

typedef int (*AbortCallback)();

class CDownloadJob {
public:
  HWND ownerWindow = nullptr;  // answers WM_MAKE_THUMBNAIL
  CString articleUrl;
  CString pageFile;
  CString scriptFile;  // may be empty
  int channelNumber = 0;
  int useProxy = 0;
  AbortCallback abortCallback = nullptr;  // none: never cancelled
  // Set by the manager when it stops: the job counts as cancelled, and the fetcher's wait ends.
  const std::atomic<bool>* stopped = nullptr;
  HANDLE stopEvent = nullptr;

  bool IsCancelled() const;
  void Run();
  // The article file of the channel.
  CString ArticleFilePath() const;
};
