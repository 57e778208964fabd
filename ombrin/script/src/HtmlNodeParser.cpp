/*
 * Scans HTML text by hand, without a full document model, to find tags and the extent of elements.
 * BuildNodeTree walks the text once from a given start tag, matches end tags against a stack of
 * open elements, returns the closed ones as descriptors and keeps them in m_nodeTable.
 * FindNodesByAttr and GetRelatedNode answer from that table, so they need a build first.
 * FindNodesByAttr and ExpandSlices cut from m_documentText, so it must be the text the positions
 * came from. Positions are character indexes, and an element's end is inclusive.
 */
#include "HtmlNodeParser.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "WideString.h"

namespace {

using Text = std::u16string_view;

WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c; }

bool IsTagDelimiter(WCHAR c) { return c == u'\t' || c == u'\n' || c == u' ' || c == u'/' || c == u'>'; }

// at must not exceed text.size(), or the unsigned subtraction would wrap.
bool StartsWith(Text text, size_t at, Text prefix) {
  return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(Text text, size_t at, Text prefix) {
  if (text.size() - at < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[at + i]) != Upper(prefix[i])) {
      return false;
    }
  }
  return true;
}

bool EqualNoCase(Text a, Text b) { return a.size() == b.size() && StartsWithNoCase(a, 0, b); }

Text View(const CString& s) { return Text(s.GetString(), size_t(s.GetLength())); }

CString ToCString(const std::u16string& s) { return CString(s.data(), int(s.size())); }

void AppendNumber(std::u16string& out, int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  for (const char* p = buffer; *p; ++p) {
    out += char16_t(*p);
  }
}

// The form is id,parentId,NAME,start,end, such as "2,1,P,5,11"; BuildNodeTree and FindNodesByAttr
// join several with "|".
void AppendDescriptor(std::u16string& out, const NodeRecord& node) {
  AppendNumber(out, node.id);
  out += u',';
  AppendNumber(out, node.parentId);
  out += u',';
  out += node.name;
  out += u',';
  AppendNumber(out, node.start);
  out += u',';
  AppendNumber(out, node.end);
}

int ToInt(Text field) {
  std::u16string s(field);
  return _wtoi(s.c_str());
}

bool IsAttributeSeparator(WCHAR c) { return c == u'\t' || c == u' ' || c == u'>' || c == u'\n' || c == u'\r'; }

