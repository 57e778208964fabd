// HtmlNodeParser: the forgiving HTML scanner behind the script methods.
//
// It works on the UTF-16 text of one page and counts positions in UTF-16 units from its start. It finds tag names,
// builds a flat table of nodes with parent links and source spans, and cuts text spans; nodes travel as descriptors
// "id,parentId,NAME,start,end", lists of them joined by "|".
#pragma once

#include <string_view>
#include <vector>

#include "CString.h"
#include "NodeRecord.h"

class HtmlNodeParser {
public:
  // The next start tag's name in upper case at or after position, skipping comments, end tags and META tags;
  // position moves to its "<", or becomes -1 (and the name empty) when none follows.
  static CString FindNextTagName(const CString& text, int& position);
  // Builds the node table from the element named at position (upper case); empty, the table unchanged, when the
  // tag found there is not that name.
  CString BuildNodeTree(const CString& text, const CString& name, int position);
  static CString GetOuterSlice(const CString& text, int start, int end);
  static CString GetTagText(const CString& text, int start, int end);
  static CString GetInnerSpan(const CString& html);
  // The slices of the document text named by the groups "{outerHTML,start,end}" of the template.
  CString ExpandSlices(const CString& templ) const;
  CString FindNodesByAttr(const CString& tag, const CString& attribute, const CString& value) const;
  // 0 the node, 1 first child, 2 last child, 3 previous sibling, 4 next sibling.
  CString GetRelatedNode(int id, int relation) const;

  void SetDocumentText(const CString& text) { m_documentText = text; }
  const CString& GetDocumentText() const { return m_documentText; }
  void SetArticleUrl(const CString& url) { m_articleUrl = url; }
  const CString& GetArticleUrl() const { return m_articleUrl; }
  const std::vector<NodeRecord>& GetNodeTable() const { return m_nodeTable; }

private:
  std::vector<NodeRecord> m_nodeTable;  // in ascending id order
  CString m_documentText;
  CString m_articleUrl;
};
