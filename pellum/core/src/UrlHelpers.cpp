/*
 * Decodes HTML entities, percent-encodes text for form bodies and URL paths, resolves links and
 * derives local file names and file URLs from addresses. The helpers work on text alone and open
 * no file or connection. UrlDirectory defines where a path's folder ends, and UrlToFileName relies
 * on it. Functions that log a given text pass it through RedactUrlCredentials first.
 */
#include "UrlHelpers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "HtmlEntityTable.h"
#include "NetText.h"
#include "ParseUrl.h"
#include "RunLog.h"

namespace {

bool StartsWithNoCase(const CString& text, const WCHAR* prefix) {
  int n = 0;
  while (prefix[n]) ++n;
  return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

// The number of a numeric reference, read as "#%d" or "#x%x" read it: an optional sign, then the digits up to
// the first other character. False when no digit follows, or when the number names no character that a text
// can hold (0, a surrogate, beyond U+10FFFF); a negative number stands for its low 16 bits.
bool ReadCharacterNumber(const CString& name, unsigned long& number) {
  // Just a lower-case x marks hexadecimal: "#x41" is 65, whereas "#X41" has no decimal digit and
  // fails.
  bool hex = name.GetLength() > 1 && name[1] == u'x';
  int i = hex ? 2 : 1;
  bool negative = false;
  if (i < name.GetLength() && (name[i] == u'-' || name[i] == u'+')) negative = name[i++] == u'-';
  unsigned long long value = 0;
  int digits = 0;
  for (; i < name.GetLength(); ++i, ++digits) {
    WCHAR c = name[i];
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : -1;
    if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    // Growth stops past 32 bits, so a long run of digits cannot overflow; the value is then too
    // large and is refused below.
    if (value <= 0xFFFFFFFFULL) value = value * (hex ? 16 : 10) + digit;
  }
  if (digits == 0) return false;
  // For example, -1 becomes 0xFFFF.
  if (negative) value = (0x10000 - (value & 0xFFFF)) & 0xFFFF;
  number = static_cast<unsigned long>(value > 0x10FFFF ? 0 : value);
  return number != 0 && !(number >= 0xD800 && number <= 0xDFFF);
}

// Characters above 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600: its upper
// bits give 0xD83D and its lower ten bits 0xDE00.
CString CharacterText(unsigned long number) {
  CString out;
  if (number <= 0xFFFF) {
    out += static_cast<WCHAR>(number);
  } else {
    number -= 0x10000;
    out += static_cast<WCHAR>(0xD800 + (number >> 10));
    out += static_cast<WCHAR>(0xDC00 + (number & 0x3FF));
  }
  return out;
}

bool LookUpEntity(const CString& name, WCHAR& character) {
  // At most 14 characters are copied, so the zero-filled buffer stays terminated.
  if (name.GetLength() >= 15) return false;
  char narrow[16] = {};
  for (int i = 0; i < name.GetLength(); ++i) {
    if (name[i] > 0x7F) return false;
    narrow[i] = static_cast<char>(name[i]);
  }
  int found = FindHtmlEntity(narrow);
  if (found < 0) return false;
  character = static_cast<WCHAR>(found);
  return true;
}

void AppendPercent(CString& out, unsigned value) {
  CString piece;
  piece.Format(u"%%%02X", value);
  out += piece;
}

}  // namespace

CString RedactUrlCredentials(const CString& url) { return ForRunLog(url); }

// Replaces entities in place, in one pass from left to right. A reference ends at a semicolon,
// space, tab or newline; one that runs to the end of the text, or that is not recognized, stays as
// written.
void ReplaceHTMLEntities(CString& text) {
  WriteRunLogF(u"ReplaceHTMLEntities('%s')", RedactUrlCredentials(text).GetString());
  int amp = text.Find(u'&');
  while (amp >= 0) {
    int end = -1;
    for (int i = amp + 1; i < text.GetLength(); ++i) {
      WCHAR c = text[i];
      if (c == u';' || c == u' ' || c == u'\t' || c == u'\n') {
        end = i;
        break;
      }
    }
    // Ensures that the name has at least one character, which the next test reads.
    if (end > amp + 1) {
      CString name = text.Mid(amp + 1, end - amp - 1);
      if (name[0] == u'#') {
        unsigned long number = 0;
        if (ReadCharacterNumber(name, number)) {
          // A semicolon belongs to the reference and goes with it; a space, tab or newline that
          // ended the number stays.
          int removed = end - amp + (text[end] == u';' ? 1 : 0);
          text.Delete(amp, removed);
          text.Insert(amp, CharacterText(number).GetString());
        }
      } else {
        WCHAR character = 0;
        if (LookUpEntity(name, character)) {
          // Here the ending character is removed whichever it is.
          text.Delete(amp, end - amp + 1);
          text.Insert(amp, character);
        }
      }
    }
    // Continues after the inserted character, so nothing is decoded twice: "&amp;lt;" becomes
    // "&lt;" and stays so.
    amp = text.Find(u'&', amp + 1);
  }
}

// Escapes by character number, not by UTF-8 bytes: 0xE9 gives %E9, and characters above 0xFF pass
// unchanged. A space becomes %20 and a plus %2B, so neither is confused with the form encoding's
// plus for a space.
CString EscapeFormValue(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    bool escape = c <= 0x26 || c == 0x2B || c == 0x2C || c == 0x2F || (c >= 0x3A && c <= 0x40) ||
                  (c >= 0x5B && c <= 0x5E) || c == 0x60 || (c >= 0x7B && c <= 0x7E) || (c >= 0x80 && c <= 0xFF);
    if (escape) {
      AppendPercent(out, c);
    } else {
      out += c;
    }
  }
  return out;
}

