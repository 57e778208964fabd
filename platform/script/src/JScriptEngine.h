// CJScriptEngine: the "JScript" engine of Active Scripting on a Duktape heap.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "activscp.h"
#include "duktape.h"

namespace tarvel::script {

// Both interface bases carry their own IUnknown, so the single AddRef, Release and QueryInterface
// here override both sets. The two base pointers differ in address, so QueryInterface must cast to
// the base that was asked for.
class CJScriptEngine final : public IActiveScript, public IActiveScriptParse32 {
public:
  // In bytes, 268435456; the unsigned product still fits a 32-bit size_t.
  static constexpr size_t kMemoryCap = 256u * 1024 * 1024;

  CJScriptEngine();
  ~CJScriptEngine();

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP SetScriptSite(IActiveScriptSite* site) override;
  STDMETHODIMP GetScriptSite(REFIID riid, void** object) override;
  STDMETHODIMP SetScriptState(SCRIPTSTATE state) override;
  STDMETHODIMP GetScriptState(SCRIPTSTATE* state) override;
  STDMETHODIMP Close() override;
  STDMETHODIMP AddNamedItem(LPCOLESTR name, DWORD flags) override;
  STDMETHODIMP AddTypeLib(REFGUID typeLib, DWORD major, DWORD minor, DWORD flags) override;
  STDMETHODIMP GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) override;
  STDMETHODIMP GetCurrentScriptThreadID(SCRIPTTHREADID* id) override;
  STDMETHODIMP GetScriptThreadID(DWORD win32ThreadId, SCRIPTTHREADID* id) override;
  STDMETHODIMP GetScriptThreadState(SCRIPTTHREADID id, SCRIPTTHREADSTATE* state) override;
  STDMETHODIMP InterruptScriptThread(SCRIPTTHREADID id, const EXCEPINFO* info, DWORD flags) override;
  STDMETHODIMP Clone(IActiveScript** copy) override;

  STDMETHODIMP InitNew() override;
  STDMETHODIMP AddScriptlet(LPCOLESTR defaultName, LPCOLESTR code, LPCOLESTR itemName, LPCOLESTR subItemName,
                            LPCOLESTR eventName, LPCOLESTR delimiter, DWORD sourceContextCookie, ULONG startingLine,
                            DWORD flags, BSTR* name, EXCEPINFO* exception) override;
  STDMETHODIMP ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                               DWORD sourceContextCookie, ULONG startingLine, DWORD flags, VARIANT* result,
                               EXCEPINFO* exception) override;

  // For the global dispatch object.
  HRESULT GlobalDispId(const std::u16string& name, DISPID* id);
  // Ids are those GlobalDispId gave: positions in m_dispatchNames plus one, so three names have
  // ids 1 to 3 and 0 is no function.
  HRESULT InvokeGlobal(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception);

  // Polled by the heap while a script runs.
  bool ShouldStop();

private:
  struct NamedItem {
    std::u16string name;
    DWORD flags = 0;
    // A raw pointer: destroying the item releases nothing, so a held reference has to be released
    // by hand.
    IDispatch* dispatch = nullptr;
    bool bound = false;
  };
  struct Source {
    std::u16string text;
    ULONG startingLine = 0;
    DWORD cookie = 0;
  };

  static void* Alloc(void* udata, duk_size_t size);
  static void* Realloc(void* udata, void* block, duk_size_t size);
  // Duktape passes no size here, so keeping m_allocated right needs the size to be found from the
  // block itself.
  static void Free(void* udata, void* block);
  // Duktape does not expect its fatal handler to return.
  static void Fatal(void* udata, const char* message);

  // The Safe functions have the signature of duk_safe_call, which catches script errors raised
  // inside them; udata carries their arguments and results.
  static duk_ret_t SafeBind(duk_context* ctx, void* udata);
  static duk_ret_t SafeCompile(duk_context* ctx, void* udata);
  static duk_ret_t SafeRunPending(duk_context* ctx, void* udata);
  static duk_ret_t SafeInvokeGlobal(duk_context* ctx, void* udata);
  static duk_ret_t SafeHasGlobal(duk_context* ctx, void* udata);
  // A Duktape C function gets no udata, so the engine and the member must be reached through the
  // context.
  static duk_ret_t CallMember(duk_context* ctx);

  bool EnsureHeap();
  void BindItems();
  void RunPending();
  // Reports the error on the value stack's top to the site, and pops it.
  void ReportError(bool compile, size_t sourceIndex, EXCEPINFO* exception);
  void Notify(SCRIPTSTATE state);

  std::atomic<LONG> m_refs{1};
  IActiveScriptSite* m_site = nullptr;
  IActiveScriptSiteInterruptPoll* m_poll = nullptr;
  SCRIPTSTATE m_state = SCRIPTSTATE_UNINITIALIZED;
  duk_context* m_ctx = nullptr;
  size_t m_allocated = 0;
  // Atomic because InterruptScriptThread may come from another thread while a script runs; the
  // plain fields around it have no such protection.
  std::atomic<bool> m_interrupted{false};
  // Held by pointer so that an item keeps its address when the vector grows.
  std::vector<std::unique_ptr<NamedItem>> m_items;
  std::vector<Source> m_sources;
  // With three sources and a value of 1, the sources at 1 and 2 still wait.
  size_t m_pendingRun = 0;  // sources below this index have run
  std::vector<std::u16string> m_dispatchNames;  // DISPID n is m_dispatchNames[n - 1]
};

}  // namespace tarvel::script
