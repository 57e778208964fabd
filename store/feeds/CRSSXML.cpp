#include "CRSSXML.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <tinyxml.h>

#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "ChannelInfo.h"
#include "FeedBytes.h"
#include "FeedPictures.h"
#include "FeedSettings.h"
#include "FeedText.h"
#include "FeedUrl.h"
#include "FeedXml.h"
#include "FeedDates.h"
#include "RunLog.h"
#include "TextUtilities.h"
#include "TimeFunctions.h"
#include "Translation.h"
#include "XmlWriter.h"

const WCHAR AdvertImageDomain[] = u"doubleclick.net";

int PageFileCounter = 0;
int ImageFileCounter = 0;

namespace {

// The markup of an xhtml content: the children of its wrapping div (or of the element when there is none).
std::string XhtmlMarkup(const TiXmlElement* content) {
  const TiXmlNode* holder = content;
  const TiXmlElement* only = content->FirstChildElement();
  if (only && !only->NextSiblingElement()) {
    const char* name = only->Value();
    const char* colon = strrchr(name, ':');
    bool onlyNode = true;
    for (const TiXmlNode* n = content->FirstChild(); n; n = n->NextSibling())
      if (n != only && n->ToText()) onlyNode = false;
    if (onlyNode && NameIs(colon ? colon + 1 : name, "div")) holder = only;
  }
  return WriteXmlMarkup(*holder);
}

bool HasChildElement(const TiXmlElement* element) { return element->FirstChildElement() != nullptr; }

// A text construct of type "text": plain text, which the stored HTML must show as it is.
bool IsPlainTextType(const char* type) { return type && (NameIs(type, "text") || NameIs(type, "text/plain")); }

// The HTML of a description, summary or content: markup that the element holds as elements is taken as markup
// (an xhtml div gives its inner markup), a text of type "text" is escaped, any other text is HTML already.
std::string DescriptionHtml(const TiXmlElement* element) {
  const char* type = AttributeNoCase(element, "type");
  if ((type && NameIs(type, "xhtml")) || HasChildElement(element)) return XhtmlMarkup(element);
  std::string text = ElementUtf8Text(element);
  return IsPlainTextType(type) ? EscapeHtmlUtf8(text) : text;
}

// What a reader sees of an element: its texts and those of every element inside it, in document order.
void AppendVisibleText(const TiXmlNode* node, std::string& out, int depth) {
  if (depth > 600) return;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (const TiXmlText* text = child->ToText()) out += text->ValueStr();
    else if (child->ToElement()) AppendVisibleText(child, out, depth + 1);
  }
}

CString FileNameOf(const CString& path, CString* folder = nullptr) {
  int slash = path.ReverseFind(u'\\');
  int other = path.ReverseFind(u'/');
  if (other > slash) slash = other;
  if (folder) *folder = path.Left(slash + 1);
  return path.Mid(slash + 1);
}

// Whether the text holds more than white space, as CString::Trim sees it.
bool HasText(const std::string& text) {
  for (char c : text)
    if (c > ' ' && c < 0x7F) return true;
  return !Utf8ToWide(text.data(), text.size()).Trim().IsEmpty();
}

int NowSeconds() {
  CeTimeValue t = 0;
  CeTime(&t);
  return static_cast<int>(t);
}

// Links and ids as the article file keeps them, cut before any comparison.
CString CutKey(const CString& key) { return CutArticleKey(key.GetString()); }

}  // namespace

struct CRSSXML::Item {
  CString title, link, id, date, pageFile;
  std::string content, summary;  // as the feed gives them, UTF-8
  CString description;
  const TiXmlElement* linkElement = nullptr;
  int readFlag = 0;
  // (address, local name) of the pictures this item queues, and where each address stands in that list.
  std::vector<std::pair<CString, CString>> pictures;
  std::unordered_map<std::u16string, size_t> pictureNames;
};

