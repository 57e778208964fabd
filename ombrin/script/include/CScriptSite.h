// CScriptSite: the host's side of the script engine. It gives the Code object for the named item, swallows error
// reports (keeping the last text for diagnosis) and stops a script 45 s after the run began on the platform
// clock, or once the fetcher was told to end.
#pragma once

#include <activscp.h>
#include <afx.h>

#include <atomic>

struct ScriptEngineHost;

class CScriptSite : public IActiveScriptSite, public IActiveScriptSiteInterruptPoll {
public:
  static constexpr DWORD kRunTimeLimit = 45000;

  explicit CScriptSite(ScriptEngineHost* host) : m_host(host) {}
  virtual ~CScriptSite() = default;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;  // never deletes: the host does

  STDMETHODIMP GetLCID(LCID* lcid) override;
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD returnMask, IUnknown** item, ITypeInfo** typeInfo) override;
  STDMETHODIMP GetDocVersionString(BSTR* version) override;
  STDMETHODIMP OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) override;
  STDMETHODIMP OnStateChange(SCRIPTSTATE state) override;
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override;
  STDMETHODIMP OnEnterScript() override;
  STDMETHODIMP OnLeaveScript() override;

  STDMETHODIMP QueryContinue() override;

  const CString& LastError() const { return m_lastError; }
  LONG References() const { return m_refs; }

private:
  std::atomic<LONG> m_refs{0};
  ScriptEngineHost* m_host;
  CString m_lastError;
};
