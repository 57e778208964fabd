/*
 * Writes a TinyXML tree back to text through two visitors that append to a caller's string. Accept
 * calls VisitEnter, then the children, then VisitExit for each element, and both visitors rely on
 * that pairing. Writer lays out a document with one node per line and four blanks per level.
 * MarkupWriter adds no white space and follows HTML's rules for empty elements. Escaping is done
 * by the two functions at the end, one stricter than the other.
 */
#include "XmlWriter.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// name="value" of each attribute, each after a blank.
void AppendAttributes(std::string& out, const TiXmlAttribute* first) {
  for (const TiXmlAttribute* attribute = first; attribute; attribute = attribute->Next()) {
    out += ' ';
    out += attribute->NameTStr();
    out += "=\"";
    // Only the value is escaped; the name goes out as stored.
    out += EscapeXmlText(attribute->ValueStr());
    out += '"';
  }
}

class Writer : public TiXmlVisitor {
public:
  explicit Writer(std::string& out) : m_out(out) {}

  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override {
    Indent();
    m_out += '<';
    m_out += element.ValueStr();
    AppendAttributes(m_out, first);
    const TiXmlNode* child = element.FirstChild();
    if (!child) {
      m_out += " />";
      LineBreak();
    } else {
      m_out += '>';
      // A lone text stays on the element's line.
      if (child->ToText() && element.LastChild() == child && !child->ToText()->CDATA())
        m_inline = true;
      else
        LineBreak();
    }
    // Raised for a childless element too, since VisitExit lowers it before looking for children.
    ++m_depth;
    return true;
  }

  bool VisitExit(const TiXmlElement& element) override {
    --m_depth;
    // A childless element was already closed with " />" on entry.
    if (!element.FirstChild()) return true;
    if (m_inline)
      m_inline = false;
    else
      Indent();
    m_out += "</";
    m_out += element.ValueStr();
    m_out += '>';
    LineBreak();
    return true;
  }

  bool Visit(const TiXmlText& text) override {
    if (text.CDATA()) {
      Indent();
      // Section content is written raw, because references inside it would be read literally.
      m_out += "<![CDATA[";
      m_out += text.ValueStr();
      m_out += "]]>";
      LineBreak();
    } else if (m_inline) {
      m_out += EscapeXmlText(text.ValueStr());
    } else {
      Indent();
      m_out += EscapeXmlText(text.ValueStr());
      LineBreak();
    }
    return true;
  }

  bool Visit(const TiXmlDeclaration& declaration) override {
    Indent();
    m_out += "<?xml ";
    // Empty parts are left out. Each part ends with a blank, giving for example <?xml
    // version="1.0" encoding="UTF-8" ?>.
    auto part = [&](const char* name, const char* value) {
      if (!value || !*value) return;
      m_out += name;
      m_out += "=\"";
      m_out += value;
      m_out += "\" ";
    };
    part("version", declaration.Version());
    part("encoding", declaration.Encoding());
    part("standalone", declaration.Standalone());
    m_out += "?>";
    LineBreak();
    return true;
  }

  bool Visit(const TiXmlComment& comment) override { return Line("<!--", comment.ValueStr(), "-->"); }

  bool Visit(const TiXmlUnknown& unknown) override { return Line("<", unknown.ValueStr(), ">"); }

private:
  void Indent() { m_out.append(static_cast<size_t>(m_depth) * 4, ' '); }
  // A line of its own: the value between open and close.
  bool Line(const char* open, const std::string& value, const char* close) {
    Indent();
    m_out += open;
    m_out += value;
    m_out += close;
    LineBreak();
    return true;
  }
  void LineBreak() { m_out += '\n'; }

  std::string& m_out;
  int m_depth = 0;
  bool m_inline = false;
};

// Markup for an HTML reader: no layout of its own.
class MarkupWriter : public TiXmlVisitor {
public:
  explicit MarkupWriter(std::string& out) : m_out(out) {}

  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override {
    m_out += '<';
    m_out += element.ValueStr();
    AppendAttributes(m_out, first);
    // An HTML reader takes "<div />" as an opening tag, so only void elements get the short form
    // and an empty div becomes "<div></div>".
    m_out += !element.FirstChild() && IsVoid(element.Value()) ? " />" : ">";
    return true;
  }

  bool VisitExit(const TiXmlElement& element) override {
    // The exact opposite of the short-form condition in VisitEnter; the two must change together,
    // or a tag is closed twice or not at all.
    if (element.FirstChild() || !IsVoid(element.Value())) {
      m_out += "</";
      m_out += element.ValueStr();
      m_out += '>';
    }
    return true;
  }

  bool Visit(const TiXmlText& text) override {
    // Section content goes out unescaped, so markup held in it becomes markup of the result.
    if (text.CDATA()) {
      m_out += text.ValueStr();
      return true;
    }
    m_out += EscapeMarkupText(text.ValueStr());
    return true;
  }

  // Returning true continues with the next sibling; comments, unknown nodes and declarations just
  // leave no output.
  bool Visit(const TiXmlComment&) override { return true; }
  bool Visit(const TiXmlUnknown&) override { return true; }
  bool Visit(const TiXmlDeclaration&) override { return true; }

private:
  static bool IsVoid(const char* name) {
    if (!name) return false;
    // A namespace prefix is ignored, so "x:br" counts as br, in upper or lower case.
    const char* colon = std::strrchr(name, ':');
    if (colon) name = colon + 1;
    static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    for (const char* v : kVoid)
      if (strcasecmp(name, v) == 0) return true;
    return false;
  }

  std::string& m_out;
};

}  // namespace

// Visits the children only, so the parent's own tags are not part of the result.
std::string WriteXmlMarkup(const TiXmlNode& parent) {
  std::string out;
  MarkupWriter writer(out);
  for (const TiXmlNode* node = parent.FirstChild(); node; node = node->NextSibling()) node->Accept(&writer);
  return out;
}

// Expects plain text: an "&amp;" already in the input comes out as "&amp;amp;".
std::string EscapeXmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // The cast keeps UTF-8 bytes from 80 up, negative where char is signed, out of this
        // branch. A line feed becomes "&#x0A;", which protects it from white-space normalization
        // in attribute values.
        if (static_cast<unsigned char>(c) < 0x20) {
          char reference[8];
          std::snprintf(reference, sizeof reference, "&#x%02X;", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += reference;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string WriteXmlDocument(const TiXmlDocument& document, bool bom) {
  std::string out;
  // The mark must precede anything the visitor writes.
  if (bom) out += "\xEF\xBB\xBF";
  Writer writer(out);
  document.Accept(&writer);
  return out;
}

// Milder than EscapeXmlText: apostrophes and control characters pass unchanged, and double quotes
// are escaped only on request.
std::string EscapeMarkupText(const std::string& text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (quotes) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}