CRSSXML::CRSSXML(FeedNodeCallback nodeCallback, CancelCallback cancelCallback, void* callbackContext, int readLimit)
    : kind(FeedKindOther),
      nodeCallback(nodeCallback),
      cancelCallback(cancelCallback),
      callbackContext(callbackContext),
      articleLimit(readLimit ? ReadArticlesNumber() : 0) {}

CRSSXML::~CRSSXML() = default;

namespace {

bool ReadWholeFile(const WCHAR* path, std::string& bytes) {
  FILE* file = _wfopen(path, u"rb");
  if (!file) return false;
  bool ok = fseek(file, 0, SEEK_END) == 0;
  long size = ok ? ftell(file) : -1;
  ok = ok && size >= 0 && fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    size_t got = size ? fread(bytes.data(), 1, bytes.size(), file) : 0;
    // A file that grew or shrank meanwhile: take what is there.
    bytes.resize(got);
    char more[16384];
    while (size_t n = fread(more, 1, sizeof(more), file)) bytes.append(more, n);
    ok = !ferror(file);
  }
  fclose(file);
  return ok;
}

}  // namespace

int CRSSXML::LoadRepaired(const WCHAR* path, bool walk) {
  std::string bytes;
  if (!path || wcslen(path) >= MAX_PATH || !ReadWholeFile(path, bytes))
    return walk ? CTiXML::LoadAndWalk(path) : CTiXML::LoadFile(path);
  SetPath(path, 0);
  return LoadFromMemory(bytes.data(), bytes.size(), walk);
}

int CRSSXML::LoadFile(const WCHAR* path) { return LoadRepaired(path, false); }

int CRSSXML::LoadAndWalk(const WCHAR* path) { return LoadRepaired(path, true); }

int CRSSXML::LoadFromMemory(const char* data, size_t length, bool walk) {
  std::string repaired;
  if (data && RepairStrayAmpersands(data, length, repaired))
    return CTiXML::LoadFromMemory(repaired.data(), repaired.size(), walk);
  return CTiXML::LoadFromMemory(data, length, walk);
}

bool CRSSXML::Cancelled(void* element) { return cancelCallback && cancelCallback(element) != 0; }

CString CRSSXML::ElementText(const TiXmlElement* element) {
  const TiXmlNode* first = element->FirstChild();
  const TiXmlText* only = first ? first->ToText() : nullptr;
  if (only && !first->NextSibling()) return Utf8ToWide(only->ValueStr().data(), only->ValueStr().size());
  std::string text = ElementUtf8Text(element);
  return Utf8ToWide(text.data(), text.size());
}

CString CRSSXML::TitleText(const TiXmlElement* element) {
  if (!HasChildElement(element)) return ElementText(element);
  // Inline markup inside a title: its visible text.
  std::string text;
  AppendVisibleText(element, text, 0);
  return Utf8ToWide(text.data(), text.size());
}

CString CRSSXML::BaseOf(const TiXmlElement* element) {
  // The nearest element that gives an xml:base; its value is resolved against the base of the elements around it.
  while (element && !element->Attribute("xml:base")) {
    const TiXmlNode* parent = element->Parent();
    element = parent ? parent->ToElement() : nullptr;
  }
  if (!element) return CString();
  if (basesKnown) {
    if (auto found = resolvedBases.find(element); found != resolvedBases.end()) return found->second;
  }
  CString own = ToWide(element->Attribute("xml:base"));
  own.Trim();
  const TiXmlNode* parent = element->Parent();
  CString outer = parent && parent->ToElement() ? BaseOf(parent->ToElement()) : CString();
  CString base = outer.IsEmpty() ? own : ResolveFeedUrl(outer, own);
  if (basesKnown) resolvedBases.emplace(element, base);
  return base;
}

CString CRSSXML::ResolveAgainstBase(const TiXmlElement* element, const CString& link) {
  if (link.IsEmpty() || !UrlScheme(link).IsEmpty()) return link;
  CString base = BaseOf(element);
  return base.IsEmpty() ? link : ResolveFeedUrl(base, link);
}

