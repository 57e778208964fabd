/*
 * Turns an article's raw HTML into the page the viewer gets, in two steps that the caller runs in
 * order. FilterArticleBody holds the body in a Text, whose lower-case copy makes the searches
 * ignore case, and passes it through the picture, link, width and element filters.
 * BuildArticlePageText then puts the heading, the online link and the date around the result. It
 * inserts the body as it stands, so the filter has to run first, while the plain-text fields are
 * escaped here.
 */
#include "ArticlePage.h"

#include <map>

#include "ArticleRecord.h"
#include "TimeFunctions.h"
#include "Translation.h"

namespace {

// The body and its lower-case copy, changed together.
struct Text {
  // A position found in lower is used directly in body, so both must keep the same length and line
  // up character by character.
  CString body;
  CString lower;

  explicit Text(const CString& from) : body(from), lower(from) { lower.MakeLower(); }
  // what must be in lower case, or it is never found.
  int Find(const WCHAR* what, int from) const { return lower.Find(what, from); }
  // Copies both strings whole on each call. That is acceptable for a few pictures; ReplaceEvery
  // and RemoveElements build their result in one pass instead.
  void Splice(int at, int count, const CString& with) {
    body = body.Left(at) + with + body.Mid(at + count);
    CString lowerWith = with;
    lowerWith.MakeLower();
    lower = lower.Left(at) + lowerWith + lower.Mid(at + count);
  }
};

// A name of a file right in the channel's folder: no folder part, no drive, no way up.
bool IsBareFileName(const CString& value) {
  // An empty value would make the path the folder itself. The colon test also turns away web
  // addresses, so those never reach the loader.
  if (value.IsEmpty()) return false;
  if (value.FindOneOf(u"\\/:") >= 0) return false;
  return value.Find(u"..") < 0;
}

// Gives each picture's src the name under which its bitmap is registered. With src=pic1.bmp at
// position 5 of the text, the value spans 9 to 17; the quoted newscontent01 is 15 characters
// instead of 8, so the search goes on at 17 + 7 = 24.
void FilterPictures(Text& text, const CString& folder, bool live, const PictureLoader& load,
                    std::vector<RegisteredPicture>* pictures) {
  // Only loaded pictures are entered. A repeated one reuses its name and bitmap and does not count
  // again towards the limit, while one that failed is tried again at its next occurrence.
  std::map<CString, CString> named;  // src value -> the name that replaced it
  int count = 0;
  int position = 0;
  for (;;) {
    int tag = text.Find(u"<img", position);
    if (tag < 0) break;
    int s = text.Find(u"src=", tag);
    if (s < 0) break;
    int blank = text.Find(u" ", s);
    int end = blank;
    if (end < 0) end = text.Find(u"\t", s);
    int close = text.Find(u">", s);
    if (end < 0) end = close;
    if (end < 0) break;
    if (close < 0 && blank >= 0) break;
    // The blank may lie beyond the tag, in the text after it. For src=a.gif directly followed by
    // the closing bracket, the bracket comes first and ends the value.
    if (close >= 0 && close < end) end = close;
    int start = s + 4;
    CString value = text.body.Mid(start, end - start);
    // Names already given by this filter stay as they are. Moving position on keeps the loop from
    // finding the same tag again.
    if (value.IsEmpty() || value.Find(u"newscontent") >= 0) {
      position = end;
      continue;
    }
    CString replacement;
    auto known = named.find(value);
    if (known != named.end()) {
      replacement = known->second;
    } else {
      HBITMAP bitmap = nullptr;
      // An empty std::function throws when called, hence the test of load. Past the limit, new
      // names count as not loaded and take one of the branches below.
      if (count < kMaxContentPictures && IsBareFileName(value) && load) bitmap = load(folder + value);
      if (bitmap) {
        // Counted only after a successful load, so the numbers have no gaps and follow the order
        // of pictures.
        ++count;
        CString name;
        name.Format(u"newscontent%02d", count);
        if (pictures) pictures->push_back({name, bitmap});
        replacement = u"\"" + name + u"\"";
        named[value] = replacement;
      } else if (live) {
        // In live mode the original address stays, so the viewer can still refer to the remote
        // picture.
        position = end;
        continue;
      } else {
        replacement = u"\"newsfiller\"";
      }
    }
    text.Splice(start, value.GetLength(), replacement);
    position = end + (replacement.GetLength() - value.GetLength());
  }
}

// One pass: the text between the places is copied once.
void ReplaceEvery(Text& text, const WCHAR* what, const CString& with, const CString& withInTag = CString()) {
  int length = static_cast<int>(wcslen(what));
  int at = text.Find(what, 0);
  if (at < 0) return;
  CString body, lower;
  int copied = 0;
  bool inTag = false;  // whether the place is inside a tag, followed from the last place on
  int scanned = 0;
  for (; at >= 0; at = text.Find(what, at + length)) {
    // scanned only moves forward, so tracking the tags costs one walk over the text however many
    // places there are. The positions refer to the old text, which stays unchanged until the end.
    for (; scanned < at; ++scanned) {
      WCHAR c = text.body.GetAt(scanned);
      if (c == u'<') inTag = true;
      if (c == u'>') inTag = false;
    }
    // An empty withInTag means one replacement serves both places.
    const CString& by = (!withInTag.IsEmpty() && inTag) ? withInTag : with;
    body.Append(text.body.GetString() + copied, at - copied);
    lower.Append(text.lower.GetString() + copied, at - copied);
    body += by;
    CString lowerBy = by;
    lowerBy.MakeLower();
    lower += lowerBy;
    // The search goes on behind the old text, so a replacement is never searched itself.
    copied = at + length;
  }
  body.Append(text.body.GetString() + copied, text.body.GetLength() - copied);
  lower.Append(text.lower.GetString() + copied, text.lower.GetLength() - copied);
  text.body = body;
  text.lower = lower;
}

// Cuts from open through the end of close. open comes without its closing bracket, so tags with
// attributes match too. An element that is never closed ends the search and stays, with all that
// follows it.
void RemoveElements(Text& text, const WCHAR* open, const WCHAR* close) {
  int closeLength = static_cast<int>(wcslen(close));
  CString body, lower;
  int copied = 0;
  int at = text.Find(open, 0);
  for (; at >= 0; at = text.Find(open, at)) {
    int end = text.Find(close, at);
    if (end < 0) break;
    body.Append(text.body.GetString() + copied, at - copied);
    lower.Append(text.lower.GetString() + copied, at - copied);
    copied = end + closeLength;
    at = copied;
  }
  // Any removal leaves copied above 0, so 0 means there is nothing to rebuild.
  if (copied == 0) return;
  body.Append(text.body.GetString() + copied, text.body.GetLength() - copied);
  lower.Append(text.lower.GetString() + copied, text.lower.GetLength() - copied);
  text.body = body;
  text.lower = lower;
}

}  // namespace

