/*
 * Builds the request address of the keyword search and pulls the address and title pairs out of
 * the JSON answer. The answer is not parsed into a tree: ScanFeedSearchAnswer walks it once,
 * remembers which key was seen last, and judges the pair gathered so far at every brace or
 * bracket. ReadString decodes the strings on that walk, and PlainTitle cleans the titles that are
 * kept. FeedSearchCategory turns the same keywords into the category name.
 */
#include "FeedSearch.h"

#include "SettingReaders.h"
#include "TextUtilities.h"
#include "Translation.h"

const WCHAR kFeedSearchBaseSetting[] = u"FeedSearchBase";
const WCHAR kFeedSearchDefaultBase[] = u"http://feedsearch.tarvel.net";

CString FeedSearchAddress(const CString& base, const CString& keywords) {
  // The appended path begins with a slash, so trailing ones go first; a base ending in "//" gives
  // the same address as one without.
  CString address = base;
  while (!address.IsEmpty() && address[address.GetLength() - 1] == u'/') address = address.Left(address.GetLength() - 1);
  return address + u"/ajax/services/feed/find?v=1.0&q=" + UrlEncode(keywords);
}

CString FeedSearchAddress(const CString& keywords) {
  CString base = ReadSettingString(kFeedSearchBaseSetting, u"");
  // A setting of blanks only counts as unset.
  base.Trim();
  return FeedSearchAddress(base.IsEmpty() ? CString(kFeedSearchDefaultBase) : base, keywords);
}

namespace {

int Hex(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads the JSON string whose opening quote is at text[i]; i ends on the closing quote (or at the end).
CString ReadString(const CString& text, int& i) {
  CString value;
  int length = text.GetLength();
  for (++i; i < length && text[i] != u'"'; ++i) {
    WCHAR c = text[i];
    if (c != u'\\' || i + 1 >= length) {
      value += c;
      continue;
    }
    WCHAR next = text[++i];
    switch (next) {
      case u'b': value += WCHAR(0x08); break;
      case u'f': value += WCHAR(0x0C); break;
      case u'n': value += u'\n'; break;
      case u'r': value += u'\r'; break;
      case u't': value += u'\t'; break;
      case u'u': {
        unsigned unit = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < length && Hex(text[i + 1]) >= 0) unit = unit * 16 + Hex(text[++i]), ++digits;
        value += digits == 4 && unit ? static_cast<WCHAR>(unit) : WCHAR(0xFFFD);
        break;
      }
      default: value += next; break;  // \" \\ \/ and the rest stand for themselves
    }
  }
  // A half of a surrogate pair alone is no character.
  CString whole;
  for (int k = 0; k < value.GetLength(); ++k) {
    WCHAR c = value[k];
    bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
    if (high && k + 1 < value.GetLength() && value[k + 1] >= 0xDC00 && value[k + 1] < 0xE000) {
      whole += c;
      whole += value[++k];
    } else {
      whole += high || low ? WCHAR(0xFFFD) : c;
    }
  }
  return whole;
}

// Tags are cut before entities are decoded; the other way round, text written as "&lt;b&gt;" would
// turn into a tag and be lost.
CString PlainTitle(const CString& title) {
  CString plain;
  int lastClose = title.ReverseFind(u'>');
  for (int i = 0; i < title.GetLength(); ++i) {
    // Only a "<" with a ">" somewhere after it opens a tag, so "a < b" stays whole and the Find
    // below can't fail.
    if (title[i] == u'<' && i < lastClose) {
      i = title.Find(u'>', i);
      continue;
    }
    plain += title[i];
  }
  DecodeHtmlEntities(plain);
  plain.Trim();
  return plain;
}

bool IsWebAddress(const CString& address) {
  return FindNoCase(address, u"http://") == 0 || FindNoCase(address, u"https://") == 0;
}

}  // namespace

FeedSearchAnswer ScanFeedSearchAnswer(const CString& text) {
  FeedSearchAnswer answer;
  CString token, address, title;
  bool isString = false, addressArmed = false, titleArmed = false;
  // Stores the value just read under the key before it. For {"title":"A","url":"U"} the comma
  // stores A as the title and the closing brace stores U as the address. A value that isn't a
  // string clears the member.
  auto takeMember = [&]() {
    if (addressArmed) address = isString ? token : CString();
    if (titleArmed) title = isString ? token : CString();
    token.Empty();
    isString = false;
  };
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    WCHAR c = text[i];
    if (c == u'"') {
      token = ReadString(text, i);
      isString = true;
    } else if (c == u',') {
      takeMember();
    } else if (c == u':') {
      addressArmed = token.CompareNoCase(u"url") == 0;
      titleArmed = token.CompareNoCase(u"title") == 0;
      token.Empty();
      isString = false;
    } else if (c == u'{' || c == u'}' || c == u'[' || c == u']') {
      // Only a closing brace can end a last member that has no comma after it. Every brace or
      // bracket then clears both members, so a pair forms only from members with none between
      // them.
      if (c == u'}') takeMember();
      address.Trim();
      if (!address.IsEmpty() && !title.IsEmpty()) {
        if (IsWebAddress(address))
          answer.entries.push_back({address, PlainTitle(title)});
        else
          ++answer.skippedNotHttp;
      }
      address.Empty();
      title.Empty();
      token.Empty();
      isString = addressArmed = titleArmed = false;
    } else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
      isString = false;  // null, a number, true or false: no text
    }
  }
  // One title per address: the later one.
  for (size_t i = 0; i < answer.entries.size(); ++i)
    for (size_t k = i + 1; k < answer.entries.size(); ++k)
      if (answer.entries[k].address == answer.entries[i].address) answer.entries[i].title = answer.entries[k].title;
  return answer;
}

bool IsSyncServiceCategory(const CString& name) {
  CString trimmed = name;
  trimmed.Trim();
  // The second test includes the dash, so a name such as "Google Reader tips" stays an ordinary
  // category.
  return trimmed.CompareNoCase(u"Google Reader") == 0 || FindNoCase(trimmed, u"google reader - ") == 0;
}

CString FeedSearchCategory(const CString& keywords) {
  CString trimmed = keywords;
  trimmed.Trim();
  if (trimmed.IsEmpty() || IsSyncServiceCategory(trimmed)) return Translate(u"Others");
  return trimmed;
}
