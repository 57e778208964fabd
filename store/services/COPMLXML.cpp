/*
 * Keeps the channel list as an OPML tree in memory and saves it after changes. Channels are
 * outlines with an address, either directly under the body or inside top-level outlines that serve
 * as categories. The changing methods share one pattern: take the lock, copy the document with
 * Snapshot, edit the tree, then let Commit save it or put the copy back. New outlines get numbers
 * from a counter on the body, checked against the list and the disk. Loading reports outlines
 * through HandleNode, while AcceptDocument and OnLoadFailed decide whether the file may be saved
 * over.
 */
#include "COPMLXML.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>
#include <string>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "AppFolder.h"
#include "CCeFileFind.h"
#include "RunLog.h"

// Has the root and body that GetBody looks for, but no "nextID", so numbering in a fresh list
// starts at 100.
const char COPMLXML::kEmptyChannelList[] =
    "<?xml version=\"1.0\" ?><opml version=\"1.0\"><head>   <title>Channels</title>   <options />   <keywordList />   "
    "<updated /></head><body></body></opml>";

namespace {

// The mutex must be recursive: AddChannel holds it while EnsureBody may call CreateDefault, which
// takes it again.
typedef std::lock_guard<std::recursive_mutex> Guard;

// Accepts null, so results of ToElement() and RootElement() can be passed unchecked.
bool IsNamed(const TiXmlElement* element, const char* name) {
  return element && element->Value() && strcasecmp(element->Value(), name) == 0;
}

bool IsOutline(const TiXmlElement* element) { return IsNamed(element, "outline"); }

// A category is a top-level outline without a feed address.
bool IsCategory(const TiXmlElement* element) { return IsOutline(element) && !element->Attribute("xmlUrl"); }

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

// The number an attribute text names: decimal digits only, 1 to 999999999; else -1.
int StrictNumber(const char* text) {
  // Blanks around the digits are allowed, so " 12 " gives 12 and "007" gives 7, while "12a", "0",
  // an empty text and null give -1.
  if (!text) return -1;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  long long value = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
    value = value * 10 + (*text - '0');
    // Checked at each digit, so a long row of digits ends here before the value can overflow.
    if (value > 999999999) return -1;
  }
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (!digits || *text || value < 1) return -1;
  return static_cast<int>(value);
}

void CollectNumbers(const TiXmlNode* element, std::vector<int>& numbers, int depth) {
  // Bounds the recursion on deeply nested files; numbers below this depth are not collected.
  if (depth > 600) return;
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    int number = StrictNumber(child->Attribute("uniqueID"));
    if (number > 0) numbers.push_back(number);
    CollectNumbers(child, numbers, depth + 1);
  }
}

// True for folders as well as files, which IsNumberInUse relies on.
bool PathExists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

CString FolderOf(const CString& path) {
  int cut = path.ReverseFind(u'\\');
  return cut >= 0 ? path.Left(cut) : CString();
}

// The folders whose "ChNNN" folders and templates hold channel numbers: the list's own folder (when it has one) and
// the data root's ChannelData (when it is another).
std::vector<CString> NumberFolders(const CString& listPath) {
  std::vector<CString> folders;
  CString own = FolderOf(listPath);
  if (!own.IsEmpty()) folders.push_back(own);
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString data = CString(root) + u"\\ChannelData";
  // Compared without case, so a list that lies in ChannelData itself does not have its folder
  // searched twice.
  if (data.CompareNoCase(own) != 0) folders.push_back(data);
  return folders;
}

}  // namespace

COPMLXML::COPMLXML(OpmlAttributeCallback callback, void* context, int rssOnly)
    : m_callback(callback), m_context(context), m_bRssOnly(rssOnly), m_bSaveBlocked(false) {}

COPMLXML::~COPMLXML() = default;

