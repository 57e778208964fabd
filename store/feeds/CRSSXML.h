// A downloaded feed (RSS 0.91 and 2.0, RSS 1.0 in its RDF form, Atom) and its merge into the channel's article file;
// also the channel's information page and its error article.
#pragma once

#include <afx.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CTiXML.h"

class CRSSBinFile;
class TiXmlElement;
class TiXmlNode;

// Polled before each element, item and picture; nonzero stops the work in progress.
typedef int (*CancelCallback)(void* element);
// Channel elements reported by CRSSXML::Walk: (context, group, name, value).
typedef void (*FeedNodeCallback)(void* context, CString group, CString name, CString value);

enum FeedKind {
  FeedKindRss20 = 0,
  FeedKindRdf = 1,
  FeedKindRss091 = 2,
  FeedKindOther = 3,
};

// Results of CRSSXML::UpdateChannel.
enum UpdateChannelResult {
  UpdateChannelWriteFailed = -1,  // the new articles could not be appended; nothing was trimmed or removed
  UpdateChannelNoFeed = 0,        // no document, or no channel or feed element in it
  UpdateChannelDone = 1,
};

// Pictures from this advertising network are never downloaded.
extern const WCHAR AdvertImageDomain[];

// Process-wide, only ever incremented: they keep page and picture names unique within one second.
extern int PageFileCounter;
extern int ImageFileCounter;

class CRSSXML : public CTiXML {
public:
  CRSSXML(FeedNodeCallback nodeCallback, CancelCallback cancelCallback, void* callbackContext, int readLimit);
  ~CRSSXML();

  // Loads as CTiXML does, with every "&" that starts no XML reference kept as text (see FeedBytes.h).
  int LoadFile(const WCHAR* path);
  int LoadAndWalk(const WCHAR* path);
  int LoadFromMemory(const char* data, size_t length, bool walk);

  void HandleNode(TiXmlElement* parent, TiXmlElement* element) override;
  void Walk(TiXmlElement* parent, TiXmlElement* node) override;

  // The article file beside the feed file: "ChNNN~.xml" and "ChNNN.xml" both give "ChNNN.bin".
  CString GetBinPath();

  int GetChannelImageUrl(CString& out);
  int GetChannelTitle(CString& out);
  int GetChannelLink(CString& out);
  CString GetChannelImageUrl();
  CString GetChannelTitle();
  CString GetChannelLink();

  // One of UpdateChannelResult.
  int UpdateChannel();
  // 1 when the item was handled to the end, 0 when it was cancelled.
  int ParseItem(TiXmlElement* item, CRSSBinFile& file);
  int CountArticles(int& total, int& read);

  CString& BuildChannelInfoHtml(CString& out);
  CString BuildChannelInfoHtml();
  // Needs only the document path (CTiXML::SetPath with the channel's feed file).
  int WriteErrorArticle(CString errorText);
  int DeleteErrorArticle();

  std::vector<CString> seenLinks;
  int kind;
  FeedNodeCallback nodeCallback;
  CancelCallback cancelCallback;
  void* callbackContext;
  int articleLimit;
  // "link|page file name|picture address|local name", one per picture to download; a "|" inside a field is "%7C".
  std::vector<CString> imageJobs;
  // Ids of the items the feed marks read, in feed order.
  std::vector<CString> readIds;

private:
  std::vector<CString> readLinks;  // stored articles the feed marks read, marked after the walk
  struct Item;
  int LoadRepaired(const WCHAR* path, bool walk);
  bool Cancelled(void* element);
  CString ElementText(const TiXmlElement* element);
  // A title's text; inline markup in it gives its visible text.
  CString TitleText(const TiXmlElement* element);
  CString BaseOf(const TiXmlElement* element);
  CString ResolveAgainstBase(const TiXmlElement* element, const CString& link);
  CString AlternateHref(const TiXmlElement* link);
  void SetNameBases(const CString& binPath);
  CString MakePageFileName();
  CString MakePictureName(const CString& extension);
  bool IsLinkTaken(const CString& link, CRSSBinFile& file);
  CString UniqueLink(const CString& link, CRSSBinFile& file);
  // The item's link, id, title, date, read mark, text and pictures; 0 when cancelled.
  int ReadItem(TiXmlElement* element, Item& item);
  // A read item into the update: a new article when it is not known, a read mark, its picture jobs. 1.
  int StoreItem(Item& item, CRSSBinFile& file);
  bool ScanPictures(Item& item);
  bool DownloadImagesOn();
  CString DateForReport(const CString& text);

  // Lookups of the current update: final links, item keys (id or link), and queued picture address -> local name.
  std::unordered_set<std::u16string> seenLinkSet;
  std::unordered_set<std::u16string> seenItemKeys;
  std::unordered_map<std::u16string, CString> queuedPictures;
  // The resolved xml:base of each element that gives one, kept while an update runs.
  std::unordered_map<const TiXmlElement*, CString> resolvedBases;
  bool basesKnown = false;
  CString channelScheme;
  // The article file that page and picture names are made for, and its name cut at its first and at its last ".".
  CString nameBinPath, pageNameBase, pictureNameBase;
  // Settings "DownloadImage" as read at the start of the update, -1 outside one.
  int downloadImages = -1;
};
