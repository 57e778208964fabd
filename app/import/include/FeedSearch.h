// The keyword search of feeds: the request address, the answer's entries, the category they go to.
#pragma once

#include <afx.h>

#include <vector>

// Setting (string) naming the search service's base address; kFeedSearchDefaultBase when unset.
extern const WCHAR kFeedSearchBaseSetting[];
extern const WCHAR kFeedSearchDefaultBase[];

// base + "/ajax/services/feed/find?v=1.0&q=" + the keywords UrlEncode'd.
CString FeedSearchAddress(const CString& base, const CString& keywords);
// The address from the setting, or from the built-in base.
CString FeedSearchAddress(const CString& keywords);

struct FeedSearchEntry {
  CString address;
  CString title;
};

// The entries of the answer that carry both "url" and "title" (keys in any case), in order; titles without tags and
// with entities decoded. An address is taken only when it is http or https.
struct FeedSearchAnswer {
  std::vector<FeedSearchEntry> entries;
  int skippedNotHttp = 0;
};
FeedSearchAnswer ScanFeedSearchAnswer(const CString& text);

// The category ticked results go to: the trimmed keywords, or "Others" (translated) when they are empty or name the
// sync service's category.
CString FeedSearchCategory(const CString& keywords);
// "Google Reader" (any case) and "Google Reader - ..." are fetched through the sync service, never as a category.
bool IsSyncServiceCategory(const CString& name);