void CRSSXML::HandleNode(TiXmlElement* parent, TiXmlElement* element) {
  if (!m_pDocument || !element) return;
  const char* name = element->Value();
  if (NameIs(name, "rdf:RDF")) {
    kind = FeedKindRdf;
    return;
  }
  if (!NameIs(name, "rss")) return;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (!NameIs(a->Name(), "version")) continue;
    if (NameIs(a->Value(), "2.0")) kind = FeedKindRss20;
    else if (NameIs(a->Value(), "0.91")) kind = FeedKindRss091;
  }
}

CString CRSSXML::GetBinPath() {
  CString folder;
  CString name = FileNameOf(GetPath(), &folder);
  if (!ReplaceNoCase(name, u"~.xml", u".bin") && !ReplaceNoCase(name, u".xml", u".bin")) name += u".bin";
  return folder + name;
}

int CRSSXML::GetChannelImageUrl(CString& out) {
  if (!m_pDocument) return 0;
  TiXmlElement* root = m_pDocument->RootElement();
  TiXmlElement* channel = root ? root->FirstChildElement("channel") : nullptr;
  TiXmlElement* image = channel ? channel->FirstChildElement("image") : nullptr;
  TiXmlElement* url = image ? image->FirstChildElement("url") : nullptr;
  if (!url) return 0;
  out = ElementText(url).Trim();
  out = ResolveAgainstBase(url, out);
  return 1;
}

int CRSSXML::GetChannelTitle(CString& out) {
  if (!m_pDocument) return 0;
  TiXmlElement* root = m_pDocument->RootElement();
  if (!root) return 0;
  TiXmlElement* holder = root->FirstChildElement("channel");
  if (!holder) holder = m_pDocument->FirstChildElement("feed");
  TiXmlElement* title = holder ? holder->FirstChildElement("title") : nullptr;
  if (!title) return 0;
  // Decoded like an item's title: RSS 0.91 titles carry the named references its document type defines.
  out = TitleText(title);
  if (!IsPlainTextType(AttributeNoCase(title, "type"))) DecodeHtmlEntities(out);
  out.Trim();
  return 1;
}

CString CRSSXML::AlternateHref(const TiXmlElement* link) {
  // A link without "rel" is the alternate link.
  const char* rel = AttributeNoCase(link, "rel");
  if (rel && !NameIs(rel, "alternate")) return CString();
  const char* href = AttributeNoCase(link, "href");
  if (!href) return CString();
  CString address = ToWide(href);
  address.Trim();
  return ResolveAgainstBase(link, address);
}

int CRSSXML::GetChannelLink(CString& out) {
  if (!m_pDocument) return 0;
  TiXmlElement* root = m_pDocument->RootElement();
  if (root) {
    if (TiXmlElement* channel = root->FirstChildElement("channel")) {
      TiXmlElement* link = channel->FirstChildElement("link");
      if (!link) return 0;
      out = ResolveAgainstBase(link, ElementText(link).Trim());
      return 1;
    }
  }
  TiXmlElement* feed = m_pDocument->FirstChildElement("feed");
  if (!feed) return 0;
  for (TiXmlElement* e = feed->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (!NameIs(e->Value(), "link")) continue;
    CString address = AlternateHref(e);
    if (!address.IsEmpty()) {
      out = address;
      return 1;
    }
  }
  return 0;
}

CString CRSSXML::GetChannelImageUrl() {
  CString out;
  GetChannelImageUrl(out);
  return out;
}

CString CRSSXML::GetChannelTitle() {
  CString out;
  GetChannelTitle(out);
  return out;
}

CString CRSSXML::GetChannelLink() {
  CString out;
  GetChannelLink(out);
  return out;
}

