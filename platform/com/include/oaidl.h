// IDispatch: late-bound calls by member id.
#pragma once

#include "oleauto.h"

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
// Shares the value -1 with DISPID_UNKNOWN: passed in, it starts an enumeration; handed back, it
// means there is no further member.
#define DISPID_STARTENUM DISPID_UNKNOWN

// Separate bits, so a caller can combine them, as in 0x1 | 0x2 = 0x3.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400

struct ITypeInfo;

// Arguments lie in reverse order: rgvarg[cArgs - 1] is the first.
struct DISPPARAMS {
  // For a call f(a, b), cArgs is 2, rgvarg[1] holds a and rgvarg[0] holds b.
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
typedef EXCEPINFO* LPEXCEPINFO;

extern "C++" const IID IID_IDispatch;

// A caller usually turns a name into an id with GetIDsOfNames, then passes that id to Invoke.
struct IDispatch : IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* count) PURE;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) PURE;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) PURE;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) PURE;
};
typedef IDispatch* LPDISPATCH;