CString COPMLXML::AttributeText(const TiXmlElement* element, const char* name) const {
  // A missing attribute and an empty one both come back as an empty string; callers that must tell
  // them apart test Attribute first.
  const std::string* value = element->Attribute(std::string(name));
  return value ? Trimmed(ToWide(*value)) : CString();
}

void COPMLXML::SetAttributeText(TiXmlElement* element, const char* name, const WCHAR* value) {
  // ToNarrow hands over an array that is deleted here once the element has taken its text. A null
  // value is stored as empty text.
  char* narrow = ToNarrow(value ? value : u"");
  element->SetAttribute(name, narrow);
  delete[] narrow;
}

// Under rss-only a feed whose type is neither "rss" nor "atom" is dropped with everything it holds; an outline
// without "xmlUrl" is a folder and is kept whatever its type.
bool COPMLXML::IsDropped(const TiXmlElement* element) const {
  // Example under rss-only: a feed of type " RSS " stays, since the type is trimmed and compared
  // without case, and one of type "html" is dropped.
  if (!m_bRssOnly || !IsOutline(element)) return false;
  bool feed = false;
  const TiXmlAttribute* type = nullptr;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (strcasecmp(a->Name(), "xmlUrl") == 0) feed = true;
    if (strcasecmp(a->Name(), "type") == 0 && !type) type = a;
  }
  // A feed without a type is kept.
  if (!feed || !type) return false;
  CString value = Trimmed(ToWide(type->ValueStr()));
  return value.CompareNoCase(u"rss") != 0 && value.CompareNoCase(u"atom") != 0;
}

void COPMLXML::SetOutlineCallback(OpmlOutlineCallback callback, void* context) {
  Guard guard(Lock());
  m_outlineCallback = callback;
  m_outlineContext = context;
}

// Reports one outline to the callbacks, attribute by attribute, then once more with an empty name
// and value to mark its end. An outline without attributes reports nothing, not even the end mark.
void COPMLXML::HandleNode(TiXmlElement* parent, TiXmlElement* element) {
  Guard guard(Lock());
  if (!IsOutline(element) || IsDropped(element)) return;
  // The ancestors are checked as well, because an outline inside a dropped feed looks acceptable
  // by itself.
  for (const TiXmlNode* above = parent; above; above = above->Parent())
    if (IsDropped(above->ToElement())) return;
  CString category;
  if (IsOutline(parent)) category = OutlineName(parent);
  std::vector<CString> folders;
  if (m_outlineCallback) {
    // Walks upwards and inserts at the front, so the folders arrive outermost first. The walk ends
    // at the first parent that is not an outline, normally the body.
    for (const TiXmlNode* above = parent; above && IsOutline(above->ToElement()); above = above->Parent())
      folders.insert(folders.begin(), OutlineName(above->ToElement()));
  }
  // Attributes straight from the element, so that a value holding "|" or ":" arrives whole.
  if (!element->FirstAttribute()) return;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    CString name = ToWide(a->NameTStr());
    CString value = Trimmed(ToWide(a->ValueStr()));
    if (m_callback) m_callback(m_context, category, name, value);
    if (m_outlineCallback) m_outlineCallback(m_outlineContext, folders, name, value);
  }
  if (m_callback) m_callback(m_context, category, CString(), CString());
  if (m_outlineCallback) m_outlineCallback(m_outlineContext, folders, CString(), CString());
}

// The outline's name: its "text" or "title", whichever comes last.
CString COPMLXML::OutlineName(const TiXmlElement* element) const {
  CString name;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (strcasecmp(a->Name(), "text") == 0 || strcasecmp(a->Name(), "title") == 0)
      name = Trimmed(ToWide(a->ValueStr()));
  return name;
}

// Compares with the trimmed attribute, so the address must come in trimmed. Unlike FindByAttribute
// it also descends into elements that are not outlines.
bool COPMLXML::HoldsAddress(const TiXmlNode* node, const CString& address, int depth) const {
  if (depth > 600) return false;
  for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (IsOutline(child) && child->Attribute("xmlUrl") && AttributeText(child, "xmlUrl") == address) return true;
    if (HoldsAddress(child, address, depth + 1)) return true;
  }
  return false;
}