int CRSSXML::UpdateChannel() {
  if (!m_pDocument) return UpdateChannelNoFeed;
  imageJobs.clear();
  readIds.clear();
  seenLinks.clear();
  seenLinkSet.clear();
  seenItemKeys.clear();
  queuedPictures.clear();
  // Each element's base is resolved once per update.
  resolvedBases.clear();
  basesKnown = true;
  struct ForgetBases {
    CRSSXML& parser;
    ~ForgetBases() {
      parser.basesKnown = false;
      parser.resolvedBases.clear();
    }
  } forgetBases{*this};

  TiXmlElement* top = m_pDocument->FirstChildElement("rss");
  TiXmlElement* rdf = m_pDocument->FirstChildElement("rdf:RDF");
  if (!top) top = rdf;
  TiXmlElement* container = nullptr;
  const char* itemName = "item";
  if (top) {
    container = rdf ? rdf : top->FirstChildElement("channel");
  } else {
    container = m_pDocument->FirstChildElement("feed");
    itemName = "entry";
  }
  if (!container) return UpdateChannelNoFeed;

  int limit = ReadArticlesNumber();
  CString binPath = GetBinPath();
  CRSSBinFile file(1);
  // The stored articles are read once; a file that exists but cannot be read (held elsewhere too long) ends the
  // update before anything is decided on it, so no stored article is taken for a new one.
  file.Open(binPath, 0, 1);
  if (!file.IsLoaded() && GetFileAttributes(binPath) != INVALID_FILE_ATTRIBUTES) {
    WriteRunLog(u"CRSSXML::UpdateChannel() cannot read the article file.");
    return UpdateChannelWriteFailed;
  }
  channelScheme = UrlScheme(GetChannelLink());
  downloadImages = ReadSettingInt(u"DownloadImage", 1) ? 1 : 0;

  int handled = 0;
  for (TiXmlElement* item = container->FirstChildElement(); item; item = item->NextSiblingElement()) {
    if (Cancelled(item)) break;
    if (strcmp(item->Value(), itemName) != 0) continue;
    if (ParseItem(item, file) == 1 && ++handled >= limit) break;
  }
  // The read marks of the feed, all in one pass over the file.
  file.MarkLinksRead(readLinks);
  readLinks.clear();

  // The loaded copy is not needed for the append; the trim below reads the file afresh.
  file.Open(binPath, 0, 0);
  if (!file.SaveBufToFile()) {
    // The articles are not stored: no pictures are fetched for them, and the next update finds them again.
    downloadImages = -1;
    imageJobs.clear();
    WriteRunLog(u"CRSSXML::UpdateChannel() cannot append the new articles.");
    return UpdateChannelWriteFailed;
  }
  downloadImages = -1;
  file.Open(binPath, 1, 1);
  // The purge reads the whole file again: only when the index holds more articles than the limit.
  if (file.GetDateIndexCount() > file.ArticlesNumber) file.DeleteOldest(0);
  // So does the removal: only when the loaded copy holds an error article.
  if (file.FindItem(ErrorArticleLink, nullptr)) file.DeleteArticle(ErrorArticleLink);
  return UpdateChannelDone;
}

void CRSSXML::SetNameBases(const CString& binPath) {
  nameBinPath = binPath;
  CString name = FileNameOf(binPath);
  int first = name.Find(u'.');
  int last = name.ReverseFind(u'.');
  pageNameBase = first >= 0 ? name.Left(first) : name;
  pictureNameBase = last >= 0 ? name.Left(last) : name;
}

namespace {

// base + "-%08d-%03d" of seconds and counter + ending, as Format would write it.
CString UniqueFileName(const CString& base, int seconds, int counter, const WCHAR* ending) {
  WCHAR digits[32];
  int n = 0;
  auto put = [&](int value, int width) {
    WCHAR reversed[12];
    int k = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      reversed[k++] = static_cast<WCHAR>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    digits[n++] = u'-';
    if (value < 0) digits[n++] = u'-', --width;
    for (int pad = k; pad < width; ++pad) digits[n++] = u'0';
    while (k) digits[n++] = reversed[--k];
  };
  put(seconds, 8);
  put(counter, 3);
  CString name;
  name.Preallocate(base.GetLength() + n + 8);
  name += base;
  name.Append(digits, n);
  name += ending;
  return name;
}

}  // namespace

