/*
 * Splits web addresses into the five parts of RFC 3986 and resolves references against a base.
 * ResolveFeedUrl splits both addresses, picks each part from the reference or the base, cleans
 * merged paths with RemoveDotSegments and lets Join write the result. The work is done on
 * std::u16string, with CString at the borders. Nothing is validated or percent-encoded on the way:
 * characters pass through as they came.
 */
#include "FeedUrl.h"

#include <string>

namespace {

using Text = std::u16string;

bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSchemeChar(char16_t c) { return IsAlpha(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'; }

// Length of "scheme:" at the start, 0 when the text does not start with a scheme.
size_t SchemeLength(const Text& s) {
  if (s.empty() || !IsAlpha(s[0])) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == u':') return i + 1;
    // A character that cannot be in a scheme ends the search, so the colon in "a/b:c" does not
    // make "a/b" a scheme.
    if (!IsSchemeChar(s[i])) return 0;
  }
  return 0;
}

struct Parts {
  Text scheme, authority, path, query, fragment;
  // The flags tell an empty part from an absent one: "page?" has a query of no characters, and
  // Join must write its "?" again.
  bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

Parts Split(const Text& s) {
  Parts p;
  size_t i = SchemeLength(s);
  if (i) p.scheme = s.substr(0, i - 1);
  if (s.compare(i, 2, u"//") == 0) {
    p.hasAuthority = true;
    size_t end = s.find_first_of(u"/?#", i + 2);
    if (end == Text::npos) end = s.size();
    p.authority = s.substr(i + 2, end - i - 2);
    i = end;
  }
  size_t end = s.find_first_of(u"?#", i);
  if (end == Text::npos) end = s.size();
  p.path = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == u'?') {
    p.hasQuery = true;
    // The query ends at the first "#"; a "?" after a "#" belongs to the fragment.
    end = s.find(u'#', i);
    if (end == Text::npos) end = s.size();
    p.query = s.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i < s.size() && s[i] == u'#') {
    p.hasFragment = true;
    p.fragment = s.substr(i + 1);
  }
  return p;
}

// The steps of RFC 3986, section 5.2.4, over a position in the input, so long paths take linear time. Where a step
// replaces a prefix by "/", the "/" is written over the last character of that prefix.
Text RemoveDotSegments(Text in) {
  Text out;
  size_t i = 0;
  size_t n = in.size();
  // compare shortens the range at the end of the input, so a remainder shorter than the text is
  // merely unequal.
  auto rest = [&](const char16_t* text) { return in.compare(i, std::char_traits<char16_t>::length(text), text) == 0; };
  auto restIs = [&](const char16_t* text) { return n - i == std::char_traits<char16_t>::length(text) && rest(text); };
  while (i < n) {
    if (rest(u"../")) {
      i += 3;
    } else if (rest(u"./")) {
      i += 2;
    } else if (rest(u"/./")) {
      i += 2;
    } else if (restIs(u"/.")) {
      i += 1;
      // For "/a/." the remainder "/." becomes "/", which the last branch then copies, giving
      // "/a/".
      in[i] = u'/';
    } else if (rest(u"/../") || restIs(u"/..")) {
      if (rest(u"/../")) {
        i += 3;
      } else {
        i += 2;
        in[i] = u'/';
      }
      size_t cut = out.rfind(u'/');
      // Drops the last segment together with its "/". With "/a/b/../c" the output "/a/b" shrinks
      // to "/a", and "/c" then makes "/a/c". Surplus ".." steps find an empty output and change
      // nothing.
      out.erase(cut == Text::npos ? 0 : cut);
    } else if (restIs(u".") || restIs(u"..")) {
      i = n;
    } else {
      size_t next = in.find(u'/', in[i] == u'/' ? i + 1 : i);
      if (next == Text::npos) next = n;
      out.append(in, i, next - i);
      i = next;
    }
  }
  return out;
}

Text Join(const Parts& p) {
  Text s;
  if (!p.scheme.empty()) s += p.scheme + u":";
  if (p.hasAuthority) s += u"//" + p.authority;
  s += p.path;
  if (p.hasQuery) s += u"?" + p.query;
  if (p.hasFragment) s += u"#" + p.fragment;
  return s;
}

Text ToText(const CString& s) { return Text(s.GetString(), static_cast<size_t>(s.GetLength())); }
CString ToCString(const Text& s) { return CString(s.data(), static_cast<int>(s.size())); }

}  // namespace

CString UrlScheme(const CString& url) {
  Text s = ToText(url);
  size_t n = SchemeLength(s);
  if (!n) return CString();
  CString scheme = ToCString(s.substr(0, n - 1));
  scheme.MakeLower();
  return scheme;
}

CString ResolveFeedUrl(const CString& base, const CString& reference) {
  Text ref = ToText(reference);
  Text b = ToText(base);
  // From here on the base has a scheme and the reference has none.
  if (SchemeLength(ref) || b.empty() || !SchemeLength(b)) return reference;
  Parts r = Split(ref);
  Parts bp = Split(b);
  Parts t;
  t.scheme = bp.scheme;
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    t.hasAuthority = bp.hasAuthority;
    t.authority = bp.authority;
    if (r.path.empty()) {
      t.path = bp.path;
      t.hasQuery = r.hasQuery || bp.hasQuery;
      t.query = r.hasQuery ? r.query : bp.query;
    } else {
      if (r.path[0] == u'/') {
        t.path = RemoveDotSegments(r.path);
      } else {
        Text merged;
        if (bp.hasAuthority && bp.path.empty()) {
          merged = u"/" + r.path;
        } else {
          size_t cut = bp.path.rfind(u'/');
          // Replaces what follows the base's last "/": "/d/feed.xml" and "x.html" give
          // "/d/x.html".
          merged = (cut == Text::npos ? Text() : bp.path.substr(0, cut + 1)) + r.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
  }
  // The base's own fragment is never carried over.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return ToCString(Join(t));
}

bool IsWebAddress(const CString& address) {
  const WCHAR* s = address.GetString();
  const char* scheme = "http";
  int i = 0;
  for (; i < 4; ++i)
    if (!s[i] || (s[i] | 0x20) != scheme[i]) return false;
  // The final null never equals "s" or ":", so a bare "http" is refused without reading past its
  // end.
  if ((s[i] | 0x20) == u's') ++i;
  return s[i] == u':';
}