// Deletes the document held, so element pointers taken from it earlier must not be used
// afterwards. The encoding is reset too, so that the next save writes UTF-8 without a byte order
// mark.
int COPMLXML::CreateDefault() {
  Guard guard(Lock());
  delete m_pDocument;
  m_pDocument = new TiXmlDocument();
  m_pDocument->Parse(kEmptyChannelList, nullptr, TIXML_ENCODING_UTF8);
  m_nEncoding = EncodingUtf8;
  m_bUtf8Bom = false;
  return 1;
}

TiXmlElement* COPMLXML::GetBody() const {
  if (!m_pDocument) return nullptr;
  TiXmlElement* root = m_pDocument->RootElement();
  if (!root) return nullptr;
  for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    if (IsNamed(child, "body")) return child;
  return nullptr;
}

// Replaces a document that has no body with the empty list. Callers therefore take their Snapshot
// first and fetch element pointers only afterwards.
TiXmlElement* COPMLXML::EnsureBody() {
  if (!m_pDocument) CreateDefault();
  TiXmlElement* body = GetBody();
  if (!body) {
    CreateDefault();
    body = GetBody();
  }
  return body;
}

// Returns the first match, or null; the parent is written only on a match. Stored values are
// trimmed before the exact comparison, so the value sought must have no outer blanks.
TiXmlElement* COPMLXML::FindByAttribute(const char* attribute, const WCHAR* value, TiXmlElement** parent) const {
  TiXmlElement* body = GetBody();
  if (!body || !value) return nullptr;
  // Depth first in document order, at any depth.
  std::vector<std::pair<TiXmlElement*, TiXmlElement*>> stack;  // (element, its parent)
  auto pushChildren = [&stack](TiXmlElement* element) {
    size_t at = stack.size();
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
      stack.emplace_back(child, element);
    // Only the children just pushed are reversed. With children A and B the stack ends in B, A, so
    // A and everything below it are visited before B.
    std::reverse(stack.begin() + at, stack.end());
  };
  pushChildren(body);
  while (!stack.empty()) {
    auto [element, above] = stack.back();
    stack.pop_back();
    // An element that is not an outline is skipped together with its contents.
    if (!IsOutline(element)) continue;
    if (element->Attribute(attribute) && AttributeText(element, attribute) == value) {
      if (parent) *parent = above;
      return element;
    }
    pushChildren(element);
  }
  return nullptr;
}

// Looks at the top level only and returns the first match. Adding ignores case, so "news" finds
// "News"; deleting asks for the exact text.
TiXmlElement* COPMLXML::FindCategory(const WCHAR* name, bool ignoreCase) const {
  TiXmlElement* body = GetBody();
  if (!body || !name) return nullptr;
  for (TiXmlElement* top = body->FirstChildElement(); top; top = top->NextSiblingElement()) {
    if (!IsCategory(top) || !top->Attribute("text")) continue;
    CString text = AttributeText(top, "text");
    if (ignoreCase ? text.CompareNoCase(name) == 0 : text == name) return top;
  }
  return nullptr;
}

// With inList false only the disk is asked.
bool COPMLXML::IsNumberInUse(int number, bool inList) const {
  std::vector<int> numbers;
  if (m_pDocument && inList) CollectNumbers(m_pDocument, numbers, 0);
  for (int used : numbers)
    if (used == number) return true;
  // Folders and templates left on disk belong to that number too.
  CString name;
  // At least three digits: 7 gives "\Ch007" and 1000 gives "\Ch1000".
  name.Format(u"\\Ch%03d", number);
  for (const CString& folder : NumberFolders(CString(m_szPath)))
    if (PathExists(folder + name) || PathExists(folder + name + u".tpl")) return true;
  return false;
}