CString CRSSXML::MakePageFileName() {
  return UniqueFileName(pageNameBase, NowSeconds(), ++PageFileCounter, u".htm");
}

CString CRSSXML::MakePictureName(const CString& extension) {
  return UniqueFileName(pictureNameBase, NowSeconds(), ++ImageFileCounter, extension.GetString());
}

bool CRSSXML::IsLinkTaken(const CString& link, CRSSBinFile& file) {
  return seenLinkSet.count(std::u16string(link.GetString(), link.GetLength())) ||
         file.IsKnownItem(link, CString(), CString()) > 0;
}

CString CRSSXML::UniqueLink(const CString& link, CRSSBinFile& file) {
  // link + "#" + the smallest number that no stored or queued article of the channel uses.
  CString base = CutArticleKey(link.Left(ArticleKeyMaxChars - 11).GetString());
  for (unsigned int n = 1;; ++n) {
    CString candidate;
    candidate.Format(u"%s#%u", base.GetString(), n);
    if (!IsLinkTaken(candidate, file)) return candidate;
  }
}

int CRSSXML::ParseItem(TiXmlElement* element, CRSSBinFile& file) {
  CString binPath = file.GetPath();
  if (binPath != nameBinPath) SetNameBases(binPath);
  Item item;
  if (!ReadItem(element, item)) return 0;
  return StoreItem(item, file);
}

int CRSSXML::ReadItem(TiXmlElement* element, Item& item) {
  int result = 1;

  // Pass 1: the link from "link" elements, else from a "guid" that is a permanent link.
  for (int pass = 0; pass < 2 && item.link.IsEmpty(); ++pass) {
    const char* want = pass == 0 ? "link" : "guid";
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (Cancelled(child)) {
        result = 0;
        break;
      }
      if (!NameIs(child->Value(), want)) continue;
      if (pass == 1) {
        const char* permaLink = AttributeNoCase(child, "isPermaLink");
        if (permaLink && NameIs(permaLink, "false")) continue;
      }
      item.link = ElementText(child).Trim();
      item.linkElement = child;
    }
  }
  if (item.linkElement) item.link = ResolveAgainstBase(item.linkElement, item.link);

  // Pass 2: the item's fields.
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (Cancelled(child)) return 0;
    const char* name = child->Value();
    if (NameIs(name, "title")) {
      item.title = TitleText(child);
      // A title of type "text" is plain text: what looks like a reference in it is text too.
      if (!IsPlainTextType(AttributeNoCase(child, "type"))) DecodeHtmlEntities(item.title);
      item.title.Trim();
      WriteRunLog(item.title);
    } else if (NameIs(name, "id")) {
      item.id = ElementText(child).Trim();
    } else if (NameIs(name, "guid")) {
      const char* permaLink = AttributeNoCase(child, "isPermaLink");
      if (permaLink && NameIs(permaLink, "false")) item.id = ElementText(child).Trim();
    } else if (NameIs(name, "published") || NameIs(name, "pubDate") || NameIs(name, "dc:date")) {
      item.date = ElementText(child).Trim();
    } else if (NameIs(name, "updated")) {
      if (item.date.IsEmpty()) item.date = ElementText(child).Trim();
    } else if (NameIs(name, "category")) {
      const char* label = AttributeNoCase(child, "label");
      if (label && NameIs(label, "read")) item.readFlag = 2;
    } else if (NameIs(name, "link")) {
      if (item.link.IsEmpty()) item.link = AlternateHref(child);
    } else if (NameIs(name, "description") || NameIs(name, "summary")) {
      std::string text = DescriptionHtml(child);
      if (HasText(text)) item.summary.swap(text);
    } else if (NameIs(name, "content:encoded") || NameIs(name, "content")) {
      std::string text = DescriptionHtml(child);
      if (HasText(text)) item.content.swap(text);
    }
  }

  // Full content beats a summary; empty content falls back to the summary.
  const std::string& raw = item.content.empty() ? item.summary : item.content;
  item.description = DecodeFeedText(raw.data(), raw.size());
  if (!ScanPictures(item)) result = 0;
  if (!result) return 0;

  item.link = CutKey(item.link);
  item.id = CutKey(item.id);
  if (item.link.IsEmpty()) {
    // Never an empty link: one key identifies the article everywhere. The number follows from what the item
    // says, so the same item is found again at the next update.
    CString key = item.id.IsEmpty() ? item.title + u"\n" + Utf8ToWide(raw.data(), raw.size()) : item.id;
    item.link.Format(u"#%u", FeedTextHash(key));
  }
  return 1;
}

