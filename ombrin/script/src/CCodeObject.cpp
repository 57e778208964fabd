/*
 * Gives a running script its callable functions: fetching a page, walking its tags, writing log
 * text and saving the result. URLDownload stores the decoded page both here and in m_parser, and
 * the node functions then work on that stored page, so a script downloads first. GetNodeTree also
 * leaves a node table in m_parser, which GetNodeElementsByAttr and GetNodeElement read later.
 * Strings come in as BSTR, are worked on as CString and go back as new BSTRs.
 */
#include "CCodeObject.h"

#include <new>
#include <string>

#include "CharsetTable.h"
#include "HttpDownload.h"
#include "RunLog.h"

// The type list of each row must match the method's signature, since the arguments of a script
// call are converted and passed by that list, without a check by the compiler.
BEGIN_DISPATCH_MAP(CCodeObject, CCmdTarget)
  DISP_FUNCTION_ID(CCodeObject, "URLDownload", 4, URLDownload, VT_BSTR, VTS_BSTR VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeName", 5, GetNodeName, VT_BSTR, VTS_I4)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeStartPos", 6, GetNodeStartPos, VT_I4, VTS_I4)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeTree", 7, GetNodeTree, VT_BSTR, VTS_BSTR VTS_I4)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeOuterHTML", 8, GetNodeOuterHTML, VT_BSTR, VTS_I4 VTS_I4)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeAttr", 9, GetNodeAttr, VT_BSTR, VTS_I4 VTS_I4)
  DISP_FUNCTION_ID(CCodeObject, "Outer2InnerHTML", 10, Outer2InnerHTML, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "LogPrint", 11, LogPrint, VT_EMPTY, VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "SetArticleBody", 12, SetArticleBody, VT_EMPTY, VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "GetArticleUrl", 13, GetArticleUrl, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "GetHTML", 14, GetHTML, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeElementsByAttr", 15, GetNodeElementsByAttr, VT_BSTR,
                   VTS_BSTR VTS_BSTR VTS_BSTR)
  DISP_FUNCTION_ID(CCodeObject, "GetNodeElement", 16, GetNodeElement, VT_BSTR, VTS_I4 VTS_I4)
END_DISPATCH_MAP()

namespace {

CString Text(BSTR s) { return s ? CString(s, int(SysStringLen(s))) : CString(); }

// A new automation string; a failed allocation ends the script run.
BSTR Result(const CString& s) {
  // The length is passed on, so zero characters inside the text survive; ownership goes to the
  // caller.
  BSTR out = SysAllocStringLen(s.GetString(), UINT(s.GetLength()));
  if (!out) {
    throw std::bad_alloc();
  }
  return out;
}

bool IsWebAddress(const CString& url) {
  CString start = url.Left(8);
  start.MakeLower();
  return start.Left(7) == CString(u"http://") || start == CString(u"https://");
}

bool WriteWholeFile(const CString& path, const std::string& bytes) {
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                  written == DWORD(bytes.size());
  // Closed first, so the handle goes back even when the write failed or came up short.
  return CloseHandle(file) && ok;
}

}  // namespace

// Automation must be enabled here, because CScriptSite::GetItemInfo later asks this object for its
// IDispatch.
CCodeObject::CCodeObject(ScriptEngineHost* host) : m_host(host) { EnableAutomation(); }

// The page at url (http or https only) decoded by the encoding; on failure empty, and the document stays.
BSTR CCodeObject::URLDownload(BSTR url, BSTR encoding) {
  const CString address = Text(url);
  if (!IsWebAddress(address)) {
    return Result(CString());
  }
  DWORD errorNumber = 0;
  CString errorText;
  LPBYTE buffer = nullptr;
  DWORD length = 0;
  if (HttpDownload(address, nullptr, &errorNumber, &errorText, nullptr, &buffer, &length) != 0 || !buffer) {
    return Result(CString());
  }
  CString text;
  try {
    text = DecodePage(buffer, length, CodePageOfEncoding(Text(encoding)));
  } catch (...) {
    // The download buffer belongs to this method, so it is freed before the exception travels on.
    LocalFree(buffer);
    throw;
  }
  LocalFree(buffer);
  // Both copies must hold the same text: positions found in one are used to cut from the other.
  m_documentText = text;
  m_parser.SetDocumentText(text);
  return Result(text);
}

BSTR CCodeObject::GetNodeName(long position) {
  int at = int(position);
  const CString name = m_documentText.IsEmpty() ? CString() : HtmlNodeParser::FindNextTagName(m_documentText, at);
  return Result(name.IsEmpty() ? CString(u"<END>") : name);
}

// The start of the tag that GetNodeName names for the same position, or -1 when none follows. In
// "<p>a<b>" position 0 gives 0 and position 1 gives 4, so a walk goes on from the last result plus
// 1.
long CCodeObject::GetNodeStartPos(long position) {
  int at = int(position);
  HtmlNodeParser::FindNextTagName(m_documentText, at);
  return at;
}

BSTR CCodeObject::GetNodeTree(BSTR name, long position) {
  return Result(m_parser.BuildNodeTree(m_documentText, Text(name), int(position)));
}

BSTR CCodeObject::GetNodeOuterHTML(long start, long end) {
  return Result(HtmlNodeParser::GetOuterSlice(m_documentText, int(start), int(end)));
}

BSTR CCodeObject::GetNodeAttr(long start, long end) {
  return Result(HtmlNodeParser::GetTagText(m_documentText, int(start), int(end)));
}

BSTR CCodeObject::Outer2InnerHTML(BSTR html) { return Result(HtmlNodeParser::GetInnerSpan(Text(html))); }

void CCodeObject::LogPrint(BSTR text) { WriteRunLog(Text(text)); }

// The body goes into the output file (".sft" written as ".htm"), through a file beside it renamed into place, so
// the file is never seen half written. An empty body deletes the output file.
void CCodeObject::SetArticleBody(BSTR body) {
  CString target = m_outputPath;
  target.Replace(u".sft", u".htm");
  // With "a.sft" the target is "a.htm", and the .sft file goes even when there is a body. With
  // equal paths and a body the old file stays until the rename replaces it.
  if (m_outputPath != target || SysStringLen(body) == 0) {
    if (GetFileAttributes(m_outputPath) != INVALID_FILE_ATTRIBUTES) {
      DeleteFile(m_outputPath);
    }
  }
  if (SysStringLen(body) == 0 || target.IsEmpty()) {
    return;
  }
  const std::string bytes = tarvel::WideToUtf8(std::u16string_view(body, SysStringLen(body)));
  const CString temporary = target + u".part";
  if (!WriteWholeFile(temporary, bytes) ||
      !MoveFileEx(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFile(temporary);
  }
}

BSTR CCodeObject::GetArticleUrl(BSTR) { return Result(m_parser.GetArticleUrl()); }

BSTR CCodeObject::GetHTML(BSTR text) { return Result(m_parser.ExpandSlices(Text(text))); }

BSTR CCodeObject::GetNodeElementsByAttr(BSTR tag, BSTR attribute, BSTR value) {
  return Result(m_parser.FindNodesByAttr(Text(tag), Text(attribute), Text(value)));
}

BSTR CCodeObject::GetNodeElement(long id, long relation) {
  return Result(m_parser.GetRelatedNode(int(id), int(relation)));
}