// Hands out a number and moves the counter on in the document, so it must run after the Snapshot.
// Example: with "nextID" 105 and a folder Ch105 left on disk, it returns 106 and stores 107.
int COPMLXML::TakeChannelNumber(TiXmlElement* body) {
  const char* text = body->Attribute("nextID");
  int number = text ? StrictNumber(text) : 100;
  if (number < 1) {
    // Not a number: one past the highest number in the list.
    std::vector<int> numbers;
    CollectNumbers(m_pDocument, numbers, 0);
    // Numbers below 100 do not count here: a list holding 3, 120 and 140 continues at 141, and one
    // holding only 3 at 100.
    number = 100;
    for (int used : numbers)
      if (used >= number && used < 999999999) number = used + 1;
  }
  while (number < 999999999 && IsNumberInUse(number)) ++number;
  CString next;
  next.Format(u"%d", number + 1);
  SetAttributeText(body, "nextID", next);
  return number;
}

// A deep copy, or null when there is no document; Commit reads null as "there was none before".
std::unique_ptr<TiXmlDocument> COPMLXML::Snapshot() const {
  return std::unique_ptr<TiXmlDocument>(m_pDocument ? new TiXmlDocument(*m_pDocument) : nullptr);
}

// Ends a change: true when saved, otherwise the document goes back to the snapshot. A blocked save
// counts as a failure. After false, element pointers from before the call are dead, because the
// tree has been rebuilt or deleted.
bool COPMLXML::Commit(std::unique_ptr<TiXmlDocument> snapshot) {
  if (!m_bSaveBlocked && SaveDocument()) return true;
  if (m_pDocument && snapshot) {
    *m_pDocument = *snapshot;  // the object held stays the same
  } else {
    delete m_pDocument;
    m_pDocument = snapshot.release();
  }
  return false;
}

// Returns the channel's number, or 0 with the reason in refusal. Without a title or address only
// the category is created if it is new, and the result is 0 with the reason None.
int COPMLXML::AddChannel(const WCHAR* category, const WCHAR* title, const WCHAR* address, AddRefusal* refusal) {
  Guard guard(Lock());
  AddRefusal unused;
  AddRefusal& why = refusal ? *refusal : unused;
  why = AddRefusal::None;
  // Tested before anything changes, so a known address costs neither a number nor a save.
  if (title && address && GetBody()) {
    if (HoldsAddress(GetBody(), Trimmed(CString(address)), 0)) {
      why = AddRefusal::KnownAddress;
      return 0;
    }
  }
  // Taken before the empty list may replace a foreign document: a failed save puts that back too.
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  TiXmlElement* body = EnsureBody();
  if (!body) return 0;
  int number = TakeChannelNumber(body);
  CString numberText;
  numberText.Format(u"%d", number);

  TiXmlElement* place = body;
  if (category && *category) {
    place = FindCategory(category, true);
    if (!place) {
      TiXmlElement outline("outline");
      SetAttributeText(&outline, "type", u"rss");
      SetAttributeText(&outline, "text", category);
      // A category made for this channel carries the channel's own number.
      SetAttributeText(&outline, "uniqueID", numberText);
      // InsertEndChild adds a copy of the local element, so the channel must go into the returned
      // node and not into the local one.
      place = body->InsertEndChild(outline)->ToElement();
    }
  }
  if (!title || !address) {
    Commit(std::move(snapshot));
    return 0;
  }
  // Titles must differ, ignoring case, only among the direct children of one place; another
  // category may hold the same title.
  for (TiXmlElement* child = place->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (IsOutline(child) && AttributeText(child, "text").CompareNoCase(title) == 0) {
      // The number taken, and a counter already moved on, are saved even though the channel is
      // refused.
      Commit(std::move(snapshot));
      why = AddRefusal::TitleTaken;
      return 0;
    }
  }
  TiXmlElement channel("outline");
  SetAttributeText(&channel, "type", u"rss");
  SetAttributeText(&channel, "text", title);
  SetAttributeText(&channel, "uniqueID", numberText);
  SetAttributeText(&channel, "xmlUrl", address);
  place->InsertEndChild(channel);
  if (Commit(std::move(snapshot))) return number;
  why = AddRefusal::SaveFailed;
  return 0;
}

