#include "FeedPictures.h"

#include "TextUtilities.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }
bool IsAlnum(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

int FindText(const WCHAR* s, int length, int from, const WCHAR* what, int whatLength) {
  for (int i = from; i + whatLength <= length; ++i) {
    if (s[i] != what[0]) continue;
    int k = 1;
    while (k < whatLength && s[i + k] == what[k]) ++k;
    if (k == whatLength) return i;
  }
  return -1;
}

// The store's own files lie beside the pictures in the channel folder.
const WCHAR* const kOwnExtensions[] = {u"htm", u"html", u"bin", u"xml", u"tpl", u"ico", u"bmp"};

}  // namespace

bool FindPictureSource(const CString& text, const CString& lower, int from, int& valueStart, int& valueEnd) {
  const WCHAR* s = lower.GetString();
  const WCHAR* original = text.GetString();
  int length = lower.GetLength();
  if (text.GetLength() != length) return false;
  int p = from < 0 ? 0 : from;
  for (;;) {
    int tag = FindText(s, length, p, u"<img", 4);
    if (tag < 0) return false;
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
      if (c == u's' && IsBlank(s[i - 1]) && i + 4 <= length && s[i + 1] == u'r' && s[i + 2] == u'c' &&
          s[i + 3] == u'=') {
        found = i;
        break;
      }
    }
    if (found < 0) {
      if (i >= length) return false;
      p = i;
      continue;
    }
    int v = found + 4;
    int end = v;
    if (v < length && (original[v] == u'"' || original[v] == u'\'')) {
      WCHAR q = original[v];
      end = v + 1;
      while (end < length && original[end] != q) ++end;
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

CString PictureAddress(const CString& value) {
  CString address = value;
  int length = address.GetLength();
  if (length >= 1 && (address[0] == u'"' || address[0] == u'\'')) {
    WCHAR q = address[0];
    address = address.Mid(1);
    int close = address.Find(q);
    if (close >= 0) address = address.Left(close);
  }
  address.Trim();
  if (address.Find(u'&') >= 0) DecodeHtmlEntities(address);
  return address;
}

CString PictureExtension(const CString& address) {
  int start = 0;
  int scheme = address.Find(u"://");
  if (scheme >= 0) {
    int slash = address.Find(u'/', scheme + 3);
    if (slash < 0) return CString(u".img");
    start = slash;
  } else if (address.Left(2) == u"//") {
    int slash = address.Find(u'/', 2);
    if (slash < 0) return CString(u".img");
    start = slash;
  }
  int end = address.GetLength();
  for (int i = start; i < end; ++i) {
    WCHAR c = address[i];
    if (c == u'?' || c == u'#' || c == u'%' || c == u'&') {
      end = i;
      break;
    }
  }
  CString path = address.Mid(start, end - start);
  int dot = path.ReverseFind(u'.');
  int slash = path.ReverseFind(u'/');
  if (dot < 0 || dot < slash) return CString(u".img");
  CString ext = path.Mid(dot + 1);
  int n = ext.GetLength();
  if (n < 1 || n > 4) return CString(u".img");
  for (int i = 0; i < n; ++i)
    if (!IsAlnum(ext[i])) return CString(u".img");
  ext.MakeLower();
  for (const WCHAR* own : kOwnExtensions)
    if (ext == own) return CString(u".img");
  return CString(u".") + ext;
}

CString EncodeJobField(const CString& field) {
  if (field.Find(u'|') < 0) return field;
  CString out = field;
  out.Replace(u"|", u"%7C");
  return out;
}
