// CCodeObject: the automation object "Code" whose 13 methods a template script calls as global functions.
#pragma once

#include <afxdisp.h>

#include "HtmlNodeParser.h"

struct ScriptEngineHost;

class CCodeObject : public CCmdTarget {
public:
  explicit CCodeObject(ScriptEngineHost* host);

  void SetOutputPath(const CString& path) { m_outputPath = path; }
  void SetArticleUrl(const CString& url) { m_parser.SetArticleUrl(url); }
  const CString& GetDocumentText() const { return m_documentText; }
  // The document as URLDownload would leave it, for runs over a page in hand.
  void SetDocumentText(const CString& text) {
    m_documentText = text;
    m_parser.SetDocumentText(text);
  }
  ScriptEngineHost* GetHost() const { return m_host; }

  // The methods, as the dispatch map publishes them.
  BSTR URLDownload(BSTR url, BSTR encoding);
  BSTR GetNodeName(long position);
  long GetNodeStartPos(long position);
  BSTR GetNodeTree(BSTR name, long position);
  BSTR GetNodeOuterHTML(long start, long end);
  BSTR GetNodeAttr(long start, long end);
  BSTR Outer2InnerHTML(BSTR html);
  void LogPrint(BSTR text);
  void SetArticleBody(BSTR body);
  BSTR GetArticleUrl(BSTR ignored);
  BSTR GetHTML(BSTR text);
  BSTR GetNodeElementsByAttr(BSTR tag, BSTR attribute, BSTR value);
  BSTR GetNodeElement(long id, long relation);

private:
  HtmlNodeParser m_parser;
  CString m_documentText;
  CString m_outputPath;
  ScriptEngineHost* m_host;

  DECLARE_DISPATCH_MAP()
};
