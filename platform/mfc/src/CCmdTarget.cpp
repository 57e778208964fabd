/*
 * Routes commands and COM automation calls to C++ handlers through static tables. Each class has a
 * message map and a dispatch map, linked to its base's map by a getter, and lookups walk from the
 * most derived class to the root, so a derived entry hides a base entry with the same key.
 * OnCmdMsg serves commands and notifications. The nested XDispatch is the COM face: it finds
 * entries through its owner, converts the arguments and calls the entry's pfnCall. It shares the
 * owner's reference count, so a held interface keeps the whole object alive.
 */
#include "CCmdTarget.h"

#include <cstddef>
#include <new>
#include <string>

#include "CodePage.h"
#include "Sync.h"
#include "WideString.h"

namespace {

constexpr UINT WM_NOTIFY_CODE_ = 0x004E;  // WM_NOTIFY

// The dispatch lookups read lpEntries without a null check and stop at a null lpszName, so even a
// map without members needs this closing row.
const AFX_DISPMAP_ENTRY kNoEntries[] = {{nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, nullptr}};

// Overwrites the whole structure without freeing strings already in it. The two new BSTRs pass to
// the caller of Invoke, who frees them.
void SetException(EXCEPINFO* exception, const std::u16string& description) {
  if (!exception) {
    return;
  }
  *exception = EXCEPINFO{};
  exception->bstrSource = SysAllocString(u"CCmdTarget");
  exception->bstrDescription = SysAllocStringLen(description.data(), UINT(description.size()));
  exception->scode = DISP_E_EXCEPTION;
}

// Holds the converted arguments of one call and clears them on every way out of Invoke. Only the
// first count slots are cleared, so a slot must be initialised before count takes it in.
struct Arguments {
  VARIANT values[16];
  UINT count = 0;
  ~Arguments() {
    for (UINT i = 0; i < count; ++i) {
      VariantClear(&values[i]);
    }
  }
};

}  // namespace

// Root of the dispatch chain: the null base getter ends the walks.
const AFX_DISPMAP CCmdTarget::dispatchMap = {nullptr, &kNoEntries[0]};

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() : m_xDispatch(this) {}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The first match wins, in table order and then in the base maps. An entry covers the id range nID
// to nLastID, and a row with nMessage 0 ends a table.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nMessage; ++e) {
      if (e->nMessage != message || id < e->nID || id > e->nLastID) continue;
      // Notification codes are often negative, so just their low 16 bits are compared: -2 is
      // 0xFFFFFFFE in a table and 0xFFFE in a call, and both give 0xFFFE.
      bool codeMatches = message == WM_NOTIFY_CODE_ ? (e->nCode & 0xFFFF) == (code & 0xFFFF) : e->nCode == code;
      if (codeMatches) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) {
  UINT message = 0x0111;  // WM_COMMAND
  UINT code = static_cast<UINT>(nCode);
  // A notification carries its message number in the high half of nCode: 0x004EFFFE becomes
  // message 0x004E with code 0xFFFE. Anything else stays a WM_COMMAND with its code unchanged.
  if (code != CN_UPDATE_COMMAND_UI && (code >> 16) == WM_NOTIFY_CODE_) {
    message = WM_NOTIFY_CODE_;
    code &= 0xFFFF;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, code, nID);
  if (!entry) return FALSE;
  // With handlerInfo set the caller is just asking whether a handler exists, so it is not run and
  // nothing is written to handlerInfo.
  if (handlerInfo) return TRUE;
  AFX_MSGCALL call{message, 0, 0, nID, code, pExtra, 0};
  return entry->pfn(this, &call);
}

CCmdTarget::~CCmdTarget() = default;

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return &CCmdTarget::dispatchMap; }

void CCmdTarget::EnableAutomation() { m_automation = true; }

// Gives null until EnableAutomation has been called. Without addRef the pointer is borrowed, and
// the caller must not release it.
LPDISPATCH CCmdTarget::GetIDispatch(BOOL addRef) {
  if (!m_automation) {
    return nullptr;
  }
  if (addRef) {
    ExternalAddRef();
  }
  return &m_xDispatch;
}