bool COPMLXML::HoldsChannelAddress(const WCHAR* address) {
  Guard guard(Lock());
  return address && GetBody() && HoldsAddress(GetBody(), Trimmed(CString(address)), 0);
}

namespace {

std::u16string Key(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

// Trims the addresses just as HoldsAddress does, so a lookup in the set gives the same answer as
// that walk. The depth limit is the same as well.
void CollectAddresses(const CTiXML& xml, const TiXmlNode* node, std::unordered_set<std::u16string>& addresses, int depth) {
  if (depth > 600) return;
  for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (IsOutline(child))
      if (const std::string* url = child->Attribute(std::string("xmlUrl"))) addresses.insert(Key(Trimmed(xml.ToWide(*url))));
    CollectAddresses(xml, child, addresses, depth + 1);
  }
}

}  // namespace

// Adds a batch with one snapshot and one save, following the rules of AddChannel. Entries are
// refused one by one, but a failed save undoes the whole batch. Returns how many were added;
// numbers and refusals run parallel to the input.
int COPMLXML::AddChannels(const std::vector<NewChannel>& channels, std::vector<int>* numbers,
                          std::vector<AddRefusal>* refusals) {
  Guard guard(Lock());
  if (numbers) numbers->assign(channels.size(), 0);
  if (refusals) refusals->assign(channels.size(), AddRefusal::None);
  if (channels.empty()) return 0;
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  TiXmlElement* body = EnsureBody();
  if (!body) {
    if (refusals) refusals->assign(channels.size(), AddRefusal::SaveFailed);
    return 0;
  }
  // What the one-by-one adds would look up each time, gathered once.
  std::unordered_set<std::u16string> addresses;
  CollectAddresses(*this, body, addresses, 0);
  std::vector<int> used;
  CollectNumbers(m_pDocument, used, 0);
  std::set<int> usedNumbers(used.begin(), used.end());
  // Folders and templates left on disk hold their numbers too (as IsNumberInUse finds them).
  std::set<int> onDisk;
  for (const CString& folder : NumberFolders(CString(m_szPath))) {
    CCeFileFind find;
    for (int more = find.FindFile(folder + u"\\Ch*"); more;) {
      // Moves on before the name is read, as this kind of find object expects, so the "continue"
      // below cannot repeat an entry.
      more = find.FindNextFile();
      CString name = find.GetFileName();
      // A template counts like its folder: "Ch105.tpl" and "Ch105" both give 105.
      if (name.GetLength() > 4 && name.Right(4).CompareNoCase(u".tpl") == 0) name = name.Left(name.GetLength() - 4);
      if (name.GetLength() < 3 || (name[0] | 0x20) != u'c' || (name[1] | 0x20) != u'h') continue;
      int number = 0;
      bool digits = true;
      for (int k = 2; k < name.GetLength() && digits; ++k) {
        // The bound is tested before multiplying, so the number stays at or below 999999999: a
        // ninth digit still fits, and a tenth ends the parse.
        digits = name[k] >= u'0' && name[k] <= u'9' && number < 100000000;
        number = number * 10 + (name[k] - u'0');
      }
      if (digits) onDisk.insert(number);
    }
  }
  // Holds the element of each category met so far with its lower-case titles; the empty key stands
  // for the body. The pointers stay valid because the loop only adds to the tree.
  std::map<std::u16string, std::pair<TiXmlElement*, std::unordered_set<std::u16string>>> places;  // lower-case category
  auto titlesOf = [&](TiXmlElement* place) {
    std::unordered_set<std::u16string> titles;
    for (TiXmlElement* child = place->FirstChildElement(); child; child = child->NextSiblingElement())
      if (IsOutline(child)) titles.insert(Key(AttributeText(child, "text").MakeLower()));
    return titles;
  };
  // Works as TakeChannelNumber does, but asks the gathered sets in place of walking the list and
  // the disk for each channel.
  auto takeNumber = [&]() {
    const char* text = body->Attribute("nextID");
    int number = text ? StrictNumber(text) : 100;
    if (number < 1) {
      number = 100;
      for (int n : usedNumbers)
        if (n >= number && n < 999999999) number = n + 1;
    }
    while (number < 999999999 && (usedNumbers.count(number) || onDisk.count(number))) ++number;
    // The tree is not walked again, so the set must learn of the number here.
    usedNumbers.insert(number);
    CString next;
    next.Format(u"%d", number + 1);
    SetAttributeText(body, "nextID", next);
    return number;
  };
  std::vector<size_t> added;
  std::vector<int> addedNumbers;
  for (size_t i = 0; i < channels.size(); ++i) {
    const NewChannel& channel = channels[i];
    CString address = Trimmed(channel.address);
    // Added addresses join the set, so a second entry with the same address in the batch is
    // refused as well.
    if (addresses.count(Key(address))) {
      if (refusals) (*refusals)[i] = AddRefusal::KnownAddress;
      continue;
    }
    // Taken before the title is checked, so a refused title uses up a number here too.
    int number = takeNumber();
    CString numberText;
    numberText.Format(u"%d", number);
    TiXmlElement* place = body;
    std::u16string placeKey = Key(CString(channel.category).MakeLower());
    auto found = places.find(placeKey);
    if (found == places.end()) {
      if (!channel.category.IsEmpty()) {
        place = FindCategory(channel.category, true);
        if (!place) {
          TiXmlElement outline("outline");
          SetAttributeText(&outline, "type", u"rss");
          SetAttributeText(&outline, "text", channel.category);
          SetAttributeText(&outline, "uniqueID", numberText);
          place = body->InsertEndChild(outline)->ToElement();
        }
      }
      found = places.emplace(placeKey, std::make_pair(place, titlesOf(place))).first;
    }
    place = found->second.first;
    std::u16string titleKey = Key(CString(channel.title).MakeLower());
    if (found->second.second.count(titleKey)) {
      if (refusals) (*refusals)[i] = AddRefusal::TitleTaken;
      continue;
    }
    auto* outline = new TiXmlElement("outline");
    SetAttributeText(outline, "type", u"rss");
    SetAttributeText(outline, "text", channel.title);
    SetAttributeText(outline, "uniqueID", numberText);
    SetAttributeText(outline, "xmlUrl", channel.address);
    // LinkEndChild takes over the element itself without copying it; it must come from new and
    // must not be deleted here.
    place->LinkEndChild(outline);
    found->second.second.insert(titleKey);
    addresses.insert(Key(address));
    added.push_back(i);
    addedNumbers.push_back(number);
  }
  if (!Commit(std::move(snapshot))) {
    // Only entries that had been added change to SaveFailed; earlier refusals keep their reason,
    // and the numbers stay 0.
    if (refusals)
      for (size_t i : added) (*refusals)[i] = AddRefusal::SaveFailed;
    return 0;
  }
  if (numbers)
    for (size_t k = 0; k < added.size(); ++k) (*numbers)[added[k]] = addedNumbers[k];
  return static_cast<int>(added.size());
}

