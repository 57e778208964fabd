/*
 * Runs JScript source on a Duktape heap behind the Active Scripting interfaces. ParseScriptText
 * compiles each source into a slot of a hidden pending array; once the state is started or
 * connected, the named items are bound as global functions and the pending sources run in order.
 * Calls go out to the host through CallMember and come in through CScriptDispatch and
 * InvokeGlobal. Work that may throw sits in the Safe functions, run by duk_safe_call, and failures
 * go through ReportError to the site. Close destroys the heap, after which a null m_ctx makes the
 * entry points refuse work.
 */
#include "JScriptEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DukText.h"
#include "ScriptError.h"
#include "WideString.h"

const CLSID CLSID_JScript = {0xF414C260, 0x6AC0, 0x11CF, {0xB6, 0xD1, 0x00, 0xAA, 0x00, 0xBB, 0xBB, 0x58}};
const IID IID_IActiveScript = {0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptParse32 = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSite = {0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptError = {0xEAE1BA61, 0xA4ED, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSiteInterruptPoll = {
    0x539698A0, 0xCDCA, 0x11CF, {0xA5, 0xEB, 0x00, 0xAA, 0x00, 0x47, 0xA0, 0x63}};

// The heap's time-out check: Duktape calls it now and then while byte code runs.
duk_bool_t ScriptTimedOut(void* udata) {
  // A true answer makes Duktape throw its timeout RangeError in the running script.
  return udata && static_cast<tarvel::script::CJScriptEngine*>(udata)->ShouldStop();
}

namespace tarvel::script {

namespace {

constexpr char16_t kCompileErrorSource[] = u"JScript compilation error";
constexpr char16_t kRuntimeErrorSource[] = u"JScript runtime error";
// Hidden symbols cannot be named from script code, so a script can neither read nor replace the
// stored pointer and DISPID.
constexpr const char* kPending = DUK_HIDDEN_SYMBOL("pending");
constexpr const char* kDispatch = DUK_HIDDEN_SYMBOL("dispatch");
constexpr const char* kDispId = DUK_HIDDEN_SYMBOL("dispid");

// The block header keeps the size, for the memory count.
constexpr size_t kHeader = 16;

HRESULT CreateJScriptEngine(REFIID riid, void** object) {
  auto* engine = new CJScriptEngine;
  const HRESULT hr = engine->QueryInterface(riid, object);
  // Gives up the creator's reference. On success the caller's interface pointer keeps the engine
  // alive; on a refused interface the engine is destroyed here.
  engine->Release();
  return hr;
}

// The comma expression runs the registration during static initialization; the value true only
// gives the constant something to hold.
const bool registered = (RegisterComClass(CLSID_JScript, u"JScript", CreateJScriptEngine), true);

// Clears its VARIANT on each way out of a scope, including a thrown error. Copying is barred
// because two holders would free the same string.
struct VariantHolder {
  VARIANT value;
  VariantHolder() { VariantInit(&value); }
  ~VariantHolder() { VariantClear(&value); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
};

// Owns the strings that a called member may put into its EXCEPINFO. SysFreeString accepts null, so
// unfilled fields do no harm.
struct ExcepInfoHolder {
  EXCEPINFO info{};
  ~ExcepInfoHolder() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

// Duktape's error calls take a char format, so each unit outside ASCII becomes a question mark.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += (c < 0x80) ? char(c) : '?';
  }
  return out;
}

std::u16string LineOf(const std::u16string& text, ULONG line) {
  size_t start = 0;
  for (ULONG i = 0; i < line; ++i) {
    const size_t next = text.find(u'\n', start);
    if (next == std::u16string::npos) {
      return std::u16string();
    }
    start = next + 1;
  }
  size_t end = text.find(u'\n', start);
  if (end == std::u16string::npos) {
    end = text.size();
  }
  if (end > start && text[end - 1] == u'\r') {
    --end;
  }
  return text.substr(start, end - start);
}

struct ErrorInfo {
  std::u16string description;
  int line = 0;  // counted from 1 as the engine gives it; 0 when unknown
};

// Expects the thrown value on top of the stack. It runs protected because a script may throw any
// object, and reading lineNumber from it can run script code.
duk_ret_t SafeReadError(duk_context* ctx, void* udata) {
  auto* info = static_cast<ErrorInfo*>(udata);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "lineNumber");
    info->line = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
    duk_pop(ctx);
  }
  // The conversion replaces the value in place, so it works on a copy.
  duk_dup_top(ctx);
  duk_safe_to_string(ctx, -1);
  info->description = GetText(ctx, -1);
  duk_pop(ctx);
  return 0;
}

struct CompileJob {
  const std::u16string* text;
  size_t index;
  // Set when the source did not compile. That error is returned as a value and not thrown, so the
  // result of duk_safe_call alone would not show it.
  bool failed = false;
};

struct InvokeJob {
  const std::u16string* name;
  DISPPARAMS* params;
  VARIANT* result;
  // Carries a refusal that is not a script error, such as a function that has since disappeared.
  HRESULT hr = S_OK;
};

}  // namespace

// The global dispatch object of the engine's heap: the script's global functions by name.
class CScriptDispatch final : public IDispatch {
public:
  // The reference keeps the engine object alive as long as a host holds the dispatch. The heap may
  // still be closed earlier, which GlobalDispId and InvokeGlobal check.
  explicit CScriptDispatch(CJScriptEngine* engine) : m_engine(engine) { m_engine->AddRef(); }
  ~CScriptDispatch() { m_engine->Release(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) {
      return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --m_refs;
    if (left == 0) {
      delete this;
    }
    return ULONG(left);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) {
      return E_INVALIDARG;
    }
    // Only the first name is looked up. Further names would be argument names, which are not
    // supported: they get DISPID_UNKNOWN and turn the whole result into DISP_E_UNKNOWNNAME, even
    // if ids[0] was found.
    HRESULT hr = m_engine->GlobalDispId(names[0] ? names[0] : u"", &ids[0]);
    for (UINT i = 1; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    // A flag set that includes DISPATCH_METHOD passes, even combined with a property get; a pure
    // property access is refused.
    if (!(flags & DISPATCH_METHOD)) {
      return DISP_E_MEMBERNOTFOUND;
    }
    return m_engine->InvokeGlobal(id, params, result, exception);
  }

private:
  std::atomic<LONG> m_refs{1};
  CJScriptEngine* m_engine;
};

CJScriptEngine::CJScriptEngine() = default;

CJScriptEngine::~CJScriptEngine() { Close(); }

STDMETHODIMP CJScriptEngine::QueryInterface(REFIID riid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  // IUnknown is answered through IActiveScript, since the engine has two interface bases and COM
  // identity needs the same IUnknown pointer at each request.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScript)) {
    *object = static_cast<IActiveScript*>(this);
  } else if (IsEqualIID(riid, IID_IActiveScriptParse32)) {
    *object = static_cast<IActiveScriptParse32*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CJScriptEngine::AddRef() { return ULONG(++m_refs); }

STDMETHODIMP_(ULONG) CJScriptEngine::Release() {
  const LONG left = --m_refs;
  if (left == 0) {
    delete this;
  }
  return ULONG(left);
}

void* CJScriptEngine::Alloc(void* udata, duk_size_t size) {
  auto* engine = static_cast<CJScriptEngine*>(udata);
  // Comparing with what is left avoids an overflow in a sum. m_allocated never exceeds the cap, so
  // the subtraction cannot wrap. With 10 bytes left, a request for 11 gets null, which Duktape
  // answers with a garbage collection and, if that does not help, an error.
  if (size > kMemoryCap - engine->m_allocated) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) {
    return nullptr;
  }
  // The count covers the requested size without the header. Free and Realloc read it back from
  // here, as Duktape does not pass the old size.
  std::memcpy(block, &size, sizeof size);
  engine->m_allocated += size;
  return block + kHeader;
}

void* CJScriptEngine::Realloc(void* udata, void* pointer, duk_size_t size) {
  auto* engine = static_cast<CJScriptEngine*>(udata);
  if (!pointer) {
    return Alloc(udata, size);
  }
  if (size == 0) {
    Free(udata, pointer);
    return nullptr;
  }
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  // Only growth is checked against the cap; shrinking always passes. When null is returned, the
  // old block and the count are unchanged, as realloc's contract asks.
  if (size > old && size - old > kMemoryCap - engine->m_allocated) {
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) {
    return nullptr;
  }
  std::memcpy(grown, &size, sizeof size);
  // With 1000 bytes counted, growing a block from 100 to 300 gives 1200.
  engine->m_allocated = engine->m_allocated - old + size;
  return grown + kHeader;
}

void CJScriptEngine::Free(void* udata, void* pointer) {
  if (!pointer) {
    return;
  }
  auto* engine = static_cast<CJScriptEngine*>(udata);
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  engine->m_allocated -= size;
  std::free(block);
}

// Every call into the heap is protected, so this is reached only when the heap itself is broken.
void CJScriptEngine::Fatal(void*, const char* message) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
  // Duktape must not get control back from a fatal error, so the process ends here. _Exit runs no
  // destructors or exit handlers, hence the explicit flush.
  std::fflush(stderr);
  std::_Exit(0);
}

bool CJScriptEngine::EnsureHeap() {
  if (!m_ctx) {
    // The engine goes in as the heap's user data, which Alloc, Realloc, Free and ScriptTimedOut
    // cast back.
    m_ctx = duk_create_heap(Alloc, Realloc, Free, this, Fatal);
  }
  return m_ctx != nullptr;
}

bool CJScriptEngine::ShouldStop() {
  // The flag comes first because it is cheap and needs no call to the host. Relaxed order is
  // enough, since no other data is handed over with it.
  if (m_interrupted.load(std::memory_order_relaxed)) {
    return true;
  }
  // Only S_FALSE stops the script; other answers, failures included, let it go on. Without a poll
  // interface only the flag can stop it.
  return m_poll && m_poll->QueryContinue() == S_FALSE;
}

void CJScriptEngine::Notify(SCRIPTSTATE state) {
  // Stored before the site is told, so a site that calls GetScriptState from OnStateChange sees
  // the new state.
  m_state = state;
  if (m_site) {
    m_site->OnStateChange(state);
  }
}

STDMETHODIMP CJScriptEngine::SetScriptSite(IActiveScriptSite* site) {
  if (!site) {
    return E_POINTER;
  }
  // The site can be set only once; a second call is refused and the first site stays.
  if (m_site) {
    return E_UNEXPECTED;
  }
  if (!EnsureHeap()) {
    return E_OUTOFMEMORY;
  }
  m_site = site;
  m_site->AddRef();
  void* poll = nullptr;
  // The poll interface is optional. Its reference from QueryInterface is held until Close.
  if (SUCCEEDED(site->QueryInterface(IID_IActiveScriptSiteInterruptPoll, &poll))) {
    m_poll = static_cast<IActiveScriptSiteInterruptPoll*>(poll);
  }
  if (m_state == SCRIPTSTATE_UNINITIALIZED) {
    Notify(SCRIPTSTATE_INITIALIZED);
  }
  return S_OK;
}

STDMETHODIMP CJScriptEngine::GetScriptSite(REFIID riid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  if (!m_site) {
    *object = nullptr;
    return S_FALSE;
  }
  return m_site->QueryInterface(riid, object);
}

STDMETHODIMP CJScriptEngine::InitNew() {
  if (m_state == SCRIPTSTATE_CLOSED) {
    return E_UNEXPECTED;
  }
  return EnsureHeap() ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CJScriptEngine::AddNamedItem(LPCOLESTR name, DWORD flags) {
  if (!name) {
    return E_INVALIDARG;
  }
  if (m_state == SCRIPTSTATE_CLOSED) {
    return E_UNEXPECTED;
  }
  auto item = std::make_unique<NamedItem>();
  item->name = name;
  item->flags = flags;
  m_items.push_back(std::move(item));
  // In a running engine the new item is bound at once; otherwise it waits for SetScriptState.
  if (m_state == SCRIPTSTATE_STARTED || m_state == SCRIPTSTATE_CONNECTED) {
    BindItems();
  }
  return S_OK;
}

// Named items: each member of a global-members item becomes a global function calling it by its DISPID, and a
// visible item a global object holding the same functions. The members are listed through IDispatchEx.
duk_ret_t CJScriptEngine::SafeBind(duk_context* ctx, void* udata) {
  auto* item = static_cast<NamedItem*>(udata);
  IDispatchEx* members = nullptr;
  void* ex = nullptr;
  if (SUCCEEDED(item->dispatch->QueryInterface(IID_IDispatchEx, &ex))) {
    members = static_cast<IDispatchEx*>(ex);
  }
  const bool visible = (item->flags & SCRIPTITEM_ISVISIBLE) != 0;
  const bool global = (item->flags & SCRIPTITEM_GLOBALMEMBERS) != 0;
  duk_push_global_object(ctx);
  duk_push_object(ctx);  // the item's object
  // GetNextDispID takes the previous id and writes the next one into the same variable, so
  // `continue` after a nameless member still moves on.
  DISPID id = DISPID_STARTENUM;
  while (members && members->GetNextDispID(fdexEnumAll, id, &id) == S_OK) {
    BSTR name = nullptr;
    if (FAILED(members->GetMemberName(id, &name)) || !name) {
      continue;
    }
    const std::u16string memberName(name, SysStringLen(name));
    SysFreeString(name);
    duk_push_c_function(ctx, CallMember, DUK_VARARGS);
    // The function holds the bare pointer without a reference. The item owns the reference, and
    // Close destroys the heap before releasing it.
    duk_push_pointer(ctx, item->dispatch);
    duk_put_prop_string(ctx, -2, kDispatch);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kDispId);
    if (global) {
      PushText(ctx, memberName.data(), memberName.size());
      duk_dup(ctx, -2);
      // The stack is now global, item object, function, name, function, so -5 is the global
      // object.
      duk_put_prop(ctx, -5);
    }
    PushText(ctx, memberName.data(), memberName.size());
    // Duktape wants the key below the value, so name and function change places before the put,
    // here and for the item's object below.
    duk_swap_top(ctx, -2);
    duk_put_prop(ctx, -3);
  }
  if (members) {
    members->Release();
  }
  if (visible) {
    PushText(ctx, item->name.data(), item->name.size());
    duk_swap_top(ctx, -2);
    duk_put_prop(ctx, -3);
  } else {
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return 0;
}

void CJScriptEngine::BindItems() {
  for (auto& item : m_items) {
    if (item->bound) {
      continue;
    }
    // Marked before the site is asked, so an item the site cannot supply is not asked for again at
    // the next binding.
    item->bound = true;
    IUnknown* unknown = nullptr;
    if (!m_site || FAILED(m_site->GetItemInfo(item->name.c_str(), SCRIPTINFO_IUNKNOWN, &unknown, nullptr)) ||
        !unknown) {
      continue;
    }
    void* dispatch = nullptr;
    unknown->QueryInterface(IID_IDispatch, &dispatch);
    unknown->Release();
    if (!dispatch) {
      continue;
    }
    item->dispatch = static_cast<IDispatch*>(dispatch);
    if (duk_safe_call(m_ctx, SafeBind, item.get(), 0, 1) != DUK_EXEC_SUCCESS) {
      // SIZE_MAX matches no source, so the report carries no line, text or cookie. ReportError
      // pops the error, as the other branch pops the result.
      ReportError(false, SIZE_MAX, nullptr);
    } else {
      duk_pop(m_ctx);
    }
  }
}

// A call of a named item's member from the script: the arguments converted, the member invoked, its result
// returned. A failed call throws a TypeError. Errors thrown here unwind this frame, freeing what it holds.
duk_ret_t CJScriptEngine::CallMember(duk_context* ctx) {
  // Taken before anything is pushed, while the stack holds just the script's arguments.
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kDispatch);
  auto* dispatch = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_get_prop_string(ctx, -2, kDispId);
  const DISPID id = duk_get_int(ctx, -1);
  duk_pop_3(ctx);
  if (!dispatch) {
    return duk_type_error(ctx, "object expected");
  }
  std::vector<VariantHolder> args(static_cast<size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) {
    // COM wants the arguments last first: of three, the script's first goes to args[2].
    GetVariant(ctx, i, &args[size_t(count - 1 - i)].value);
  }
  // Flat copies for DISPPARAMS, which needs a plain VARIANT array. `args` still owns the strings,
  // so `packed` must not be cleared.
  std::vector<VARIANT> packed(static_cast<size_t>(count));
  for (size_t i = 0; i < packed.size(); ++i) {
    packed[i] = args[i].value;
  }
  DISPPARAMS params{packed.empty() ? nullptr : packed.data(), nullptr, UINT(count), 0};
  VariantHolder result;
  ExcepInfoHolder exception;
  UINT argError = 0;
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &result.value,
                                      &exception.info, &argError);
  if (FAILED(hr)) {
    if (hr == DISP_E_EXCEPTION && exception.info.bstrDescription) {
      const std::u16string text(exception.info.bstrDescription, SysStringLen(exception.info.bstrDescription));
      // Passed through "%s", so a percent sign in the host's text is not read as a format.
      return duk_type_error(ctx, "%s", Narrow(text).c_str());
    }
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
      // argError is an index into the reversed array: with three arguments, 0 names argument 3 and
      // 2 names argument 1.
      return duk_type_error(ctx, "argument %u: type mismatch (0x%08x)", unsigned(count) - argError,
                            unsigned(hr));
    }
    if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL) {
      return duk_type_error(ctx, "wrong number of arguments (0x%08x)", unsigned(hr));
    }
    return duk_type_error(ctx, "call failed (0x%08x)", unsigned(hr));
  }
  if (result.value.vt == VT_EMPTY) {
    return 0;
  }
  PushVariant(ctx, result.value);
  return 1;
}