// Encodes for a URL path: slashes stay, and characters beyond ASCII go out as their UTF-8 bytes,
// so 0xE9 gives %C3%A9. A percent sign is escaped too, so text that is already encoded is encoded
// again: "%20" becomes "%2520".
CString EscapePathValue(const CString& text) {
  static const char kReserved[] = "\"#%<>?[\\]^`{|}";
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    char32_t c = text[i];
    // A surrogate pair is joined into one character before encoding, as UTF-8 needs the whole
    // number; 0xD83D and 0xDE00 give 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.GetLength() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c <= 0x20 || c == 0x7F) {
      AppendPercent(out, c);
    } else if (c < 0x80) {
      // Zero was handled above; strchr would otherwise match it with the terminator of the list.
      if (std::strchr(kReserved, static_cast<char>(c))) {
        AppendPercent(out, c);
      } else {
        out += static_cast<WCHAR>(c);
      }
    } else {
      unsigned char bytes[4];
      int n = 0;
      if (c < 0x800) {
        bytes[n++] = 0xC0 | (c >> 6);
      } else if (c < 0x10000) {
        bytes[n++] = 0xE0 | (c >> 12);
        bytes[n++] = 0x80 | ((c >> 6) & 0x3F);
      } else {
        bytes[n++] = 0xF0 | (c >> 18);
        bytes[n++] = 0x80 | ((c >> 12) & 0x3F);
        bytes[n++] = 0x80 | ((c >> 6) & 0x3F);
      }
      // The two-, three- and four-byte forms alike end with the lowest six bits.
      bytes[n++] = 0x80 | (c & 0x3F);
      for (int k = 0; k < n; ++k) AppendPercent(out, bytes[k]);
    }
  }
  // A segment of only "." or ".." would be resolved away on the way: its dots travel encoded.
  CString kept;
  int start = 0;
  for (;;) {
    int slash = out.Find(u'/', start);
    CString segment = slash >= 0 ? out.Mid(start, slash - start) : out.Mid(start);
    // Done after the escaping loop, which would have turned the new percent signs into %25. The
    // path "a/../b" becomes "a/%2E%2E/b".
    if (segment == u"." || segment == u"..") segment.Replace(u".", u"%2E");
    kept += segment;
    if (slash < 0) break;
    kept += u'/';
    start = slash + 1;
  }
  return kept;
}

CString MakeAbsoluteUrl(const CString& link, const CString& server, const CString& basePath) {
  WriteRunLogF(u"MakeAbsoluteUrl('%s')", RedactUrlCredentials(link).GetString());
  if (StartsWithNoCase(link, u"http://") || StartsWithNoCase(link, u"https://") || StartsWithNoCase(link, u"file://")) {
    return link;
  }
  CString out;
  if (link.GetLength() > 0 && link[0] == u'/') {
    out.Format(u"http://%s%s", server.GetString(), link.GetString());
  } else {
    out.Format(u"http://%s%s%s", server.GetString(), basePath.GetString(), link.GetString());
  }
  return out;
}