bool IsWhite(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

Text Trimmed(Text s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// Does the start tag (from its "<") carry the attribute with this value? Pieces split at blanks outside quotes.
bool TagHasAttribute(Text tag, Text attribute, Text value) {
  bool quoted = false;
  bool first = true;
  size_t pieceStart = 1;
  for (size_t i = 1; i <= tag.size(); ++i) {
    const bool atEnd = i == tag.size();
    const WCHAR c = atEnd ? 0 : tag[i];
    if (!atEnd && (c == u'"' || c == u'\'')) {
      quoted = !quoted;
      continue;
    }
    if (!atEnd && (quoted || !IsAttributeSeparator(c))) {
      continue;
    }
    Text piece = tag.substr(pieceStart, i - pieceStart);
    pieceStart = i + 1;
    if (piece.empty()) {
      continue;
    }
    if (first) {  // the tag name
      first = false;
      continue;
    }
    const size_t eq = piece.find(u'=');
    if (eq == Text::npos) {
      continue;
    }
    std::u16string raw(piece.substr(eq + 1));
    std::erase_if(raw, [](WCHAR ch) { return ch == u'"' || ch == u'\''; });
    if (EqualNoCase(Trimmed(piece.substr(0, eq)), attribute) && EqualNoCase(Trimmed(raw), value)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns the upper-case name of the next start tag at or after position and moves position to its
// "<"; with none left, the name is empty and position is -1. End tags, META and comments are
// passed over: in "</p><img src=x>" the result is IMG at 4. A name counts only once a delimiter
// follows it, so text ending in "<p" gives nothing.
CString HtmlNodeParser::FindNextTagName(const CString& textString, int& position) {
  const Text text = View(textString);
  bool inComment = false;
  bool inTag = false;
  bool collecting = false;
  std::u16string name;
  int found = -1;
  for (size_t i = size_t(std::max(position, 0)); i < text.size();) {
    if (inComment) {
      if (StartsWith(text, i, u"-->")) {
        inComment = false;
        i += 3;
      } else {
        ++i;
      }
      continue;
    }
    if (StartsWith(text, i, u"<!--")) {
      inComment = true;
      i += 4;
      continue;
    }
    const WCHAR c = text[i];
    if (c == u'<') {
      found = int(i);
      inTag = true;
      collecting = true;
      name.clear();
    } else if (inTag && IsTagDelimiter(c)) {
      if (!name.empty()) {
        collecting = false;
        if (name.find(u'/') == std::u16string::npos && !EqualNoCase(name, u"META")) {
          for (WCHAR& ch : name) {
            ch = Upper(ch);
          }
          position = found;
          return ToCString(name);
        }
        name.clear();
      }
      if (c == u'/' && name.empty()) {
        name.assign(1, u'/');
      }
      if (c == u'>') {
        name.clear();
        inTag = false;
      }
    } else if (inTag && collecting) {
      name += c;
    }
    ++i;
  }
  position = -1;
  return CString();
}

// position must lead to a start tag called nameString, in upper case; otherwise the result is
// empty and m_nodeTable keeps the previous build. For "<div><p></p></div>" from 0 the result is
// "1,-1,DIV,0,17|2,1,P,5,11". Elements whose end tag never comes, such as a plain BR, get no
// descriptor.
CString HtmlNodeParser::BuildNodeTree(const CString& textString, const CString& nameString, int position) {
  const Text text = View(textString);
  const Text given = View(nameString);
  if (FindNextTagName(textString, position) != nameString || position < 0) {
    return CString();
  }
  const int length = int(text.size());
  std::vector<NodeRecord> open;
  std::vector<NodeRecord> closed;
  // Slot 0 is a filler, so that ids start at 1 and index this vector directly.
  std::vector<int> tagEnd(1, -1);                  // by id
  std::unordered_map<int, int> replacedParent;     // dropped element -> the element whose end tag dropped it
  std::unordered_map<std::u16string, int> openCount;
  bool inComment = false, inScript = false, inTag = false, collecting = false, startMatched = false, done = false;
  std::u16string n;     // tag name, an optional "/" and at most 15 characters
  std::u16string tail;  // what follows the tag's last delimiter, at most 16 characters
  int tagStart = -1;
  int pendingTagEnd = -1;      // id of the element whose start tag has not ended yet
  int pushedByThisTag = -1;    // id of the element this tag put on the open stack
  int nextGreater = -1;        // the first ">" at or after the last place one was looked for

  auto endPending = [&](int at) {
    if (pendingTagEnd > 0) {
      tagEnd[size_t(pendingTagEnd)] = at;
      pendingTagEnd = -1;
    }
  };
  // Callers must pass positions that never go back, because the last hit is reused. -2 records
  // that no ">" is left, which saves scanning the rest again for each end tag.
  auto greaterFrom = [&](int from) {
    if (nextGreater != -2 && nextGreater < from) {
      const size_t at = text.find(u'>', size_t(from));
      nextGreater = at == Text::npos ? -2 : int(at);
    }
    return nextGreater == -2 ? -1 : nextGreater;
  };
  auto resolveEndTag = [&](const std::u16string& endName, int at) {
    // The counts mirror the open stack, so a stray end tag is turned away without a search, and
    // the search below surely finds its element.
    auto count = openCount.find(endName);
    if (count == openCount.end() || count->second == 0) {
      return;  // nothing of that name is open
    }
    // The elements above the match are dropped; nodes whose parent was one of them take the match instead.
    const size_t matchIndex = open.size() - 1 - size_t(std::find_if(open.rbegin(), open.rend(), [&](const NodeRecord& r) {
                                return std::u16string_view(r.name) == endName;
                              }) - open.rbegin());
    NodeRecord match = open[matchIndex];
    for (size_t k = matchIndex + 1; k < open.size(); ++k) {
      --openCount[open[k].name];
      replacedParent[open[k].id] = match.id;
      if (open[k].id == pushedByThisTag) {
        pushedByThisTag = -1;
      }
    }
    open.resize(matchIndex);
    --count->second;
    // The parent is settled only now, from what is still open beneath; -1 marks the outermost
    // element.
    match.parentId = open.empty() ? -1 : open.back().id;
    match.end = greaterFrom(at);
    closed.push_back(match);
  };
  auto delimiter = [&](WCHAR c, int at) {
    if (!n.empty()) {
      // collecting is on only for the first word after "<", so attributes never open or close an
      // element.
      if (collecting) {
        for (WCHAR& ch : n) {
          ch = Upper(ch);
        }
        if (n[0] != u'/') {
          NodeRecord record;
          record.id = int(tagEnd.size());
          tagEnd.push_back(-1);
          std::copy(n.begin(), n.end(), record.name);
          record.start = tagStart;
          // These two use up an id but are never opened, since no end tag would close them.
          if (!EqualNoCase(n, u"META") && !EqualNoCase(n, u"LINK")) {
            open.push_back(record);
            ++openCount[std::u16string(record.name)];  // as stored: a zero in the name ends it
            pushedByThisTag = record.id;
          }
          pendingTagEnd = record.id;
        } else if (!open.empty()) {
          resolveEndTag(std::u16string(n.c_str() + 1), at);
        }
      }
      tagStart = -1;
      collecting = false;
      // An empty stack means the element the build began with is closed: with
      // "<div><div></div></div>" the first "</div>" leaves one open and only the second ends the
      // build.
      if (n.size() == given.size() + 1 && n[0] == u'/' && EqualNoCase(Text(n).substr(1), given) && open.empty()) {
        done = true;
      } else if (EqualNoCase(n, given)) {
        startMatched = true;
      }
      n.clear();
    }
    if (c != u'>') {
      tail.clear();
    }
    if (c == u'/') {
      tail += u'/';
      if (n.empty()) {
        n.assign(1, u'/');
      }
    }
  };

  for (int i = position; i < length;) {
    if (inComment) {
      if (StartsWith(text, size_t(i), u"-->")) {
        inComment = false;
        i += 3;
      } else {
        ++i;
      }
      continue;
    }
    if (inScript) {
      // "</script" followed by ">", a blank or "/" ends the script at the next ">".
      if (StartsWithNoCase(text, size_t(i), u"</script") && i + 8 < length) {
        const WCHAR c = text[size_t(i) + 8];
        if (c == u'>' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ' || c == u'/') {
          const size_t close = text.find(u'>', size_t(i) + 8);
          inScript = false;
          i = close == Text::npos ? length : int(close) + 1;
          continue;
        }
      }
      ++i;
      continue;
    }
    if (StartsWith(text, size_t(i), u"<!-")) {
      endPending(i);
      inComment = true;
      i += 4;
      continue;
    }
    // Script text is skipped, so a "<" in it opens nothing; the script itself gets no id.
    if (StartsWithNoCase(text, size_t(i), u"<script")) {
      endPending(i);
      inScript = true;
      i += 7;
      continue;
    }
    const WCHAR c = text[size_t(i)];
    if (inTag) {
      if (!IsTagDelimiter(c)) {
        // With the slash set apart, 15 characters fit name[16] with its closing zero, and start
        // and end tags are cut alike.
        if (collecting && n.size() < (n.starts_with(u'/') ? 16u : 15u)) {
          n += c;
        }
        if (tail.size() < 16) {
          tail += c;
        }
      } else {
        delimiter(c, i);
      }
    }
    if (c == u'<') {
      endPending(i);
      inTag = true;
      collecting = true;
      tagStart = i;
      tail.clear();
      pushedByThisTag = -1;
    } else if (c == u'>') {
      endPending(i + 1);
      inTag = false;
      n.clear();
      if (done) {
        break;
      }
      // tail is exactly "/" when the slash stands directly before ">". Such an element has no
      // content: it leaves the stack without a descriptor, and one with the given name ends the
      // build.
      if (tail == u"/") {
        if (startMatched) {
          break;
        }
        if (pushedByThisTag > 0 && !open.empty() && open.back().id == pushedByThisTag) {
          --openCount[open.back().name];
          open.pop_back();
        }
      }
      startMatched = false;
      pushedByThisTag = -1;
    }
    ++i;
  }
  endPending(length);

  m_nodeTable.clear();
  m_nodeTable.reserve(closed.size());
  std::u16string result;
  // Elements close from the inside out, so reading backwards puts the outermost first.
  for (auto node = closed.rbegin(); node != closed.rend(); ++node) {
    NodeRecord record = *node;
    auto replaced = replacedParent.find(record.parentId);
    if (replaced != replacedParent.end()) {
      record.parentId = replaced->second;
    }
    record.tagEnd = tagEnd[size_t(record.id)];
    if (!result.empty()) {
      result += u'|';
    }
    AppendDescriptor(result, record);
    m_nodeTable.push_back(record);
  }
  // Id order is document order, which GetRelatedNode needs for first, last, previous and next.
  std::sort(m_nodeTable.begin(), m_nodeTable.end(),
            [](const NodeRecord& a, const NodeRecord& b) { return a.id < b.id; });
  return ToCString(result);
}

// start moves on to the next start tag, end is inclusive, and a negative end means the rest of the
// text.
CString HtmlNodeParser::GetOuterSlice(const CString& textString, int start, int end) {
  FindNextTagName(textString, start);
  if (start < 0) {
    return CString();
  }
  const int length = textString.GetLength();
  const int last = end < 0 ? length - 1 : std::min(end, length - 1);
  if (last < start) {
    return CString();
  }
  return textString.Mid(start, last - start + 1);
}

// The start tag without its brackets: "<a href=x>" gives "a href=x". Reading stops at the first
// ">" or after end, whichever comes first.
CString HtmlNodeParser::GetTagText(const CString& textString, int start, int end) {
  FindNextTagName(textString, start);
  if (start < 0 || start > end) {
    return CString();
  }
  const Text text = View(textString);
  std::u16string out;
  for (size_t i = size_t(start); i < text.size() && i <= size_t(end); ++i) {
    const WCHAR c = text[i];
    if (c == u'>') {
      break;
    }
    if (c != u'<') {
      out += c;
    }
  }
  return ToCString(out);
}

// Cuts from the first tag inside the outer element to the last: "<div><p>x</p></div>" gives
// "<p>x</p>". Text outside those inner tags is left out, so "<b>hi</b>" gives an empty string.
CString HtmlNodeParser::GetInnerSpan(const CString& htmlString) {
  const Text html = View(htmlString);
  const size_t firstGreater = html.find(u'>');
  const size_t lastLess = html.rfind(u'<');
  if (firstGreater == Text::npos || lastLess == Text::npos || lastLess == 0) {
    return CString();
  }
  const size_t a = html.find(u'<', firstGreater + 1);
  const size_t b = html.rfind(u'>', lastLess - 1);
  if (a == Text::npos || b == Text::npos || a == 0 || b == 0 || a > b) {
    return CString();
  }
  return htmlString.Mid(int(a), int(b - a + 1));
}

// Joins the slices named by groups such as "{P,5,11}", where the second field is the start and the
// third the end; this is not the descriptor order. Text outside the groups is dropped, and a group
// with fewer than two commas adds nothing.
CString HtmlNodeParser::ExpandSlices(const CString& templString) const {
  const Text templ = View(templString);
  CString result;
  size_t from = 0;
  while (true) {
    const size_t open = templ.find(u'{', from);
    if (open == Text::npos) {
      break;
    }
    const size_t close = templ.find(u'}', open + 1);
    if (close == Text::npos) {
      break;
    }
    const Text group = templ.substr(open + 1, close - open - 1);
    from = close + 1;
    const size_t comma1 = group.find(u',');
    if (comma1 == Text::npos) {
      continue;
    }
    const size_t comma2 = group.find(u',', comma1 + 1);
    if (comma2 == Text::npos) {
      continue;
    }
    const size_t comma3 = group.find(u',', comma2 + 1);
    const int start = ToInt(group.substr(comma1 + 1, comma2 - comma1 - 1));
    const int end = ToInt(group.substr(comma2 + 1, comma3 == Text::npos ? Text::npos : comma3 - comma2 - 1));
    result += GetOuterSlice(m_documentText, start, end);
  }
  return result;
}

CString HtmlNodeParser::FindNodesByAttr(const CString& tag, const CString& attribute, const CString& value) const {
  const Text text = View(m_documentText);
  std::u16string result;
  for (const NodeRecord& node : m_nodeTable) {
    if (!EqualNoCase(node.name, View(tag)) || node.start < 0 || size_t(node.start) >= text.size()) {
      continue;
    }
    const size_t end = node.tagEnd < 0 ? text.size() : std::min(size_t(node.tagEnd), text.size());
    if (TagHasAttribute(text.substr(size_t(node.start), end - size_t(node.start)), View(attribute), View(value))) {
      if (!result.empty()) {
        result += u'|';
      }
      AppendDescriptor(result, node);
    }
  }
  return ToCString(result);
}

// relation 0 is the node itself, 1 its first child, 2 its last child, 3 the previous sibling and 4
// the next. A node with parent -1 has no siblings here. Other relations and misses give an empty
// string.
CString HtmlNodeParser::GetRelatedNode(int id, int relation) const {
  const NodeRecord* found = nullptr;
  auto self = std::find_if(m_nodeTable.begin(), m_nodeTable.end(), [&](const NodeRecord& r) { return r.id == id; });
  switch (relation) {
    case 0:
      if (self != m_nodeTable.end()) found = &*self;
      break;
    case 1:
      for (const NodeRecord& r : m_nodeTable) {
        if (r.parentId == id) {
          found = &r;
          break;
        }
      }
      break;
    case 2:
      for (const NodeRecord& r : m_nodeTable) {
        if (r.parentId == id) found = &r;
      }
      break;
    case 3:
      if (self != m_nodeTable.end() && self->parentId != -1) {
        for (auto r = m_nodeTable.begin(); r != self; ++r) {
          if (r->parentId == self->parentId) found = &*r;
        }
      }
      break;
    case 4:
      if (self != m_nodeTable.end() && self->parentId != -1) {
        for (auto r = self + 1; r != m_nodeTable.end(); ++r) {
          if (r->parentId == self->parentId) {
            found = &*r;
            break;
          }
        }
      }
      break;
    default:
      break;
  }
  if (!found) {
    return CString();
  }
  std::u16string out;
  AppendDescriptor(out, *found);
  return ToCString(out);
}