duk_ret_t CJScriptEngine::SafeCompile(duk_context* ctx, void* udata) {
  auto* job = static_cast<CompileJob*>(udata);
  // The stash is out of reach of scripts and keeps the compiled functions from being collected
  // until they run. The pending array is made with the first source.
  duk_push_global_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, kPending)) {
    duk_pop(ctx);
    duk_push_array(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kPending);
  }
  PushText(ctx, job->text->data(), job->text->size());
  duk_push_string(ctx, "script");
  if (duk_pcompile(ctx, 0) != 0) {
    job->failed = true;
    // Left as the one result, so ReportError finds it on top of the stack just as it finds a
    // thrown error.
    return 1;  // the error
  }
  // The slot has the same index as the source in m_sources, which lets a later runtime error find
  // its text and cookie.
  duk_put_prop_index(ctx, -2, duk_uarridx_t(job->index));
  duk_pop_2(ctx);
  duk_push_undefined(ctx);
  return 1;
}

STDMETHODIMP CJScriptEngine::ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context,
                                             LPCOLESTR delimiter, DWORD sourceContextCookie, ULONG startingLine,
                                             DWORD flags, VARIANT* result, EXCEPINFO* exception) {
  if (result) {
    VariantInit(result);
  }
  if (!code) {
    return E_POINTER;
  }
  if (!m_ctx || m_state == SCRIPTSTATE_CLOSED) {
    return E_UNEXPECTED;
  }
  m_sources.push_back({code, startingLine, sourceContextCookie});
  const size_t index = m_sources.size() - 1;
  CompileJob job{&m_sources.back().text, index};
  const duk_int_t rc = duk_safe_call(m_ctx, SafeCompile, &job, 0, 1);
  if (rc != DUK_EXEC_SUCCESS || job.failed) {
    ReportError(true, index, exception);  // its slot stays empty: nothing of it runs
    return OLESCRIPT_E_SYNTAX;
  }
  duk_pop(m_ctx);
  // Before the engine is started the compiled source only waits. A runtime error from the run goes
  // to the site and does not change the S_OK returned here.
  if (m_state == SCRIPTSTATE_STARTED || m_state == SCRIPTSTATE_CONNECTED) {
    RunPending();
  }
  return S_OK;
}