int CRSSXML::StoreItem(Item& item, CRSSBinFile& file) {
  std::u16string seenKey = item.id.IsEmpty() ? u"L" + std::u16string(item.link.GetString(), item.link.GetLength())
                                             : u"I" + std::u16string(item.id.GetString(), item.id.GetLength());
  bool queued = false;
  // An article file that cannot be read (-1) knows nothing for sure: nothing is taken for new.
  int known = file.IsKnownItem(item.link, item.title, item.id);
  if (known == 0 && !seenItemKeys.count(seenKey)) {
    if (item.date.IsEmpty()) item.date = LocalTimeText();
    CString link = item.link;
    // A known link with another title: a new article of its own, under a link that still leads to the page.
    if (IsLinkTaken(link, file)) link = UniqueLink(link, file);
    if (item.pageFile.IsEmpty()) item.pageFile = MakePageFileName();
    file.AddPendingItem(item.title, link, item.id, item.date, item.readFlag, ArticleFlagNone, item.description, item.pageFile);
    seenLinks.push_back(link);
    seenLinkSet.insert(std::u16string(link.GetString(), link.GetLength()));
    seenItemKeys.insert(seenKey);
    CString jobHead = EncodeJobField(link) + u"|" + item.pageFile + u"|";
    for (auto& picture : item.pictures) {
      CString source = EncodeJobField(picture.first);
      CString job;
      job.Preallocate(jobHead.GetLength() + source.GetLength() + 1 + picture.second.GetLength());
      job += jobHead;
      job += source;
      job += u'|';
      job += picture.second;
      imageJobs.push_back(std::move(job));
      queuedPictures[std::u16string(picture.first.GetString(), picture.first.GetLength())] = picture.second;
    }
    queued = true;
  }

  if (item.readFlag) {
    // Marking read keeps the full-text mark: 0 becomes 2, 1 becomes 3.
    if (!queued) readLinks.push_back(item.link);
    readIds.push_back(item.id);
  }
  return 1;
}

bool CRSSXML::DownloadImagesOn() {
  // Read once per update: the download of the pictures asks the setting again before it fetches them.
  return downloadImages >= 0 ? downloadImages != 0 : ReadSettingInt(u"DownloadImage", 1) != 0;
}