void FilterArticleBody(CString& body, const CString& folder, bool live, const PictureLoader& load,
                       std::vector<RegisteredPicture>* pictures) {
  Text text(body);
  FilterPictures(text, folder, live, load, pictures);
  if (!live) ReplaceEvery(text, u"http://", u"h t t p://");
  ReplaceEvery(text, u"width=", u"width&eq;");
  // Inside a tag the viewer decodes references in attributes: "&amp;#58;" stays disarmed after decoding.
  ReplaceEvery(text, u"width:", u"width&#58;", u"width&amp;#58;");
  RemoveElements(text, u"<script", u"</script>");
  RemoveElements(text, u"<style", u"</style>");
  RemoveElements(text, u"<textarea", u"</textarea>");
  RemoveElements(text, u"<iframe", u"</iframe>");
  body = text.body;
}

// Goes character by character, so the ampersand of an inserted reference is not escaped again.
// Text that already holds references is escaped once more and shows them literally.
CString EscapeHtmlText(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text.GetAt(i);
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

CString WithoutTapForDetails(const CString& title) {
  CString out = title;
  out.Replace(u": Tap for details.", u"");
  return out;
}

CString BuildArticlePageText(const ReaderArticle& article, bool hasLogo, const CString& filteredBody) {
  // The error article is known by its link alone. It gets a red title and no online link.
  bool error = article.link == ErrorArticleLink;
  CString page = u"<HTML><BODY style=\"word-break:break-all\" scroll=\"no\">";
  if (hasLogo) page += u"<P><img src=\"logo\"></P>";
  page += u"<b><font color=\"#000080\">";
  if (!hasLogo) page += u"<P>" + EscapeHtmlText(article.channelTitle) + u"</P>";
  page += article.wasRead ? u"</font></b><img src=\"news-read\">&nbsp;<B>"
                          : u"</font></b><img src=\"news-unread\">&nbsp;<B>";
  if (error)
    page += u"<font color=\"#FF0000\">" + EscapeHtmlText(article.title) + u"</font>";
  else
    page += EscapeHtmlText(article.title);
  page += u"</B><P>";
  page += filteredBody;
  // A stored full-text page needs no way to the online version, so it gets only the date line.
  if (!error && !article.fullText) {
    page += u"</P><P><a href=\"" + EscapeHtmlText(article.link) + u"\">" + Translate(u"Read More Online") +
            u"...</a></P><P align=\"left\"><font color=\"#C0C0C0\">" + Translate(u"Published");
  } else {
    page += u"</P><P align=\"left\"><font color=\"#C0C0C0\">" + Translate(u"Published");
  }
  page += u": " + FormatArticleDate(article.date) + u"</font></P>";
  page += u"<BR><BR><BR></BODY></HTML>";
  return page;
}