// The query is cut first, since a slash inside it is no folder: "/a/b?c=/d" gives "/a/". Without a
// slash the result is empty.
CString UrlDirectory(const CString& url) {
  int query = url.Find(u'?');
  CString cut = query >= 0 ? url.Left(query) : url;
  int slash = cut.ReverseFind(u'/');
  return slash >= 0 ? cut.Left(slash + 1) : CString();
}

CString UrlLastSegment(const CString& url) {
  int query = url.Find(u'?');
  CString cut = query >= 0 ? url.Left(query) : url;
  int slash = cut.ReverseFind(u'/');
  return slash >= 0 ? cut.Mid(slash + 1) : cut;
}

CString NormalizeUrlHost(const CString& url) {
  int scheme = url.Find(u"://");
  if (scheme < 0) return url;
  int start = scheme + 3;
  int slash = url.Find(u'/', start);
  CString host = slash >= 0 ? url.Mid(start, slash - start) : url.Mid(start);
  host.MakeLower();
  return url.Left(start) + host + (slash >= 0 ? url.Mid(slash) : CString());
}

// Builds server, folder, base name, query and extension into one relative path. The query goes
// before the extension, so the file keeps its type: "/d/p.php?x=1,2" on a.com gives
// "a.com\d\p_x1_2.php". A file URL just loses its seven-character prefix and gets backslashes.
CString UrlToFileName(const CString& url, int forceHtml) {
  WriteRunLogF(u"UrlToFileName('%s')", RedactUrlCredentials(url).GetString());
  if (StartsWithNoCase(url, u"file://")) {
    CString out = url.Mid(7);
    out.Replace(u'/', u'\\');
    return out;
  }
  int service = 0;
  CString server, object;
  unsigned short port = 0;
  ParseUrl(url.GetString(), service, server, object, port);

  int fragment = object.ReverseFind(u'#');
  if (fragment >= 0) object = object.Left(fragment);
  CString folder = UrlDirectory(object);
  CString filePart = object.Mid(folder.GetLength());
  CString query;
  int mark = filePart.ReverseFind(u'?');
  if (mark >= 0) {
    query = filePart.Mid(mark);
    filePart = filePart.Left(mark);
  }
  CString extension, base = filePart;
  int dot = filePart.ReverseFind(u'.');
  if (dot >= 0) {
    extension = filePart.Mid(dot);
    base = filePart.Left(dot);
  }
  // An address that ends in a slash has no file name and is stored as index.html.
  if (base.IsEmpty()) {
    base = u"index";
    extension = u".html";
  }
  // Gives the page an HTML extension in place of another one; .htm is accepted as it is.
  if (forceHtml && extension.CompareNoCase(u".html") != 0 && extension.CompareNoCase(u".htm") != 0) {
    extension = u".html";
  }
  query.Replace(u'?', u'_');
  query.Replace(u',', u'_');
  // Slashes left in the query would act as extra folders in the path.
  query.Remove(u'/');
  query.Remove(u'\\');
  folder.Replace(u'/', u'\\');

  CString out;
  out.Format(u"%s%s%s%s%s", server.GetString(), folder.GetString(), base.GetString(), query.GetString(),
             extension.GetString());
  for (WCHAR c : {u'&', u'=', u'%', u'\'', u'"', u';', u':'}) out.Remove(c);
  if (out.GetLength() > 250) out = out.Left(250);
  return out;
}

// "localhost" names the local machine in the file URLs.
CString MakeOfflineUrl(const CString& folder, const CString& fileName) {
  WriteRunLog(u"MakeOfflineUrl()");
  CString out = CString(u"file://localhost") + folder + u"/" + fileName;
  out.Replace(u'\\', u'/');
  return out;
}

// Takes a complete path, which must likewise begin with its own separator.
CString MakeOfflineUrl(const CString& path) {
  WriteRunLog(u"MakeOfflineUrl()");
  CString out = CString(u"file://localhost") + path;
  out.Replace(u'\\', u'/');
  return out;
}
