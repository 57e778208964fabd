/*
 * Brings one channel up to date: the feed goes to a temporary file, is parsed and stored as
 * articles, and then pictures, full-text pages, logo and site icon follow. DoRssChannelDownload
 * drives all of it, and the other functions prepare settings, error articles and names for it.
 * Rows and the subscription store are reached through the engine's OnUi, while files and transfers
 * are handled outside it. The global abort flag is polled between steps, so a step added here
 * needs its own check. Later steps depend on the articles being stored first, because pictures and
 * pages are looked up in the BIN file.
 */
#include "ChannelDownload.h"

#include <windows.h>
#include <WinUser.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AppFolder.h"
#include "ArticleRecord.h"
#include "CDownloadManager.h"
#include "COPMLXML.h"
#include "CPellumAgency.h"
#include "CRSSBinFile.h"
#include "CRSSXML.h"
#include "CUpdateEngine.h"
#include "HttpDownload.h"
#include "PellumPassword.h"
#include "RunLog.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"
#include "TextUtilities.h"
#include "Translation.h"
#include "UpdateFlags.h"
#include "UpdateMessages.h"

namespace {

const DWORD kTransferCancelled = 12017;

// Adapts the global abort flag to the parser's callback signature; the context pointer is ignored
// because the flag is process-wide.
int AbortedForParser(void*) { return IsDownloadAborted(); }

int Setting(const WCHAR* name, int defaultValue) {
  return static_cast<int>(ReadSettingDword(name, static_cast<DWORD>(defaultValue), u""));
}

// Gives an empty string when the proxy switch is off, so an agency that had a proxy before gets it
// cleared.
CString ProxyText() { return Setting(kSettingUseNetAgency, 0) ? ReadSettingString(kSettingNetAgencyIP, u"") : CString(); }

// Runs before each use of an agency, since a failed try may have put a new object in place that
// has none of these settings yet.
void PrepareAgency(CPellumAgency& agency) {
  agency.EnableLog(Setting(kSettingPellumLog, 0));
  agency.SetProxy(ProxyText());
  KeepDeviceAwake();
}

// Uses a parser of its own, bound to the final feed path and not to the temporary file, so it also
// works when nothing was downloaded or parsed.
void WriteErrorArticle(const CString& feedFile, const CString& text) {
  CRSSXML parser(nullptr, AbortedForParser, nullptr, 1);
  parser.SetPath(feedFile, 0);
  parser.WriteErrorArticle(text);
}

// Empty parts are kept, so positions stay fixed: "a||b" gives "a", "" and "b", and an empty entry
// gives one empty part.
std::vector<CString> SplitBar(const CString& entry) {
  std::vector<CString> parts;
  int start = 0;
  for (;;) {
    int bar = entry.Find(u'|', start);
    if (bar < 0) {
      parts.push_back(entry.Mid(start));
      return parts;
    }
    parts.push_back(entry.Mid(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

CString SiteIconUrl(const CString& channelLink) {
  int scheme = channelLink.Find(u"//");
  if (scheme < 0) return CString();
  int slash = channelLink.Find(u'/', scheme + 2);
  CString root = slash < 0 ? channelLink + u"/" : channelLink.Left(slash + 1);
  return root + u"favicon.ico";
}

// Returns 1 when the articles were stored, and also when there is no engine or no row with this
// address. An abort, a failed transfer or an unusable feed gives 0.
int DoRssChannelDownload(CUpdateEngine* engine, CString feedUrl) {
  g_bHttpUseProxy = Setting(kSettingUseNetAgency, 0);
  CString proxy = ReadSettingString(kSettingNetAgencyIP, u"");
  if (!proxy.IsEmpty()) {
    // wcsncpy writes no terminator when the text fills the limit, so the last element is set by
    // hand. The address is copied even with the proxy switched off; the switch itself is kept in
    // g_bHttpUseProxy.
    wcsncpy(g_szHttpProxy, proxy, 259);
    g_szHttpProxy[259] = 0;
  }
  if (!engine) return 1;
  IUpdateHost* host = engine->Host();
  bool found = false;
  ChannelRowInfo row;
  HWND thumbnailWindow = nullptr;
  // The matching row is copied out, so the long download below holds no reference into the list.
  // The code after the call reads found and row at once and so relies on the lambda having
  // finished.
  engine->OnUi([&] {
    if (!host->HasChannelList()) return;
    for (const ChannelRowInfo& each : host->GetRows()) {
      if (each.feedUrl == feedUrl) {
        row = each;
        found = true;
        break;
      }
    }
    thumbnailWindow = host->GetThumbnailWindow();
  });
  if (!found) return 1;
  WriteRunLog(u"DoRssChannelDownload() started.");
  const int number = row.channelNumber;
  const bool reader = row.category == kGoogleReaderCategory;

  WCHAR rootBuffer[MAX_PATH];
  GetStorageRoot(rootBuffer);
  CString root = CString(rootBuffer) + u"\\ChannelData";
  CString name;
  // Channel 7 becomes "Ch007"; the number is padded to three digits but not cut, so 1234 becomes
  // "Ch1234".
  name.Format(u"Ch%03d", number);
  CString folder = root + u"\\" + name;
  CreateDirectory(folder, nullptr);
  CString feedFile = folder + u"\\" + name + u".xml";
  // The download goes to the "~" file, so the previous feed file stays in place until the new
  // articles are stored.
  CString tempFile = folder + u"\\" + name + u"~.xml";
  CString templateFile = root + u"\\" + name + u".tpl";
  const bool hasTemplate = FileExists(templateFile) != 0;
  WriteRunLog(u"Start URLDownloadToFile()");

  SYSTEMTIME time;
  GetLocalTime(&time);
  CString now;
  now.Format(u"%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
             time.wSecond);
  // The time is stored before the transfer starts, so it records the last attempt, including one
  // that fails.
  engine->OnUi([&] {
    if (COPMLXML* store = host->GetStore()) store->SetChannelAttribute(feedUrl, u"lastUpdateTime", now);
  });

  CWinApp* app = AfxGetApp();
  CString user = UrlEncode(app ? app->GetProfileString(kSectionPellum, kPellumUsername, u"") : CString());
  CString password = UrlEncode(ReadPellumPassword());
  engine->EnsureAgency();

  // Clears the row's state and supplies the return value 0, so an early exit can be written as one
  // statement.
  auto unmark = [&] {
    engine->OnUi([&] { host->SetRowState(feedUrl, 0); });
    return 0;
  };
  if (IsDownloadAborted()) return unmark();

  int resultCode = 0;
  DWORD errorNumber = 0;
  CString errorText;
  bool readerFailed = false;
  if (!reader) {
    resultCode = HttpDownload(feedUrl, tempFile, &errorNumber, &errorText, nullptr, nullptr, nullptr);
  } else {
    bool delivered = false;
    // Makes up to three tries. The shared_ptr keeps the agency alive during the call even if the
    // engine lets go of it. Each failure replaces the agency, the third one included, so the next
    // user starts with a new one.
    for (int tries = 0; tries < 3 && !IsDownloadAborted(); ++tries) {
      std::shared_ptr<CPellumAgency> agency = engine->GetAgency();
      if (!agency) break;
      PrepareAgency(*agency);
      DeleteFile(tempFile);  // never a file of an earlier run
      if (IsDownloadAborted()) break;
      CString id = feedUrl;
      if (agency->DownloadFeed(id, tempFile, Setting(kSettingPellumNumber, 15))) {
        delivered = true;
        break;
      }
      if (IsDownloadAborted()) break;
      engine->ReplaceAgency(user, password);
    }
    readerFailed = !delivered;
  }
  engine->OnUi([&] { host->SetRowLastUpdate(feedUrl, now); });
  // Has to come before the results are judged: an abort leaves delivered false and would otherwise
  // be stored as an error article.
  if (IsDownloadAborted()) return unmark();

  int result = 0;
  CString imageUrl, channelLink;
  // A total of -1 means the articles were not counted, and the count update near the end is then
  // skipped.
  int total = -1, read = 0;
  if (resultCode != 0) {
    // A cancelled transfer leaves the stored articles alone. Other failures become an article
    // whose text ends in the error number, such as "(12003)".
    if (errorNumber != kTransferCancelled) {
      CString text;
      text.Format(u"%s (%u)", static_cast<const WCHAR*>(errorText), static_cast<unsigned>(errorNumber));
      WriteErrorArticle(feedFile, text);
    }
  } else if (readerFailed) {
    WriteErrorArticle(feedFile, Translate(u"Google Reader did not deliver the feed"));
  } else {
    WriteRunLog(u"Parse channel XML");
    CRSSXML parser(nullptr, AbortedForParser, nullptr, 1);
    int loaded = parser.LoadFile(tempFile);
    // The parser polls the same flag and may have stopped halfway, so after an abort its result
    // says nothing about the feed.
    if (IsDownloadAborted()) return unmark();
    int stored = loaded ? UpdateChannelNoFeed : 0;
    if (loaded) {
      imageUrl = parser.GetChannelImageUrl();
      channelLink = parser.GetChannelLink();
      WriteRunLog(u"Save to BIN files");
      stored = parser.UpdateChannel();
    }
    if (!loaded || stored == UpdateChannelNoFeed) {
      WriteErrorArticle(feedFile, Translate(u"The file is not a feed"));
      // Emptying both addresses makes the logo and icon steps below do nothing for this channel.
      imageUrl.Empty();
      channelLink.Empty();
    } else if (stored == UpdateChannelWriteFailed) {
      WriteRunLog(u"The articles could not be stored.");
      imageUrl.Empty();
      channelLink.Empty();
    } else {
      WriteRunLog(u"Update item count");
      parser.CountArticles(total, read);
      WriteRunLog(u"Download image files");
      CString binPath = parser.GetBinPath();
      CRSSBinFile articles(0, 0, 1);
      articles.Open(binPath, 0, 1);
      articles.SaveToDisk();

      if (reader) {
        WriteRunLog(u"Google Reader Sync start...");
        CRSSBinFile walk(0, 0, 1);
        walk.Open(binPath, 0, 1);
        walk.Reset();
        while (!IsDownloadAborted() && walk.MoveNext()) {
          // An entry is sent only if the upper half of its Type is zero, its ReadFlag is 2 or 3,
          // and its id is not among the parser's readIds. A missing agency skips the entry without
          // ending the walk.
          if ((walk.Type >> 16) != 0 || (walk.ReadFlag != 2 && walk.ReadFlag != 3)) continue;
          if (std::find(parser.readIds.begin(), parser.readIds.end(), walk.id) != parser.readIds.end()) continue;
          std::shared_ptr<CPellumAgency> agency = engine->EnsureAgency();
          if (!agency) continue;
          PrepareAgency(*agency);
          WriteRunLog(walk.id);
          if (IsDownloadAborted()) break;
          agency->SyncItem(walk.id, 1);
        }
        WriteRunLog(u"Google Reader Sync ended.");
      }

      CDownloadManager* manager = engine->Manager();
      if (manager) manager->m_bUseProxy = g_bHttpUseProxy;
      const bool images = Setting(kSettingDownloadImage, 1) != 0;
      const bool fulltext = Setting(kSettingDownloadFulltext, 1) != 0;
      // With a template only the first picture is fetched here; only the entries handled count.
      size_t handled = parser.imageJobs.size();
      // With five picture jobs and a template, handled becomes 1, and the progress total grows by
      // 1 and not by 5.
      if (fulltext && hasTemplate && !IsDownloadAborted()) handled = std::min<size_t>(handled, 1);
      if (images) {
        g_nImagesTotal += static_cast<int>(handled);
        CRSSBinFile known(0, 0, 1);
        known.Open(binPath, 0, 1);
        for (size_t i = 0; i < handled; ++i) {
          // Counted before any check, so skipped and failed pictures advance progress too. For the
          // same reason an abort continues the loop instead of leaving it: fetched still catches
          // up with the total added above.
          ++g_nImagesFetched;
          int pending = manager ? manager->GetPendingCount() : 0;
          PostMessage(HWND_BROADCAST, WM_DOWNLOAD_PROGRESS, pending, pending);
          if (IsDownloadAborted()) continue;
          KeepDeviceAwake();
          std::vector<CString> parts = SplitBar(parser.imageJobs[i]);
          if (parts.size() < 4 || parts[0].IsEmpty() || parts[1].IsEmpty() || parts[2].IsEmpty() ||
              parts[3].IsEmpty())
            continue;
          // The article must be present in the BIN file, because its type is changed there once
          // the thumbnail exists.
          if (known.IsKnownItem(parts[0], u"", u"") != 1 || IsDownloadAborted()) continue;
          WriteRunLog(u"Start downloading...");
          CString target = folder + u"\\" + parts[3];
          DWORD imageError = 0;
          CString imageErrorText;
          int failed = HttpDownload(parts[2], target, &imageError, &imageErrorText, nullptr, nullptr, nullptr);
          if (Setting(kSettingPellumLog, 0))
            WriteRunLogF(u"Download %s to %s %s.", static_cast<const WCHAR*>(parts[2]),
                         static_cast<const WCHAR*>(target), failed ? u"failed" : u"successed");
          if (failed) continue;
          CString preview = parts[1];
          preview.Replace(u".htm", u".bmp");
          preview = folder + u"\\" + preview;
          // Must stay a SendMessage: both parameters point into local strings, which a posted
          // message could outlive. The article's type changes only when the window answers with a
          // nonzero value.
          if (thumbnailWindow && SendMessage(thumbnailWindow, WM_MAKE_THUMBNAIL, reinterpret_cast<WPARAM>(
                                                 static_cast<const WCHAR*>(preview)),
                                             reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(target))))
            SetArticleType(known, parts[0], 1);
        }
      }

      WriteRunLog(u"Download fulltext files");
      if (fulltext && !IsDownloadAborted() && hasTemplate && manager) {
        CRSSBinFile jobs(0, 0, 1);
        jobs.Open(binPath, 0, 1);
        jobs.Reset();
        while (!IsDownloadAborted() && jobs.MoveNext()) {
          if ((jobs.Type >> 16) == 1) continue;                           // the error article
          if (jobs.link.IsEmpty() || jobs.link[0] == u'#') continue;       // an item without a link
          CString pageFile = folder + u"\\" + jobs.pageFileName;
          // A page already on disk is not queued again, so a repeated update adds jobs only for
          // pages still absent.
          if (jobs.pageFileName.IsEmpty() || FileExists(pageFile)) continue;
          // The setting is read again for each entry, so switching full text off during the walk
          // stops further jobs.
          if (!Setting(kSettingDownloadFulltext, 1) || IsDownloadAborted()) break;
          manager->AddJob(jobs.link, pageFile, templateFile, number, IsDownloadAborted, thumbnailWindow);
        }
      }
      if (!IsDownloadAborted()) {
        // MoveFile does not overwrite, so the old feed file has to go first. After an abort
        // neither happens and the old file stays.
        if (FileExists(feedFile)) DeleteFile(feedFile);
        MoveFile(tempFile, feedFile);
        PostMessage(HWND_BROADCAST, RegisterWindowMessage(DOWNLOAD_REFRESH_MESSAGE), 0, 0);
      }
      result = 1;
    }
  }
  if (IsDownloadAborted()) {
    WriteRunLog(u"DoRssChannelDownload() finished.");
    return 0;
  }

  WriteRunLog(u"Download website icon");
  if (!imageUrl.IsEmpty() && !IsDownloadAborted() && Setting(kSettingDownloadImage, 1)) {
    CString logo = folder + u"\\" + name + u"-Logo.img";
    // An existing logo is kept and not fetched again. A failure is ignored and leaves the result
    // as it is.
    if (!FileExists(logo)) HttpDownload(imageUrl, logo, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  if (!channelLink.IsEmpty() && !IsDownloadAborted()) {
    CString icon = SiteIconUrl(channelLink);
    CString iconFile = folder + u"\\" + name + u"-Fav.ico";
    if (!icon.IsEmpty() && !FileExists(iconFile))
      HttpDownload(icon, iconFile, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  if (!IsDownloadAborted() && result == 1 && total >= 0) {
    int unread = total - read;
    engine->OnUi([&] { host->SetRowCounts(feedUrl, total, unread); });
    // Both counts travel in one parameter, total in the low 16 bits and unread in the high 16.
    // With 20 articles and 5 read, unread is 15 and the value is 15 * 65536 + 20 = 983060.
    if (HWND main = engine->GetMainWindow())
      SendMessage(main, WM_CHANNEL_ITEM_COUNTS, static_cast<WPARAM>(number),
                  static_cast<LPARAM>((total & 0xFFFF) | ((unread & 0xFFFF) << 16)));
    CString totalText, unreadText;
    totalText.Format(u"%d", total);
    unreadText.Format(u"%d", unread);
    engine->OnUi([&] {
      if (COPMLXML* store = host->GetStore()) {
        store->SetChannelAttributes(feedUrl, {{u"itemCount", totalText}, {u"newItemCount", unreadText}});
      }
    });
  }
  WriteRunLog(u"DoRssChannelDownload() finished.");
  return IsDownloadAborted() ? 0 : result;
}
