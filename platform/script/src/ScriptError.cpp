/*
 * Keeps one script error as texts and numbers fixed at construction, and hands out new BSTR copies
 * at each request, so the error can be read repeatedly. The creator holds the first reference, and
 * the last Release deletes the object. FillExceptionInfo also works without an error object.
 */
#include "ScriptError.h"

namespace tarvel::script {

namespace {

// Passing the length keeps embedded NULs; an empty text gives an empty BSTR, not null.
BSTR Copy(const std::u16string& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

}  // namespace

// Old strings in the record are overwritten, not freed.
void FillExceptionInfo(EXCEPINFO* info, const std::u16string& source, const std::u16string& description) {
  if (!info) {
    return;
  }
  *info = EXCEPINFO{};
  info->bstrSource = Copy(source);
  info->bstrDescription = Copy(description);
  info->scode = DISP_E_EXCEPTION;
}

CScriptError::CScriptError(const std::u16string& source, const std::u16string& description, ULONG line,
                           const std::u16string& lineText, DWORD sourceContext)
    : m_source(source), m_description(description), m_line(line), m_lineText(lineText),
      m_sourceContext(sourceContext) {}

STDMETHODIMP CScriptError::QueryInterface(REFIID riid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScriptError)) {
    *object = static_cast<IActiveScriptError*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CScriptError::AddRef() { return ULONG(++m_refs); }

STDMETHODIMP_(ULONG) CScriptError::Release() {
  // Kept in a local because m_refs is gone after the delete.
  const LONG left = --m_refs;
  if (left == 0) {
    delete this;
  }
  return ULONG(left);
}

STDMETHODIMP CScriptError::GetExceptionInfo(EXCEPINFO* info) {
  if (!info) {
    return E_POINTER;
  }
  FillExceptionInfo(info, m_source, m_description);
  return S_OK;
}

STDMETHODIMP CScriptError::GetSourcePosition(DWORD* sourceContext, ULONG* lineNumber, LONG* charPosition) {
  if (sourceContext) *sourceContext = m_sourceContext;
  if (lineNumber) *lineNumber = m_line;
  // No column is stored, so -1 stands for an unknown one.
  if (charPosition) *charPosition = -1;
  return S_OK;
}

STDMETHODIMP CScriptError::GetSourceLineText(BSTR* line) {
  if (!line) {
    return E_POINTER;
  }
  *line = Copy(m_lineText);
  return *line ? S_OK : E_OUTOFMEMORY;
}

}  // namespace tarvel::script