duk_ret_t CJScriptEngine::SafeRunPending(duk_context* ctx, void* udata) {
  auto* index = static_cast<size_t*>(udata);
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kPending);
  duk_get_prop_index(ctx, -1, duk_uarridx_t(*index));
  duk_push_undefined(ctx);
  // The slot is emptied before the call, so the function can be collected after its run. A source
  // that failed to compile left no function, and the check below then returns without running
  // anything.
  duk_put_prop_index(ctx, -3, duk_uarridx_t(*index));  // runs once
  if (!duk_is_function(ctx, -1)) {
    duk_push_undefined(ctx);
    return 1;
  }
  duk_call(ctx, 0);  // an error here fails the safe call
  return 1;
}

void CJScriptEngine::RunPending() {
  while (m_pendingRun < m_sources.size()) {
    // Advanced before the run: a script may call a host member that parses more text, and the
    // nested RunPending must not start the same source again. An error in one source does not keep
    // the next from running.
    size_t index = m_pendingRun++;
    if (m_site) {
      m_site->OnEnterScript();
    }
    if (duk_safe_call(m_ctx, SafeRunPending, &index, 0, 1) != DUK_EXEC_SUCCESS) {
      ReportError(false, index, nullptr);
    } else {
      duk_pop(m_ctx);
    }
    if (m_site) {
      m_site->OnLeaveScript();
    }
  }
}

