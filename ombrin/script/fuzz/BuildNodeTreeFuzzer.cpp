// Any page text: the tree build, the attribute search and the relations never fail and give well-formed nodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CodePage.h"
#include "HtmlNodeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string wide = tarvel::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  const CString text(wide.data(), int(wide.size()));
  HtmlNodeParser parser;
  parser.SetDocumentText(text);
  int position = 0;
  const CString name = HtmlNodeParser::FindNextTagName(text, position);
  // Without a start tag there is no element to build from.
  if (position < 0) {
    return 0;
  }
  parser.BuildNodeTree(text, name, position);
  for (const NodeRecord& node : parser.GetNodeTable()) {
    // A start must lie on a "<" within the text. A negative end is accepted as an element without
    // a known end; any other must lie on a ">".
    if (node.start < 0 || node.start >= text.GetLength() || text[node.start] != u'<' ||
        (node.end >= 0 && text[node.end] != u'>') || node.end >= text.GetLength()) {
      std::abort();
    }
    // The remainder spreads the nodes over relations 0 to 4: node 7 asks for 2, its last child.
    parser.GetRelatedNode(node.id, node.id % 5);
  }
  // The results of these calls are dropped; they only have to return without crashing.
  parser.FindNodesByAttr(name, CString(u"class"), CString(u"body"));
  parser.ExpandSlices(CString(u"{outerHTML,0,-1}"));
  HtmlNodeParser::GetInnerSpan(text);
  return 0;
}
