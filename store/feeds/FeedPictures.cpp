/*
 * Finds picture sources in an item's HTML and derives an address and a file extension from them.
 * FindPictureSource yields the range of a raw value, quotes included; PictureAddress takes such a
 * value and strips, trims and decodes it; PictureExtension works on the plain address. The
 * functions keep no state, so a caller walks through a text by passing a later start position each
 * time.
 */
#include "FeedPictures.h"

#include "TextUtilities.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }
bool IsAlnum(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// The store's own files lie beside the pictures in the channel folder.
const WCHAR* const kOwnExtensions[] = {u"htm", u"html", u"bin", u"xml", u"tpl", u"ico", u"bmp"};

}  // namespace

namespace {

WCHAR AsciiLower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

}  // namespace

bool FindPictureSource(const CString& text, int from, int& valueStart, int& valueEnd) {
  const WCHAR* s = text.GetString();
  int length = text.GetLength();
  int p = from < 0 ? 0 : from;
  for (;;) {
    int tag = FindNoCase(s, length, p, u"<img");
    if (tag < 0) return false;
    // For <img src="a.jpg"> at position 0, tagEnd is 4, found becomes 5, and the value runs from 9
    // to 16, just after the closing quote.
    int tagEnd = tag + 4;
    if (tagEnd < length && !IsBlank(s[tagEnd]) && s[tagEnd] != u'/') {
      p = tagEnd;  // "<imgfoo", another tag
      continue;
    }
    // The attribute "src" of this tag: "src=" after a blank, before the tag's ">" (quoted values may hold one).
    int i = tagEnd;
    WCHAR quote = 0;
    int found = -1;
    for (; i < length; ++i) {
      WCHAR c = s[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == u'"' || c == u'\'') {
        quote = c;
        continue;
      }
      if (c == u'>') break;
      // s[i - 1] is always inside the text, since i starts four units after the "<". The blank
      // before it keeps "data-src=" from matching, and the quote tracking above hides a "src="
      // inside another attribute's value.
      if (AsciiLower(c) == u's' && IsBlank(s[i - 1]) && FindNoCase(s, length, i, u"src=") == i) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      // The text ended inside the tag, so no further tag can follow. Otherwise i stands on the ">"
      // and the search goes on from there.
      if (i >= length) return false;
      p = i;
      continue;
    }
    int v = found + 4;
    int end = v;
    if (v < length && (s[v] == u'"' || s[v] == u'\'')) {
      WCHAR q = s[v];
      end = v + 1;
      while (end < length && s[end] != q) ++end;
      if (end >= length) return false;  // unterminated value: not a picture we can name
      ++end;
    } else {
      while (end < length && !IsBlank(s[end]) && s[end] != u'>') ++end;
      if (end >= length) return false;
    }
    valueStart = v;
    valueEnd = end;
    return true;
  }
}

CString PictureAddress(const WCHAR* value, int length) {
  int begin = 0, end = length;
  if (length >= 1 && (value[0] == u'"' || value[0] == u'\'')) {
    begin = 1;
    for (int i = 1; i < length; ++i)
      if (value[i] == value[0]) {
        end = i;
        break;
      }
  }
  while (begin < end && IsBlank(value[begin])) ++begin;
  while (end > begin && IsBlank(value[end - 1])) --end;
  CString address(value + begin, end - begin);
  if (address.Find(u'&') >= 0) DecodeHtmlEntities(address);
  return address;
}

CString PictureExtension(const CString& address) {
  const WCHAR* s = address.GetString();
  int length = address.GetLength();
  // The path starts after the authority of an absolute or scheme-relative address.
  int start = 0;
  int scheme = address.Find(u"://");
  int authority = scheme >= 0 ? scheme + 3 : (length >= 2 && s[0] == u'/' && s[1] == u'/') ? 2 : -1;
  if (authority >= 0) {
    start = address.Find(u'/', authority);
    if (start < 0) return CString(u".img");
  }
  int end = start;
  while (end < length && s[end] != u'?' && s[end] != u'#' && s[end] != u'%' && s[end] != u'&') ++end;
  int dot = end - 1;
  while (dot >= start && s[dot] != u'.' && s[dot] != u'/') --dot;
  int n = end - dot - 1;
  // Stopping at a "/" keeps a dot in a folder name out: "/v1.2/photo" has no extension. With n at
  // most 4, the dot, the letters and the final null fill the six units of ext exactly.
  if (dot < start || s[dot] != u'.' || n < 1 || n > 4) return CString(u".img");
  WCHAR ext[6] = {u'.'};
  for (int i = 0; i < n; ++i) {
    WCHAR c = s[dot + 1 + i];
    if (!IsAlnum(c)) return CString(u".img");
    ext[1 + i] = AsciiLower(c);
  }
  ext[1 + n] = 0;
  // A picture with one of these extensions could take the name of a file the store itself keeps in
  // that folder.
  for (const WCHAR* own : kOwnExtensions)
    if (wcscmp(ext + 1, own) == 0) return CString(u".img");
  return CString(ext);
}

CString EncodeJobField(const CString& field) {
  if (field.Find(u'|') < 0) return field;
  CString out = field;
  out.Replace(u"|", u"%7C");
  return out;
}