// Needs the error value on top of the stack and removes it, on each path. `exception` is the
// caller's record to fill, while the site gets its own error object.
void CJScriptEngine::ReportError(bool compile, size_t sourceIndex, EXCEPINFO* exception) {
  ErrorInfo info;
  // The fallback text serves only when reading the error itself failed before a description was
  // stored.
  if (duk_safe_call(m_ctx, SafeReadError, &info, 1, 1) != DUK_EXEC_SUCCESS && info.description.empty()) {
    info.description = u"Error";
  }
  duk_pop(m_ctx);
  const std::u16string source = compile ? kCompileErrorSource : kRuntimeErrorSource;
  ULONG line = 0;
  std::u16string lineText;
  DWORD cookie = 0;
  if (sourceIndex < m_sources.size()) {
    const Source& s = m_sources[sourceIndex];
    cookie = s.cookie;
    if (info.line > 0) {
      lineText = LineOf(s.text, ULONG(info.line - 1));
      line = s.startingLine + ULONG(info.line - 1);
    }
  }
  FillExceptionInfo(exception, source, info.description);
  if (m_site) {
    auto* error = new CScriptError(source, info.description, line, lineText, cookie);
    m_site->OnScriptError(error);
    // Drops the creator's reference; a site that wants the error after OnScriptError must hold its
    // own.
    error->Release();
  }
}

