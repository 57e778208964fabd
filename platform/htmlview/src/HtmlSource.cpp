/*
 * Turns a page of any shape into markup with bounded depth. LimitNesting first scans the raw text
 * and drops start tags that would go too deep, gumbo then parses the result into an arena, and
 * GuardedSource walks the tree with its own stack and writes it out again. The arena and the
 * limited text must both outlive that walk, since nodes live in the one and point into the other.
 * Names and attributes that could not be written back as one token are left out, and text is
 * escaped again on the way out.
 */
#include "HtmlSource.h"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace htmlview {

namespace {

// Gumbo's memory comes from an arena freed at once, so that its recursive destroy never runs.
class Arena {
public:
  // The one place where memory is returned; Free does nothing, so gumbo's own releases during
  // parsing cost nothing.
  ~Arena() {
    for (void* block : m_blocks) free(block);
  }
  static void* Allocate(void* self, size_t size) { return static_cast<Arena*>(self)->Take(size); }
  static void Free(void*, void*) {}

private:
  // Bump allocation in steps of 16 bytes: a request for 20 takes 32. Requests above a quarter of a
  // block (262144 bytes) get their own allocation, so that starting a new block wastes less than a
  // quarter of the old one.
  void* Take(size_t size) {
    size = (size + 15) & ~size_t{15};
    if (size > kBlock / 4) {
      void* big = malloc(size);
      // Running out of memory ends the process, so a null pointer is never handed to gumbo.
      if (!big) abort();
      m_blocks.push_back(big);
      return big;
    }
    // A large request adds to m_blocks without setting m_current, so a non-empty list does not
    // prove that there is a block to fill.
    if (m_used + size > kBlock || m_blocks.empty() || !m_current) {
      m_current = static_cast<char*>(malloc(kBlock));
      if (!m_current) abort();
      m_blocks.push_back(m_current);
      m_used = 0;
    }
    void* out = m_current + m_used;
    m_used += size;
    return out;
  }
  static constexpr size_t kBlock = 1 << 20;
  std::vector<void*> m_blocks;
  char* m_current = nullptr;
  size_t m_used = 0;
};

// Gumbo has decoded the entities, so markup characters must be encoded again or text such as
// "&lt;b&gt;" would come back as a tag. Quotes matter only inside attribute values, which are
// written in double quotes. NUL bytes are dropped, as the result is later read as a C string.
void AppendEscaped(std::string& out, const char* text, size_t length, bool attribute) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      case '\0': break;
      default: out += c;
    }
  }
}

// Elements that take no end tag; GuardedSource writes none for them.
bool IsVoid(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR: case GUMBO_TAG_KEYGEN:
      return true;
    default:
      return false;
  }
}

// Elements whose text gumbo keeps as written.
bool IsRawText(GumboTag tag) {
  // Escaping here would change the meaning: a style rule "a > b" would reach the CSS parser as "a
  // &gt; b". Script is absent because GuardedSource drops it before its text is reached.
  return tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES ||
         tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_PLAINTEXT;
}

// Serves two decisions in GuardedSource: which elements become blocks inside deep tables, and
// which ones get their background attribute turned into CSS.
bool IsTablePart(GumboTag tag) {
  return tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TFOOT ||
         tag == GUMBO_TAG_TR || tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH || tag == GUMBO_TAG_CAPTION ||
         tag == GUMBO_TAG_COL || tag == GUMBO_TAG_COLGROUP;
}

// The element's name as it will be written; empty when it cannot be written safely.
std::string TagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  // Narrows the piece from the whole tag as written to the name alone.
  gumbo_tag_from_original_text(&piece);
  std::string name;
  for (size_t i = 0; i < piece.length; ++i) {
    char c = piece.data[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool ok = (c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '_'));
    // One unfit character rejects the whole name: "o:p" gives an empty string. The caller then
    // writes no tags for the element but still writes its children.
    if (!ok) return {};
    name += c;
  }
  return name;
}

// Refuses names holding a character that would end the name or the tag when written back; the
// caller leaves such an attribute out.
bool SafeAttributeName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    if (c <= ' ' || c == '"' || c == '\'' || c == '>' || c == '/' || c == '=' || c == '<' || c == '&') return false;
  }
  return true;
}

}  // namespace

namespace {

// Wider than what TagName accepts: a colon is part of a name here, so "o:p" is read as one name
// while scanning.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':';
}

