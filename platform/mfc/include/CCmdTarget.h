// CCmdTarget: the class library's automation object, whose methods a dispatch map publishes through IDispatch.
//
//   class CThing : public CCmdTarget {
//     DECLARE_DISPATCH_MAP()
//     BSTR Name(long index);
//   };
//   BEGIN_DISPATCH_MAP(CThing, CCmdTarget)
//     DISP_FUNCTION_ID(CThing, "Name", 1, Name, VT_BSTR, VTS_I4)
//   END_DISPATCH_MAP()
//
// Invoke coerces each argument to its VTS_ type as VariantChangeType does (a failure is the call's error, with
// the argument's index), checks the count, and passes VTS_BSTR as LPCTSTR (or BSTR) and VTS_I4 as long. A VT_BSTR
// result is a BSTR the method allocates and the caller frees. An exception a method throws becomes
// DISP_E_EXCEPTION with its text in the EXCEPINFO. The members are listed through IDispatchEx (GetNextDispID,
// GetMemberName); there is no type information.
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "CObject.h"
#include "objbase.h"

#define VTS_NONE ""
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"

class CCmdTarget;

// Message maps (the macros are in CWnd.h). An entry's thunk calls the member with the message's parameters
// cracked and answers whether it handled the message; the result goes to call->result.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;      // commands and notifications: the control or command id
  UINT nCode;    // the notification code; WM_CTLCOLOR: the CTLCOLOR_ kind
  void* pExtra;  // CCmdUI* for updates, AFX_NOTIFY* for notifications
  LRESULT result;
};
typedef BOOL (*AFX_MSGTHUNK)(CCmdTarget* target, AFX_MSGCALL* call);
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message, WM_COMMAND or WM_NOTIFY for commands and notifications, 0 ends the map
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_MSGTHUNK pfn;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// OnCmdMsg codes: a command (also a control notification with code 0), its update handler, a WM_NOTIFY code.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_NOTIFY_CODE(code) ((int)(((UINT)0x004E << 16) | ((UINT)(code) & 0xFFFF)))

struct AFX_DISPMAP_ENTRY {
  const WCHAR* lpszName;
  DISPID lDispID;
  const char* lpszParams;  // VTS_ codes
  VARTYPE vt;              // the result's type
  // Calls the member with the arguments already coerced, first argument first.
  HRESULT (*pfnCall)(CCmdTarget* target, VARIANT* args, UINT count, VARIANT* result);
};

struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

public:
  CCmdTarget();
  ~CCmdTarget() override;

  void EnableAutomation();
  // The object's IDispatch (also IDispatchEx), with a reference when asked; null before EnableAutomation.
  LPDISPATCH GetIDispatch(BOOL addRef);
  static CCmdTarget* FromIDispatch(LPDISPATCH dispatch);
  DWORD ExternalAddRef();
  DWORD ExternalRelease();  // the last release calls OnFinalRelease
  DWORD ExternalQueryInterface(const void* iid, LPVOID* object);
  virtual void OnFinalRelease();  // deletes the object

  // Runs the map's handler for a command, an update (pExtra the CCmdUI) or a notification (nCode from
  // CN_NOTIFY_CODE, pExtra an AFX_NOTIFY); with handlerInfo set it only answers whether there is one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo);
  // The first entry of the map or its bases for the message, code and id; null when none.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  static const AFX_DISPMAP dispatchMap;
  virtual const AFX_DISPMAP* GetDispatchMap() const;

private:
  class XDispatch final : public IDispatchEx {
  public:
    explicit XDispatch(CCmdTarget* owner) : m_owner(owner) {}
    CCmdTarget* Owner() const { return m_owner; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;
    STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
    STDMETHODIMP InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* exception, IServiceProvider* caller) override;
    STDMETHODIMP DeleteMemberByName(BSTR name, DWORD flags) override;
    STDMETHODIMP DeleteMemberByDispID(DISPID id) override;
    STDMETHODIMP GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) override;
    STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override;
    STDMETHODIMP GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;
    STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;

  private:
    CCmdTarget* m_owner;
  };

  const AFX_DISPMAP_ENTRY* FindEntry(DISPID id) const;
  const AFX_DISPMAP_ENTRY* FindEntry(const WCHAR* name) const;
  const AFX_DISPMAP_ENTRY* NextEntry(DISPID id) const;

  XDispatch m_xDispatch;
  LONG m_dwRef = 1;
  bool m_automation = false;
};

namespace tarvel::dispatch {

template <class T>
struct Argument;
template <>
struct Argument<long> {
  static constexpr VARTYPE vt = VT_I4;
  static long Get(const VARIANT& v) { return v.lVal; }
};
template <>
struct Argument<LPCTSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static LPCTSTR Get(const VARIANT& v) { return v.bstrVal ? v.bstrVal : u""; }
};
template <>
struct Argument<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR Get(const VARIANT& v) { return v.bstrVal; }
};

inline void SetResult(VARIANT* result, BSTR value) {
  result->vt = VT_BSTR;
  result->bstrVal = value;
}
inline void SetResult(VARIANT* result, long value) {
  result->vt = VT_I4;
  result->lVal = value;
}

template <class F>
struct Member;
template <class C, class R, class... A>
struct Member<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  static constexpr size_t count = sizeof...(A);
  template <size_t I>
  using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};

template <auto F, size_t... I>
HRESULT CallMember(CCmdTarget* target, VARIANT* args, VARIANT* result, std::index_sequence<I...>) {
  using M = Member<decltype(F)>;
  if (((args[I].vt != Argument<typename M::template Arg<I>>::vt) || ...)) {
    return DISP_E_TYPEMISMATCH;  // the map's VTS_ codes do not fit the member
  }
  auto* object = static_cast<typename M::Class*>(target);
  if constexpr (std::is_void_v<typename M::Result>) {
    (object->*F)(Argument<typename M::template Arg<I>>::Get(args[I])...);
  } else {
    SetResult(result, (object->*F)(Argument<typename M::template Arg<I>>::Get(args[I])...));
  }
  return S_OK;
}

template <auto F>
HRESULT Call(CCmdTarget* target, VARIANT* args, UINT count, VARIANT* result) {
  using M = Member<decltype(F)>;
  if (count != M::count) {
    return DISP_E_BADPARAMCOUNT;
  }
  return CallMember<F>(target, args, result, std::make_index_sequence<M::count>());
}

}  // namespace tarvel::dispatch

#define DECLARE_DISPATCH_MAP()                                  \
private:                                                        \
  static const AFX_DISPMAP_ENTRY _dispatchEntries[];            \
                                                                \
protected:                                                      \
  static const AFX_DISPMAP dispatchMap;                         \
  static const AFX_DISPMAP* _GetBaseDispatchMap();              \
  const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                      \
  const AFX_DISPMAP* theClass::_GetBaseDispatchMap() { return &baseClass::dispatchMap; }             \
  const AFX_DISPMAP* theClass::GetDispatchMap() const { return &theClass::dispatchMap; }             \
  const AFX_DISPMAP theClass::dispatchMap = {&theClass::_GetBaseDispatchMap, &theClass::_dispatchEntries[0]}; \
  const AFX_DISPMAP_ENTRY theClass::_dispatchEntries[] = {

#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams) \
  {u"" szExternalName, dispid, vtsParams, vtRetVal, &tarvel::dispatch::Call<&theClass::pfnMember>},

#define END_DISPATCH_MAP()                        \
  {nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, nullptr} \
  }                                               \
  ;