// A number is taken and the list saved even when the category exists, so kCategoryExisted also
// means that the save worked.
int COPMLXML::AddCategory(const WCHAR* name) {
  if (!name || !*name) return kCategoryFailed;
  Guard guard(Lock());
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  TiXmlElement* body = EnsureBody();
  if (!body) return kCategoryFailed;
  bool existed = FindCategory(name, true) != nullptr;
  int number = TakeChannelNumber(body);
  if (!existed) {
    CString numberText;
    numberText.Format(u"%d", number);
    TiXmlElement outline("outline");
    SetAttributeText(&outline, "type", u"rss");
    SetAttributeText(&outline, "text", name);
    SetAttributeText(&outline, "uniqueID", numberText);
    body->InsertEndChild(outline);
  }
  if (!Commit(std::move(snapshot))) return kCategoryFailed;
  return existed ? kCategoryExisted : kCategoryAdded;
}

int COPMLXML::SetChannelAttribute(const WCHAR* address, const WCHAR* name, const WCHAR* value) {
  return SetChannelAttributes(address, {{name, value}});
}

int COPMLXML::SetChannelAttributes(const WCHAR* address,
                                   const std::vector<std::pair<const WCHAR*, const WCHAR*>>& values) {
  Guard guard(Lock());
  if (!m_pDocument || !address) return 0;
  // All names are checked before the first change, so a null name leaves the channel untouched.
  for (const auto& value : values)
    if (!value.first) return 0;
  TiXmlElement* channel = FindByAttribute("xmlUrl", address, nullptr);
  if (!channel) return 0;
  std::unique_ptr<TiXmlDocument> snapshot;
  for (const auto& value : values) {
    char* narrowName = ToNarrow(value.first);
    char* narrowValue = ToNarrow(value.second ? value.second : u"");
    const char* current = channel->Attribute(narrowName);
    if (!current || std::strcmp(current, narrowValue) != 0) {
      // Copied at the first real difference, before it is written; later differences share that
      // copy.
      if (!snapshot) snapshot = Snapshot();
      channel->SetAttribute(narrowName, narrowValue);
    }
    delete[] narrowName;
    delete[] narrowValue;
  }
  // No snapshot means that every value was already stored: success without writing the file.
  if (!snapshot) return 1;
  return Commit(std::move(snapshot)) ? 1 : 0;
}