std::string LowerName(const std::string& html, size_t from, size_t* end) {
  std::string name;
  size_t i = from;
  while (i < html.size() && IsNameChar(html[i])) {
    char c = html[i++];
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  *end = i;
  return name;
}

// Names that LimitNesting does not count as open, since no end tag would follow. It also holds old
// names that IsVoid lacks, such as basefont and frame.
bool IsVoidName(const std::string& name) {
  static const char* const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                                      "param", "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// Elements whose content LimitNesting copies without looking for tags, so that a '<' in a script
// is not counted as an element.
bool IsRawName(const std::string& name) {
  static const char* const names[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                                      "noframes", "noscript", "plaintext"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The end of a tag that starts at from ('<'), quotes respected: the index after '>', or the text's end.
size_t TagEnd(const std::string& html, size_t from) {
  // Holds the quote character that is open, or 0. In <a title="x>y"> the first '>' is skipped and
  // the index after the second is returned; an unclosed quote runs to the end of the text.
  char quote = 0;
  for (size_t i = from + 1; i < html.size(); ++i) {
    char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// A CSS url() of the text, quoted with a quote it does not hold (litehtml reads no escapes).
std::string CssUrl(const std::string& text) {
  // Text holding both kinds of quote is put in single quotes and loses its own: a"b'c becomes
  // url('a"bc'). Control characters turn into spaces, so a line break cannot end the CSS string.
  char quote = text.find('"') == std::string::npos ? '"' : '\'';
  std::string out = "url(";
  out += quote;
  for (char c : text) {
    if (c == quote) continue;
    out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  out += quote;
  return out + ")";
}

}  // namespace

// Before gumbo, whose tree building slows with the square of the depth: start tags beyond the limit of open
// elements (counted from the tags alone) are left out with their end tags, so their content joins the deepest
// element kept.
std::string LimitNesting(const std::string& html, int maxOpen) {
  // With a limit of 2, <b><i><u>x</u></i></b> becomes <b><i>x</i></b>: u is dropped when two are
  // open, and the next end tag is dropped in its place.
  std::string out;
  out.reserve(html.size());
  int open = 0, dropped = 0;
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find('<', i);
    if (lt == std::string::npos) {
      out.append(html, i, std::string::npos);
      break;
    }
    out.append(html, i, lt - i);
    // Comments are copied whole, so tags inside them do not count. An unclosed one takes the rest
    // of the text.
    if (html.compare(lt, 4, "<!--") == 0) {
      size_t close = html.find("-->", lt + 4);
      size_t end = close == std::string::npos ? html.size() : close + 3;
      out.append(html, lt, end - lt);
      i = end;
      continue;
    }
    bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
    size_t nameStart = lt + (closing ? 2 : 1);
    // A '<' without a letter after it, as in "a < b" or a doctype, is copied as a plain character
    // and the scan goes on behind it.
    if (nameStart >= html.size() || !((html[nameStart] >= 'a' && html[nameStart] <= 'z') ||
                                       (html[nameStart] >= 'A' && html[nameStart] <= 'Z'))) {
      out += '<';
      i = lt + 1;
      continue;
    }
    size_t nameEnd;
    std::string name = LowerName(html, nameStart, &nameEnd);
    size_t end = TagEnd(html, lt);
    if (closing) {
      // End tags are matched by count, not by name: while dropped starts are outstanding, each end
      // tag pays for one of them.
      if (dropped > 0) {
        --dropped;
      } else {
        // Stray end tags must not push the count below zero, or later elements could go deeper
        // than the limit.
        if (open > 0) --open;
        out.append(html, lt, end - lt);
      }
      i = end;
      continue;
    }
    bool raw = IsRawName(name);
    if (!IsVoidName(name) && !raw) {
      // Tested before counting, so open never exceeds maxOpen.
      if (open >= maxOpen) {
        ++dropped;
        i = end;
        continue;
      }
      ++open;
    }
    out.append(html, lt, end - lt);
    i = end;
    if (raw) {
      // Raw text runs to its own end tag, copied as it stands.
      std::string endTag = "</" + name;
      size_t at = i;
      while (true) {
        at = html.find("</", at);
        if (at == std::string::npos) break;
        bool match = true;
        for (size_t k = 0; k < endTag.size() && match; ++k) {
          // Positions past the end compare as 0 and so fail the match, which keeps the index
          // within the text.
          char c = at + k < html.size() ? html[at + k] : 0;
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          match = c == endTag[k];
        }
        if (match) break;
        at += 2;
      }
      // Without an end tag the element runs to the end of the page.
      size_t stop = at == std::string::npos ? html.size() : at;
      out.append(html, i, stop - i);
      i = stop;
    }
  }
  return out;
}

std::string GuardedSource(const std::string& html, int maxDepth) {
  // Declared before the parse and destroyed on return, after the last node has been read. No gumbo
  // destroy call is needed.
  Arena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::Allocate;
  options.deallocator = &Arena::Free;
  options.userdata = &arena;
  options.max_errors = 0;
  // Kept in a local because the tree's original_tag pieces point into this buffer, and TagName
  // reads them during the walk.
  std::string limited = LimitNesting(html, maxDepth);
  GumboOutput* output = gumbo_parse_with_options(&options, limited.data(), limited.size());
  std::string out;
  out.reserve(html.size() + 64);
  if (!output || !output->root) return out;

  // One open element of the walk: the next child to visit, the end tag to write when it is done,
  // and whether it was counted in tables.
  struct Frame {
    const GumboNode* node;
    unsigned next;
    std::string closing;
    bool table;
  };
  std::vector<Frame> stack;
  int tables = 0;
  // Writes a node's start and pushes a frame for it. Text, comments and cut elements return
  // without pushing, so the loop below goes on with their next sibling.
  auto open = [&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
      const GumboNode* parent = node->parent;
      bool raw = parent && parent->type == GUMBO_NODE_ELEMENT && IsRawText(parent->v.element.tag);
      const char* text = node->v.text.text;
      if (raw) out += text;
      else AppendEscaped(out, text, strlen(text), false);
      return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_SCRIPT) return;  // never run, never shown
    // The stack's size is the number of open ancestors. Text is handled before this test, so text
    // directly inside the deepest element kept is still written.
    if (static_cast<int>(stack.size()) >= maxDepth) return;  // cut with everything inside
    std::string name = TagName(element);
    bool table = element.tag == GUMBO_TAG_TABLE;
    if (tables >= kMaxTableDepth && IsTablePart(element.tag)) {
      name = "div";  // litehtml's table layout doubles its work with each level
      // Not counted in tables, so its frame must not lower the count either.
      table = false;
    }
    if (!name.empty()) {
      out += '<';
      out += name;
      // litehtml reads no background attribute: it becomes the first declaration of the style.
      std::string style;
      // Placed first so that the page's own style wins: background="a.gif" with style="color:red"
      // yields the picture's declaration followed by color:red.
      bool backgrounds = element.tag == GUMBO_TAG_BODY || IsTablePart(element.tag);
      for (unsigned i = 0; i < element.attributes.length && backgrounds; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        if (strcmp(attribute->name, "background") == 0 && *attribute->value)
          style = "background-image:" + CssUrl(attribute->value) + ";";
      }
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        if (!SafeAttributeName(attribute->name)) continue;
        // Held back and merged, because a second style attribute on the same tag would be ignored.
        if (strcmp(attribute->name, "style") == 0 && !style.empty()) {
          style += attribute->value;
          continue;
        }
        out += ' ';
        out += attribute->name;
        out += "=\"";
        AppendEscaped(out, attribute->value, strlen(attribute->value), true);
        out += '"';
      }
      if (!style.empty()) {
        out += " style=\"";
        AppendEscaped(out, style.data(), style.size(), true);
        out += '"';
      }
      out += '>';
    }
    std::string closing;
    // A col written as a div does need its end tag, although col itself is void.
    if (!name.empty() && (!IsVoid(element.tag) || name == "div")) closing = "</" + name + ">";
    if (table) ++tables;
    stack.push_back(Frame{node, 0, std::move(closing), table});
  };

  const GumboNode* root = output->root;
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const GumboVector& children = top.node->v.element.children;
    if (top.next < children.length) {
      // The index moves on before open runs: open may push a frame and reallocate the stack, after
      // which top is no longer valid.
      const GumboNode* child = static_cast<const GumboNode*>(children.data[top.next++]);
      open(child);
      continue;
    }
    // Reached when the children are used up, so end tags come out innermost first.
    out += top.closing;
    if (top.table) --tables;
    stack.pop_back();
  }
  return out;
}

}  // namespace htmlview
