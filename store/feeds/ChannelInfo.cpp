// The channel's information page and its error article.
#include "ChannelInfo.h"

#include <tinyxml.h>

#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "CRSSXML.h"
#include "FeedText.h"
#include "FeedXml.h"
#include "TimeFunctions.h"
#include "Translation.h"

namespace {

// Element names the information page shows, paired with their captions. The order here does not
// affect the page, whose rows follow the feed.
const ChannelElement kChannelElements[] = {
    {"title", u"Title"},
    {"link", u"Link"},
    {"description", u"Description"},
    {"language", u"Language"},
    {"copyright", u"Copyright"},
    {"managingEditor", u"ManagingEditor"},
    {"webMaster", u"WebMaster"},
    {"pubDate", u"Published Date"},
    {"lastBuildDate", u"Last Build Date"},
    {"category", u"Category"},
    {"generator", u"Generator"},
    {"docs", u"Docs"},
    {"cloud", u"Cloud"},
    {"ttl", u"TTL"},
    {"image", u"Image"},
    {"textInput", u"TextInput"},
    {"skipHours", u"SkipHours"},
    {"skipDays", u"SkipDays"},
};

}  // namespace

// The result points into the static table, so it stays valid and must not be freed; null means the
// element gets no row.
const ChannelElement* FindChannelElement(const char* name) {
  for (const ChannelElement& e : kChannelElements)
    if (NameIs(name, e.name)) return &e;
  return nullptr;
}

// Rows come only from a channel directly under the root. Without a document or such a child the
// page is still closed properly and holds just the version or no-details line. Earlier content of
// out is replaced.
CString& CRSSXML::BuildChannelInfoHtml(CString& out) {
  out = u"<HTML><BODY>";
  TiXmlElement* channel = nullptr;
  if (m_pDocument) {
    if (TiXmlElement* root = m_pDocument->RootElement()) {
      HandleNode(nullptr, root);
      channel = root->FirstChildElement("channel");
    }
  }
  if (kind == FeedKindRss20) {
    out += u"<B>";
    out += Translate(u"RSS Version");
    out += u": </B>2.0<BR>";
  } else {
    out += Translate(u"No details Available");
    out += u".<BR>";
  }
  if (channel) {
    for (TiXmlElement* child = channel->FirstChildElement(); child; child = child->NextSiblingElement()) {
      const ChannelElement* row = FindChannelElement(child->Value());
      // Unlisted elements are skipped, while a repeated one, such as two category elements, gives
      // a row each time.
      if (!row) continue;
      CString text = ElementText(child);
      if (text.IsEmpty()) continue;
      // Feed text is shown as text, never as markup of the page.
      out.AppendFormat(u"<B>%s: </B>%s<BR>\n", row->caption, EscapeHtml(text).GetString());
    }
  }
  out += u"</BODY></HTML>";
  return out;
}

CString CRSSXML::BuildChannelInfoHtml() {
  CString out;
  BuildChannelInfoHtml(out);
  return out;
}

// Finds the article by the fixed link that WriteErrorArticle stores it under. The 1 is returned
// whether or not there was such an article.
int CRSSXML::DeleteErrorArticle() {
  CRSSBinFile file(1);
  file.Open(GetBinPath(), 0, 0);
  file.DeleteArticle(ErrorArticleLink);
  return 1;
}

// Removes the previous error article first, since each one is stored under the same link. That
// call's file object is gone before this one opens the same path. The result is whatever
// AddChannelItem returns.
int CRSSXML::WriteErrorArticle(CString errorText) {
  DeleteErrorArticle();
  CRSSBinFile file(1);
  file.Open(GetBinPath(), 0, 0);
  errorText.Trim();
  CString description = Translate(u"An error occured while attempting to download the channel data:");
  description += EscapeHtml(errorText);
  description += u".";
  return file.AddChannelItem(Translate(u"Error occured on last update"), CString(ErrorArticleLink), CString(),
                             LocalTimeText(), ReadFlagUnread, ArticleKindError, description, CString());
}