STDMETHODIMP CJScriptEngine::SetScriptState(SCRIPTSTATE state) {
  if (m_state == SCRIPTSTATE_CLOSED || !m_ctx) {
    return E_UNEXPECTED;
  }
  switch (state) {
    case SCRIPTSTATE_STARTED:
    case SCRIPTSTATE_CONNECTED:
      // Binding comes before the run so that waiting scripts find the named items. A change
      // between started and connected needs no new binding, and RunPending then runs only what has
      // not run yet.
      if (m_state != SCRIPTSTATE_STARTED && m_state != SCRIPTSTATE_CONNECTED) {
        BindItems();
      }
      Notify(state);
      RunPending();
      return S_OK;
    case SCRIPTSTATE_INITIALIZED:
    case SCRIPTSTATE_DISCONNECTED:
      Notify(state);
      return S_OK;
    case SCRIPTSTATE_CLOSED:
      return Close();
    default:
      return E_INVALIDARG;
  }
}

STDMETHODIMP CJScriptEngine::GetScriptState(SCRIPTSTATE* state) {
  if (!state) {
    return E_POINTER;
  }
  *state = m_state;
  return S_OK;
}

STDMETHODIMP CJScriptEngine::Close() {
  if (m_state == SCRIPTSTATE_CLOSED) {
    return S_OK;
  }
  if (m_ctx) {
    // The heap goes first: its functions hold bare dispatch pointers, which must not outlive the
    // references released below.
    duk_destroy_heap(m_ctx);
    m_ctx = nullptr;
  }
  for (auto& item : m_items) {
    if (item->dispatch) {
      item->dispatch->Release();
    }
  }
  m_items.clear();
  m_sources.clear();
  m_dispatchNames.clear();
  if (m_site) {
    // The site hears of the closing while the engine still holds its reference; the release
    // follows further down.
    m_site->OnStateChange(SCRIPTSTATE_CLOSED);
  }
  m_state = SCRIPTSTATE_CLOSED;
  if (m_poll) {
    m_poll->Release();
    m_poll = nullptr;
  }
  if (m_site) {
    m_site->Release();
    m_site = nullptr;
  }
  return S_OK;
}