// The cast yields null for a null pointer or another implementation's IDispatch. The reference
// count is left unchanged.
CCmdTarget* CCmdTarget::FromIDispatch(LPDISPATCH dispatch) {
  auto* own = dynamic_cast<XDispatch*>(dispatch);
  return own ? own->Owner() : nullptr;
}

DWORD CCmdTarget::ExternalAddRef() { return DWORD(InterlockedIncrement(&m_dwRef)); }

DWORD CCmdTarget::ExternalRelease() {
  // The count is kept in a local because OnFinalRelease may delete this object; no member may be
  // touched after that call.
  const LONG left = InterlockedDecrement(&m_dwRef);
  if (left == 0) {
    OnFinalRelease();
  }
  return DWORD(left);
}

DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* object) {
  return DWORD(m_xDispatch.QueryInterface(*static_cast<const IID*>(iid), object));
}

// An object whose count can fall to zero here must have been created with new.
void CCmdTarget::OnFinalRelease() { delete this; }

const AFX_DISPMAP_ENTRY* CCmdTarget::FindEntry(DISPID id) const {
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_DISPMAP_ENTRY* entry = map->lpEntries; entry->lpszName; ++entry) {
      if (entry->lDispID == id) {
        return entry;
      }
    }
  }
  return nullptr;
}

const AFX_DISPMAP_ENTRY* CCmdTarget::FindEntry(const WCHAR* name) const {
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_DISPMAP_ENTRY* entry = map->lpEntries; entry->lpszName; ++entry) {
      // Names match without regard to case, as automation clients expect.
      if (_wcsicmp(entry->lpszName, name) == 0) {
        return entry;
      }
    }
  }
  return nullptr;
}

// The entry after the one with this id, in map order (DISPID_STARTENUM: the first).
const AFX_DISPMAP_ENTRY* CCmdTarget::NextEntry(DISPID id) const {
  // take means that the next entry seen is the answer. It survives the step to the base map: with
  // ids 1, 2 and a base map holding 5, id 2 gives the entry of 5, and id 5 gives null.
  bool take = id == DISPID_STARTENUM;
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_DISPMAP_ENTRY* entry = map->lpEntries; entry->lpszName; ++entry) {
      if (take) {
        return entry;
      }
      take = entry->lDispID == id;
    }
  }
  return nullptr;
}

