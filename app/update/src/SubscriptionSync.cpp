/*
 * Takes subscriptions one at a time through a callback and adds or updates them as channels in the
 * store. OnSubscriptionAttribute first matches the labels against the user's filter, then changes
 * the store inside OnUi. It returns 0 whether the subscription was taken or not.
 */
#include "SubscriptionSync.h"

#include <cwctype>

#include "COPMLXML.h"
#include "CUpdateEngine.h"
#include "IUpdateHost.h"
#include "RunLog.h"
#include "SettingsCatalogue.h"
#include "UpdateMessages.h"

namespace {

// Only ASCII letters and digits count, so an accented letter acts as a word boundary.
bool IsWordCharacter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

}  // namespace

// Looks for each label as a whole word inside the filter, ignoring case. With the filter
// "News;Tech", "tech" matches at index 5, while "new" fails because an "s" follows it. An empty
// filter takes everything; a set filter rejects a subscription without labels.
bool LabelFilterTakes(const CString& filter, const CString& labels) {
  if (filter.IsEmpty()) return true;
  CString lowerFilter = filter;
  lowerFilter.MakeLower();
  int start = 0;
  while (start <= labels.GetLength()) {
    int end = labels.Find(u';', start);
    if (end < 0) end = labels.GetLength();
    CString label = labels.Mid(start, end - start);
    start = end + 1;
    if (label.IsEmpty()) continue;
    label.MakeLower();
    // Every place the label occurs is tried, not only the first.
    for (int at = lowerFilter.Find(label); at >= 0; at = lowerFilter.Find(label, at + 1)) {
      // Both ends of the filter count as separators, so a label there can match.
      WCHAR before = at > 0 ? lowerFilter[at - 1] : u';';
      int after = at + label.GetLength();
      WCHAR next = after < lowerFilter.GetLength() ? lowerFilter[after] : u';';
      if (!IsWordCharacter(before) && !IsWordCharacter(next)) return true;
    }
  }
  return false;
}

// A known address only gets its new title. A new one whose title is refused is tried as "Title
// (2)" up to "Title (99)".
void StoreSubscription(COPMLXML& store, const CString& title, const CString& feedUrl, const CString& labels) {
  if (store.HasChannel(feedUrl)) {
    store.SetChannelAttribute(feedUrl, u"text", title);
  } else if (!store.AddChannel(kGoogleReaderCategory, title, feedUrl)) {
    // The category holds a channel of that title already: the new one is numbered.
    for (int n = 2; n < 100; ++n) {
      CString numbered;
      numbered.Format(u"%s (%d)", static_cast<const WCHAR*>(title), n);
      if (store.AddChannel(kGoogleReaderCategory, numbered, feedUrl)) {
        WriteRunLogF(u"Sync channel %s added as %s.", static_cast<const WCHAR*>(title),
                     static_cast<const WCHAR*>(numbered));
        break;
      }
    }
  }
  // Checked again because every add may have been refused.
  if (store.HasChannel(feedUrl)) store.SetChannelAttribute(feedUrl, u"label", labels);
}

int OnSubscriptionAttribute(void* context, CString title, CString feedUrl, CString labels) {
  CUpdateEngine* engine = static_cast<CUpdateEngine*>(context);
  CWinApp* app = AfxGetApp();
  CString filter = app ? app->GetProfileString(kSectionPellum, kPellumLabel, u"") : CString();
  WriteRunLogF(u"Sync channel %s with label %s.\n", static_cast<const WCHAR*>(title),
               static_cast<const WCHAR*>(labels));
  if (!LabelFilterTakes(filter, labels)) return 0;
  engine->OnUi([&] {
    if (COPMLXML* store = engine->Host()->GetStore()) StoreSubscription(*store, title, feedUrl, labels);
  });
  return 0;
}