// Returns 1 when the channel exists; a missing attribute then gives an empty value. On 0 the value
// is left as it was.
int COPMLXML::GetChannelAttribute(const WCHAR* address, const WCHAR* name, CString& value) {
  Guard guard(Lock());
  if (!m_pDocument || !address || !name) return 0;
  TiXmlElement* channel = FindByAttribute("xmlUrl", address, nullptr);
  if (!channel) return 0;
  char* narrowName = ToNarrow(name);
  value = AttributeText(channel, narrowName);
  delete[] narrowName;
  return 1;
}

int COPMLXML::FindChannel(const WCHAR* address, int remove) {
  Guard guard(Lock());
  if (!m_pDocument || !address) return 0;
  TiXmlElement* parent = nullptr;
  TiXmlElement* channel = FindByAttribute("xmlUrl", address, &parent);
  if (!channel) return 0;
  // Without remove this is only a question and changes nothing.
  if (!remove) return 1;
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  parent->RemoveChild(channel);
  return Commit(std::move(snapshot)) ? 1 : 0;
}

int COPMLXML::MoveChannel(const WCHAR* address, const WCHAR* category) {
  Guard guard(Lock());
  TiXmlElement* body = GetBody();
  if (!body || !address || !category) return 0;
  TiXmlElement* target = nullptr;
  // The category is matched with case, unlike the lookup when adding.
  for (TiXmlElement* top = body->FirstChildElement(); top && !target; top = top->NextSiblingElement())
    if (IsCategory(top) && top->Attribute("text") && AttributeText(top, "text") == category) target = top;
  TiXmlElement* channelParent = nullptr;
  TiXmlElement* channel = FindByAttribute("xmlUrl", address, &channelParent);
  // Only a channel moves, and only into a category: never into itself.
  if (!target || !channel || target == channel) return 0;
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  // The copy is made while the original still lives; RemoveChild then deletes it. A channel
  // already in the category moves to its end.
  target->InsertEndChild(*channel);
  channelParent->RemoveChild(channel);
  return Commit(std::move(snapshot)) ? 1 : 0;
}