STDMETHODIMP CCmdTarget::XDispatch::QueryInterface(REFIID riid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  // All three ids get the same pointer, which keeps the COM rule that an object has one IUnknown
  // identity.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IDispatchEx)) {
    *object = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CCmdTarget::XDispatch::AddRef() { return Owner()->ExternalAddRef(); }

STDMETHODIMP_(ULONG) CCmdTarget::XDispatch::Release() { return Owner()->ExternalRelease(); }

STDMETHODIMP CCmdTarget::XDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

STDMETHODIMP CCmdTarget::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) {
    *info = nullptr;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

// names[0] is the member and the rest are its argument names. Since no argument name is known, one
// extra name makes the call fail, though ids[0] is still filled in.
STDMETHODIMP CCmdTarget::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) {
    return E_INVALIDARG;
  }
  const AFX_DISPMAP_ENTRY* entry = names[0] ? Owner()->FindEntry(names[0]) : nullptr;
  ids[0] = entry ? entry->lDispID : DISPID_UNKNOWN;
  HRESULT hr = entry ? S_OK : DISP_E_UNKNOWNNAME;
  for (UINT i = 1; i < count; ++i) {  // named arguments are not known
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

STDMETHODIMP CCmdTarget::XDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (result) {
    VariantInit(result);
  }
  const AFX_DISPMAP_ENTRY* entry = Owner()->FindEntry(id);
  // Methods and property reads take the same path; a call flagged as a property write alone is
  // refused.
  if (!entry || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (!params) {
    return E_INVALIDARG;
  }
  if (params->cNamedArgs) {
    return DISP_E_NONAMEDARGS;
  }
  const UINT wanted = UINT(std::strlen(entry->lpszParams));
  // lpszParams has one byte per parameter, its VARTYPE, so its length is the parameter count:
  // VT_I4 and VT_BSTR are the bytes 3 and 8, giving 2. The limit of 16 is the size of
  // Arguments::values.
  if (params->cArgs != wanted || wanted > 16) {
    return DISP_E_BADPARAMCOUNT;
  }
  Arguments args;
  for (UINT i = 0; i < wanted; ++i) {
    VariantInit(&args.values[i]);
    args.count = i + 1;
    // With two arguments, parameter 0 is read from rgvarg[1] and parameter 1 from rgvarg[0].
    const UINT from = params->cArgs - 1 - i;  // arguments lie last first
    // Conversion goes into our own copy, so the caller's arguments stay as they were.
    const HRESULT hr = VariantChangeType(&args.values[i], &params->rgvarg[from], 0, VARTYPE(entry->lpszParams[i]));
    if (FAILED(hr)) {
      // The index reported is the one in rgvarg, not the parameter's position.
      if (argError) {
        *argError = from;
      }
      return hr;
    }
  }
  VARIANT value;
  VariantInit(&value);
  HRESULT hr;
  // No C++ exception may cross the COM boundary, so each becomes DISP_E_EXCEPTION. bad_alloc must
  // be caught before its base std::exception.
  try {
    hr = entry->pfnCall(Owner(), args.values, wanted, &value);
  } catch (const std::bad_alloc&) {
    SetException(exception, u"Out of memory");
    return DISP_E_EXCEPTION;
  } catch (const std::exception& e) {
    SetException(exception, tarvel::Utf8ToWide(e.what()));
    return DISP_E_EXCEPTION;
  } catch (...) {
    SetException(exception, u"Exception in a method");
    return DISP_E_EXCEPTION;
  }
  // The value is handed over bit by bit, so the caller now owns any string or object in it; with
  // no taker it is freed here.
  if (result) {
    *result = value;
  } else {
    VariantClear(&value);
  }
  return hr;
}

STDMETHODIMP CCmdTarget::XDispatch::GetDispID(BSTR name, DWORD, DISPID* id) {
  if (!id) {
    return E_POINTER;
  }
  const AFX_DISPMAP_ENTRY* entry = name ? Owner()->FindEntry(name) : nullptr;
  *id = entry ? entry->lDispID : DISPID_UNKNOWN;
  return entry ? S_OK : DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CCmdTarget::XDispatch::InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                             EXCEPINFO* exception, IServiceProvider*) {
  // The null argError means that a failed conversion does not tell which argument it was.
  return Invoke(id, IID_NULL, lcid, flags, params, result, exception, nullptr);
}

STDMETHODIMP CCmdTarget::XDispatch::DeleteMemberByName(BSTR, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CCmdTarget::XDispatch::DeleteMemberByDispID(DISPID) { return E_NOTIMPL; }

STDMETHODIMP CCmdTarget::XDispatch::GetMemberProperties(DISPID, DWORD, DWORD*) { return E_NOTIMPL; }

// Returns the spelling in the map, as a new BSTR that the caller frees.
STDMETHODIMP CCmdTarget::XDispatch::GetMemberName(DISPID id, BSTR* name) {
  if (!name) {
    return E_POINTER;
  }
  const AFX_DISPMAP_ENTRY* entry = Owner()->FindEntry(id);
  *name = entry ? SysAllocString(entry->lpszName) : nullptr;
  return entry ? S_OK : DISP_E_UNKNOWNNAME;
}

// Enumeration starts with DISPID_STARTENUM and passes each id returned back in; S_FALSE marks the
// end.
STDMETHODIMP CCmdTarget::XDispatch::GetNextDispID(DWORD, DISPID id, DISPID* next) {
  if (!next) {
    return E_POINTER;
  }
  const AFX_DISPMAP_ENTRY* entry = Owner()->NextEntry(id);
  *next = entry ? entry->lDispID : DISPID_UNKNOWN;
  return entry ? S_OK : S_FALSE;
}

STDMETHODIMP CCmdTarget::XDispatch::GetNameSpaceParent(IUnknown** parent) {
  if (parent) {
    *parent = nullptr;
  }
  return E_NOTIMPL;
}