STDMETHODIMP CJScriptEngine::AddTypeLib(REFGUID, DWORD, DWORD, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CJScriptEngine::GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) {
  if (!dispatch) {
    return E_POINTER;
  }
  *dispatch = nullptr;
  if (!m_ctx) {
    return E_UNEXPECTED;
  }
  // Only the global object is offered, so a dispatch for a named item is refused.
  if (itemName) {
    return E_INVALIDARG;
  }
  *dispatch = new CScriptDispatch(this);
  return S_OK;
}

namespace {

struct HasGlobalJob {
  const std::u16string* name;
  bool callable = false;
};

}  // namespace

// Runs protected, because reading a global property may call a getter written in the script.
duk_ret_t CJScriptEngine::SafeHasGlobal(duk_context* ctx, void* udata) {
  auto* job = static_cast<HasGlobalJob*>(udata);
  duk_push_global_object(ctx);
  PushText(ctx, job->name->data(), job->name->size());
  duk_get_prop(ctx, -2);
  job->callable = duk_is_callable(ctx, -1);
  return 0;
}

HRESULT CJScriptEngine::GlobalDispId(const std::u16string& name, DISPID* id) {
  *id = DISPID_UNKNOWN;
  if (!m_ctx) {
    return E_UNEXPECTED;
  }
  HasGlobalJob job{&name};
  // Both outcomes of duk_safe_call leave one value on the stack, so each path pops once. The check
  // is repeated for names that already have an id.
  if (duk_safe_call(m_ctx, SafeHasGlobal, &job, 0, 1) != DUK_EXEC_SUCCESS || !job.callable) {
    duk_pop(m_ctx);
    return DISP_E_UNKNOWNNAME;
  }
  duk_pop(m_ctx);
  for (size_t i = 0; i < m_dispatchNames.size(); ++i) {
    if (m_dispatchNames[i] == name) {
      *id = DISPID(i + 1);
      return S_OK;
    }
  }
  m_dispatchNames.push_back(name);
  *id = DISPID(m_dispatchNames.size());
  return S_OK;
}