int COPMLXML::RenameOutline(const WCHAR* oldText, const WCHAR* newText) {
  if (!newText || !*newText) return kRenameFailed;
  Guard guard(Lock());
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  if (!EnsureBody()) return kRenameFailed;
  TiXmlElement* category = FindCategory(oldText, false);
  if (!category) return kRenameNoSuchCategory;
  TiXmlElement* holder = FindCategory(newText, true);
  // The name is looked up without case, so changing "News" to "news" finds the category itself and
  // is allowed, while another holder of the name refuses it.
  if (holder && holder != category) return kRenameNameTaken;
  SetAttributeText(category, "text", newText);
  return Commit(std::move(snapshot)) ? kRenamed : kRenameFailed;
}

int COPMLXML::DeleteOutline(const WCHAR* text, DeletedChannelCallback callback) {
  if (!text || !*text) return 0;
  Guard guard(Lock());
  TiXmlElement* body = GetBody();
  if (!body) return 0;
  TiXmlElement* category = FindCategory(text, false);
  if (!category) return 0;
  std::vector<int> removed;
  // Numbers are gathered before RemoveChild deletes the elements. Only the direct children are
  // read, not outlines nested deeper.
  for (TiXmlElement* child = category->FirstChildElement(); child; child = child->NextSiblingElement())
    if (const char* id = child->Attribute("uniqueID")) removed.push_back(std::atoi(id));
  std::unique_ptr<TiXmlDocument> snapshot = Snapshot();
  body->RemoveChild(category);
  if (!Commit(std::move(snapshot))) return 0;
  // The channels' files go only once the list no longer names them.
  if (callback)
    for (int number : removed) callback(number);
  return 1;
}

// Judges a parsed document. Only the one loaded from the named path must have an opml root with a
// body directly inside; it also lifts a save block left by an earlier load.
bool COPMLXML::AcceptDocument(TiXmlDocument* document, bool namedPath) {
  if (namedPath) m_bSaveBlocked = false;
  if (!namedPath) return true;
  // The channel list must be one: anything else would be replaced by the empty list at the first change.
  TiXmlElement* root = document->RootElement();
  if (!IsNamed(root, "opml")) return false;
  for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    if (IsNamed(child, "body")) return true;
  return false;
}

// Decides whether later saves may write to the path. A missing file allows them, an unreadable one
// blocks them, and a damaged one blocks them unless it can be moved aside.
void COPMLXML::OnLoadFailed(const WCHAR* path, LoadFailure failure, bool namedPath) {
  if (!namedPath) return;
  if (failure == FileMissing) {
    m_bSaveBlocked = false;
    return;
  }
  if (failure == FileUnreadable) {
    // It may well be whole: nothing is moved, and nothing is saved over it until it loads.
    m_bSaveBlocked = true;
    WriteRunLog(CString(u"CEXML: The channel list cannot be read; it is left as it is and not saved over.\n"));
    return;
  }
  // The user's channel list is never saved over: it is set aside first.
  CString original(path);
  CString stem = original;
  int dot = original.ReverseFind(u'.');
  // A dot counts only after the last backslash, so one in a folder name is not taken for an
  // extension.
  if (dot > original.ReverseFind(u'\\')) stem = original.Left(dot);
  // For "list.opml" the names tried are "list-damaged.opml", then "list-damaged-2.opml" up to 100.
  // Names in use are passed over, so earlier copies survive, but a failed move ends the search.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    CString aside = stem + u"-damaged";
    if (attempt > 1) aside.AppendFormat(u"-%d", attempt);
    aside += u".opml";
    if (PathExists(aside)) continue;
    if (MoveFile(path, aside)) {
      m_bSaveBlocked = false;
      WriteRunLog(CString(u"CEXML: The channel list does not load; it was set aside as ") + aside + u"\n");
      return;
    }
    break;
  }
  m_bSaveBlocked = true;
  WriteRunLog(CString(u"CEXML: The channel list does not load and cannot be set aside; it is not saved over.\n"));
}