bool CRSSXML::ScanPictures(Item& item) {
  CString& text = item.description;
  if (text.Find(u'<') < 0 || !DownloadImagesOn()) return true;
  int length = text.GetLength();
  const WCHAR* original = text.GetString();
  CString out;
  int copied = 0;
  int p = 0;
  bool ok = true;
  for (;;) {
    if (Cancelled(nullptr)) {
      ok = false;
      break;
    }
    int start = 0, end = 0;
    if (!FindPictureSource(text, p, start, end)) break;
    p = end;
    CString address = PictureAddress(original + start, end - start);
    if (address.IsEmpty()) continue;
    if (address.GetLength() >= 2 && address[0] == u'/' && address[1] == u'/') address = (channelScheme.IsEmpty() ? CString(u"http") : channelScheme) + u":" + address;
    if (!IsWebAddress(address)) continue;  // not fetched: the address stays
    if (FindNoCase(address, AdvertImageDomain) >= 0) continue;

    std::u16string key(address.GetString(), address.GetLength());
    CString local;
    if (auto found = queuedPictures.find(key); found != queuedPictures.end()) {
      local = found->second;
    } else {
      // A picture the item names twice is fetched once.
      auto [own, added] = item.pictureNames.emplace(std::move(key), item.pictures.size());
      if (added) {
        if (nameBinPath.IsEmpty()) SetNameBases(GetBinPath());
        item.pictures.emplace_back(address, MakePictureName(PictureExtension(address)));
      }
      local = item.pictures[own->second].second;
    }
    if (out.IsEmpty()) out.Preallocate(length + 64);
    out.Append(original + copied, start - copied);
    out += local;
    copied = end;
    if (downloadImages < 0 && !DownloadImagesOn()) break;
  }
  if (copied) {
    out.Append(original + copied, length - copied);
    text = out;
  }
  return ok;
}

int CRSSXML::CountArticles(int& total, int& read) {
  CRSSBinFile file(1);
  file.Open(GetBinPath(), 0, 1);
  total = 0;
  read = 0;
  file.Reset();
  while (file.MoveNext()) {
    if ((static_cast<DWORD>(file.Type) & ArticleKindMask) != 0) continue;
    ++total;
    if (file.ReadFlag == ReadFlagRead || file.ReadFlag == ReadFlagReadFullText) ++read;
  }
  return 1;
}

namespace {

const char* const kItemElements[] = {"title",   "link",      "description", "author",  "category", "comments",
                                     "enclosure", "guid",    "pubDate",     "enclosure", "dc:date", "source"};

bool IsDateName(const char* name) { return strstr(name, "Date") || strstr(name, "date"); }

}  // namespace

CString CRSSXML::DateForReport(const CString& text) {
  WCHAR buffer[32] = {};
  // 0: already in the stored form, which is kept as it stands.
  if (!NormalizeFeedDate(text, buffer)) return text;
  buffer[31] = 0;
  return CString(buffer);
}

void CRSSXML::Walk(TiXmlElement* parent, TiXmlElement* node) {
  if (!m_pDocument || !node) return;
  HandleNode(parent, node);
  if (kind > FeedKindRss091 || !nodeCallback) return;
  for (TiXmlElement* channel = node->FirstChildElement(); channel; channel = channel->NextSiblingElement()) {
    if (strcmp(channel->Value(), "channel") != 0) continue;
    for (TiXmlElement* child = channel->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (Cancelled(child)) break;
      const char* name = child->Value();
      bool isItem = NameIs(name, "item");
      if (!isItem && !NameIs(name, "lastError")) {
        if (!FindChannelElement(name)) continue;
        CString text = ElementText(child);
        if (IsDateName(name)) text = DateForReport(text);
        nodeCallback(callbackContext, CString(u"channel"), ToWide(name), text);
        continue;
      }
      CString group = ToWide(name);
      for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next())
        if (NameIs(a->Name(), "status")) nodeCallback(callbackContext, group, u"#" + ToWide(a->Name()), ToWide(a->Value()));
      bool stop = false;
      for (TiXmlElement* grandchild = child->FirstChildElement(); grandchild && !stop;
           grandchild = grandchild->NextSiblingElement()) {
        if (Cancelled(grandchild)) break;
        for (const char* row : kItemElements) {
          if (Cancelled(grandchild)) {
            stop = true;
            break;
          }
          if (!NameIs(grandchild->Value(), row)) continue;
          CString text = ElementText(grandchild);
          if (isItem && IsDateName(grandchild->Value())) text = DateForReport(text);
          nodeCallback(callbackContext, group, ToWide(grandchild->Value()), text);
        }
      }
    }
  }
}
