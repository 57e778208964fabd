/*
 * Carries one full-text job from start to end: the fetcher stores the article's page, the article
 * is marked, the page's images are brought in and the owner window is asked for a preview. The
 * page file on disk decides whether the job goes on; the fetcher's exit code is not consulted. The
 * article's type is written last, because it depends on whether a preview exists by then.
 */
#include "CDownloadJob.h"

#include <windows.h>
#include <WinUser.h>

#include "AppFolder.h"
#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "DownloadMessages.h"
#include "FetcherLaunch.h"
#include "HttpDownload.h"
#include "PageImages.h"
#include "PageText.h"
#include "RunLog.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"

// The manager's stop flag is asked first, so the callback is no longer called once a shutdown has
// begun.
bool CDownloadJob::IsCancelled() const {
  if (stopped && stopped->load()) return true;
  return abortCallback && abortCallback() != 0;
}

CString CDownloadJob::ArticleFilePath() const {
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString path;
  path.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d.bin", root, channelNumber, channelNumber);
  return path;
}

void CDownloadJob::Run() {
  if (IsCancelled()) return;
  DWORD errorNumber = 0;
  CString errorText;
  RunFetcher(articleUrl, pageFile, scriptFile, &errorNumber, &errorText, useProxy, stopEvent);
  WriteRunLog(u"Download fulltext file");
  // A page stored before a cancel still gets its marks; only the images wait for another time.
  if (!FileExists(pageFile)) return;

  CRSSBinFile articles;
  articles.Open(ArticleFilePath(), 0, 0);
  SetArticleReadFlag(articles, articleUrl, ReadFlagFullTextArrived);

  CString preview = pageFile;
  preview.Replace(u".htm", u".bmp");
  if (!IsCancelled() && ReadSettingDword(kSettingDownloadImage, 1, u"") != 0) {
    CString page;
    PageEncoding encoding;
    if (ReadPageFile(pageFile, page, encoding) && !page.IsEmpty()) {
      std::vector<PageImage> images = FindPageImages(page, articleUrl, pageFile);
      bool previewDone = FileExists(preview) != 0;
      size_t replaced = 0;
      for (const PageImage& image : images) {
        if (IsCancelled()) break;
        // Counted before the download, so a tag gets its local name even when its image fails or
        // lies beyond the limit. After a cancel, the tags not reached keep their addresses.
        ++replaced;
        if (!image.first) continue;
        if (image.number <= kMaxPageImageDownloads && !FileExists(image.localPath)) {
          DWORD imageError = 0;
          CString imageErrorText;
          HttpDownload(image.address, image.localPath, &imageError, &imageErrorText, nullptr, nullptr, nullptr);
        }
        if (!previewDone && FileExists(image.localPath)) {
          // SendMessage returns only after the window has answered, so both strings live as long
          // as it reads them. An answer of 0 leaves the preview to the next image.
          if (SendMessage(ownerWindow, WM_MAKE_THUMBNAIL, reinterpret_cast<WPARAM>(preview.GetString()),
                          reinterpret_cast<LPARAM>(image.localPath.GetString())) != 0)
            previewDone = true;
        }
      }
      if (replaced > 0) WritePageFile(pageFile, ReplacePageImages(page, images, replaced), encoding);
    }
  }
  SetArticleType(articles, articleUrl,
                 FileExists(preview) ? ArticleFlagFullText | ArticleFlagPreview : ArticleFlagFullText);
}