duk_ret_t CJScriptEngine::SafeInvokeGlobal(duk_context* ctx, void* udata) {
  auto* job = static_cast<InvokeJob*>(udata);
  duk_push_global_object(ctx);
  PushText(ctx, job->name->data(), job->name->size());
  // Looked up by name at each call, so a function redefined by a later script is the one that
  // runs.
  duk_get_prop(ctx, -2);
  if (!duk_is_callable(ctx, -1)) {
    job->hr = DISP_E_MEMBERNOTFOUND;
    return 0;
  }
  const UINT count = job->params ? job->params->cArgs : 0;
  for (UINT i = 0; i < count; ++i) {
    // Turns COM's last-first order back: with three arguments, rgvarg[2] is pushed first.
    PushVariant(ctx, job->params->rgvarg[count - 1 - i]);
  }
  duk_call(ctx, duk_idx_t(count));
  if (job->result) {
    switch (duk_get_type(ctx, -1)) {
      case DUK_TYPE_NULL: job->result->vt = VT_NULL; break;
      case DUK_TYPE_BOOLEAN:
        job->result->vt = VT_BOOL;
        job->result->boolVal = duk_get_boolean(ctx, -1) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case DUK_TYPE_NUMBER:
        // Numbers are returned as doubles here, whole ones too, unlike in GetVariant. Undefined
        // and objects leave the result VT_EMPTY.
        job->result->vt = VT_R8;
        job->result->dblVal = duk_get_number(ctx, -1);
        break;
      case DUK_TYPE_STRING: {
        const std::u16string text = GetText(ctx, -1);
        job->result->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        job->result->vt = job->result->bstrVal ? VT_BSTR : VT_EMPTY;
        break;
      }
      default: break;
    }
  }
  return 0;
}

