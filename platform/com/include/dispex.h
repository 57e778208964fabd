// IDispatchEx: a dispatch object that lists its members by name.
#pragma once

#include "oaidl.h"

#define fdexNameCaseSensitive 0x00000001L
#define fdexNameEnsure 0x00000002L
#define fdexNameImplicit 0x00000004L
#define fdexNameCaseInsensitive 0x00000008L
#define fdexEnumDefault 0x00010000L
#define fdexEnumAll 0x00020000L

struct IServiceProvider;

struct DISPPARAMS;
extern "C++" const IID IID_IDispatchEx;

struct IDispatchEx : IDispatch {
  STDMETHOD(GetDispID)(BSTR name, DWORD flags, DISPID* id) PURE;
  STDMETHOD(InvokeEx)(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                      IServiceProvider* caller) PURE;
  STDMETHOD(DeleteMemberByName)(BSTR name, DWORD flags) PURE;
  STDMETHOD(DeleteMemberByDispID)(DISPID id) PURE;
  STDMETHOD(GetMemberProperties)(DISPID id, DWORD fetch, DWORD* properties) PURE;
  STDMETHOD(GetMemberName)(DISPID id, BSTR* name) PURE;
  // The member after id (DISPID_STARTENUM for the first); S_FALSE and DISPID_UNKNOWN after the last.
  STDMETHOD(GetNextDispID)(DWORD flags, DISPID id, DISPID* next) PURE;
  STDMETHOD(GetNameSpaceParent)(IUnknown** parent) PURE;
};
