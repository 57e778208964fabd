/*
 * Answers the script engine's callbacks: it hands out the Code object, keeps the text of the last
 * script error and tells the engine whether to go on. The engine holds it by interface pointer,
 * but ScriptEngineHost owns it, and it reads the host's code pointer and runStart. Callbacks with
 * nothing to add return E_NOTIMPL.
 */
#include "CScriptSite.h"

#include <atomic>

#include "HttpDownload.h"
#include "ScriptEngineHost.h"

STDMETHODIMP CScriptSite::QueryInterface(REFIID riid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScriptSite)) {
    *object = static_cast<IActiveScriptSite*>(this);
  } else if (IsEqualIID(riid, IID_IActiveScriptSiteInterruptPoll)) {
    *object = static_cast<IActiveScriptSiteInterruptPoll*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CScriptSite::AddRef() { return ULONG(++m_refs); }

// Only counts: reaching 0 deletes nothing, since CloseEngine deletes the site itself.
STDMETHODIMP_(ULONG) CScriptSite::Release() { return ULONG(--m_refs); }

STDMETHODIMP CScriptSite::GetLCID(LCID*) { return E_NOTIMPL; }

// Returns the Code object's IDispatch with a reference added, which the engine must release.
STDMETHODIMP CScriptSite::GetItemInfo(LPCOLESTR, DWORD, IUnknown** item, ITypeInfo** typeInfo) {
  if (typeInfo) {
    *typeInfo = nullptr;  // no type information
  }
  if (!item) {
    return E_POINTER;
  }
  *item = m_host && m_host->code ? m_host->code->GetIDispatch(TRUE) : nullptr;
  return *item ? S_OK : E_FAIL;
}

STDMETHODIMP CScriptSite::GetDocVersionString(BSTR*) { return E_NOTIMPL; }

STDMETHODIMP CScriptSite::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) { return E_NOTIMPL; }

STDMETHODIMP CScriptSite::OnStateChange(SCRIPTSTATE) { return E_NOTIMPL; }

// The error goes nowhere; its text is kept only for diagnosis.
STDMETHODIMP CScriptSite::OnScriptError(IActiveScriptError* error) {
  if (!error) {
    return E_NOTIMPL;
  }
  BSTR line = nullptr;
  if (SUCCEEDED(error->GetSourceLineText(&line))) {
    SysFreeString(line);
  }
  // The three strings belong to the caller once filled in, so they are freed after the description
  // is copied.
  EXCEPINFO info{};
  if (SUCCEEDED(error->GetExceptionInfo(&info))) {
    m_lastError = info.bstrDescription ? CString(info.bstrDescription) : CString();
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  return E_NOTIMPL;
}

STDMETHODIMP CScriptSite::OnEnterScript() { return E_NOTIMPL; }

STDMETHODIMP CScriptSite::OnLeaveScript() { return E_NOTIMPL; }

STDMETHODIMP CScriptSite::QueryContinue() {
  if (std::atomic_ref<int>(g_bStopHttpTransfer).load(std::memory_order_relaxed) != 0) {
    return S_FALSE;  // the fetcher was told to end
  }
  // Unsigned subtraction survives the tick counter's wrap: start 0xFFFFFF00 and now 0x100 give
  // 0x200, 512 ms. One limit covers RunScript and InvokeScriptEntry together, since the second
  // does not set runStart again.
  if (m_host && GetTickCount() - m_host->runStart >= kRunTimeLimit) {
    return S_FALSE;
  }
  return S_OK;
}