HRESULT CJScriptEngine::InvokeGlobal(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) {
  if (result) {
    VariantInit(result);
  }
  if (!m_ctx) {
    return E_UNEXPECTED;
  }
  if (id < 1 || size_t(id) > m_dispatchNames.size()) {
    return DISP_E_MEMBERNOTFOUND;
  }
  // A copy, because the script may call the host, which may ask for new ids and so move the
  // strings in m_dispatchNames during the call.
  const std::u16string name = m_dispatchNames[size_t(id - 1)];
  InvokeJob job{&name, params, result};
  if (m_site) {
    m_site->OnEnterScript();
  }
  const duk_int_t rc = duk_safe_call(m_ctx, SafeInvokeGlobal, &job, 0, 1);
  HRESULT hr = job.hr;
  if (rc != DUK_EXEC_SUCCESS) {
    if (result) {
      // Whatever was stored before the error is dropped, so a failed call returns an empty result.
      VariantClear(result);
    }
    ReportError(false, SIZE_MAX, exception);
    // The script's error reaches the caller in `exception` and the site through OnScriptError; the
    // code only says that one was thrown.
    hr = DISP_E_EXCEPTION;
  } else {
    duk_pop(m_ctx);
  }
  if (m_site) {
    m_site->OnLeaveScript();
  }
  return hr;
}

STDMETHODIMP CJScriptEngine::GetCurrentScriptThreadID(SCRIPTTHREADID* id) {
  if (id) *id = 0;
  return S_OK;
}

STDMETHODIMP CJScriptEngine::GetScriptThreadID(DWORD, SCRIPTTHREADID* id) {
  if (id) *id = 0;
  return S_OK;
}

STDMETHODIMP CJScriptEngine::GetScriptThreadState(SCRIPTTHREADID, SCRIPTTHREADSTATE* state) {
  if (state) *state = SCRIPTTHREADSTATE_NOTINSCRIPT;
  return S_OK;
}

// From any thread: the running script stops with "RangeError: execution timeout", and none runs afterwards.
STDMETHODIMP CJScriptEngine::InterruptScriptThread(SCRIPTTHREADID, const EXCEPINFO*, DWORD) {
  // Only sets the atomic flag and returns without waiting; the script stops when Duktape next asks
  // ShouldStop. The arguments make no difference.
  m_interrupted.store(true);
  return S_OK;
}

STDMETHODIMP CJScriptEngine::Clone(IActiveScript** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CJScriptEngine::AddScriptlet(LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, DWORD,
                                          ULONG, DWORD, BSTR* name, EXCEPINFO*) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}

}  // namespace tarvel::script
