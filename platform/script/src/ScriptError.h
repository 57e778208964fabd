// IActiveScriptError: one compilation or run-time error of a script, as the engine hands it to the site.
#pragma once

#include <atomic>
#include <string>

#include "activscp.h"

namespace tarvel::script {

class CScriptError final : public IActiveScriptError {
public:
  CScriptError(const std::u16string& source, const std::u16string& description, ULONG line,
               const std::u16string& lineText, DWORD sourceContext);

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetExceptionInfo(EXCEPINFO* info) override;
  STDMETHODIMP GetSourcePosition(DWORD* sourceContext, ULONG* lineNumber, LONG* charPosition) override;
  STDMETHODIMP GetSourceLineText(BSTR* line) override;

  const std::u16string& Description() const { return m_description; }

private:
  std::atomic<LONG> m_refs{1};
  std::u16string m_source;
  std::u16string m_description;
  ULONG m_line;  // counted from 0, as the site gave the starting line
  std::u16string m_lineText;
  DWORD m_sourceContext;
};

// Fills an EXCEPINFO with copies of the texts (the caller frees them).
void FillExceptionInfo(EXCEPINFO* info, const std::u16string& source, const std::u16string& description);

}  // namespace tarvel::script
