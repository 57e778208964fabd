// Active Scripting: a script engine ("JScript", on Duktape) hosted through a site.
//
// The engine runs each script with an execution time limit that the host sets by answering the site's
// IActiveScriptSiteInterruptPoll::QueryContinue (S_FALSE stops the script with "RangeError: execution timeout")
// or from another thread with InterruptScriptThread, and with a cap on its memory (256 MB; beyond it
// "Error: alloc failed"). Scripts see only the language and the named items the host adds.
#pragma once

#include "objbase.h"

enum SCRIPTSTATE {
  SCRIPTSTATE_UNINITIALIZED = 0,
  SCRIPTSTATE_INITIALIZED = 5,
  SCRIPTSTATE_STARTED = 1,
  SCRIPTSTATE_CONNECTED = 2,
  SCRIPTSTATE_DISCONNECTED = 3,
  SCRIPTSTATE_CLOSED = 4,
};

enum SCRIPTTHREADSTATE {
  SCRIPTTHREADSTATE_NOTINSCRIPT = 0,
  SCRIPTTHREADSTATE_RUNNING = 1,
};

typedef DWORD SCRIPTTHREADID;
#define SCRIPTTHREADID_CURRENT ((SCRIPTTHREADID)-1)
#define SCRIPTTHREADID_BASE ((SCRIPTTHREADID)-2)
#define SCRIPTTHREADID_ALL ((SCRIPTTHREADID)-3)

#define SCRIPTITEM_ISVISIBLE 0x00000002
#define SCRIPTITEM_ISSOURCE 0x00000004
#define SCRIPTITEM_GLOBALMEMBERS 0x00000008
#define SCRIPTITEM_ISPERSISTENT 0x00000040
#define SCRIPTITEM_CODEONLY 0x00000200
#define SCRIPTITEM_NOCODE 0x00000400

#define SCRIPTINFO_IUNKNOWN 0x00000001
#define SCRIPTINFO_ITYPEINFO 0x00000002

#define SCRIPTTEXT_ISVISIBLE 0x00000002
#define SCRIPTTEXT_ISEXPRESSION 0x00000020
#define SCRIPTTEXT_ISPERSISTENT 0x00000040

#define SCRIPTINTERRUPT_DEBUG 0x00000001
#define SCRIPTINTERRUPT_RAISEEXCEPTION 0x00000002

#define OLESCRIPT_E_SYNTAX ((HRESULT)0x80020101)

extern "C++" const CLSID CLSID_JScript;
extern "C++" const IID IID_IActiveScript;
extern "C++" const IID IID_IActiveScriptParse32;
extern "C++" const IID IID_IActiveScriptSite;
extern "C++" const IID IID_IActiveScriptError;
extern "C++" const IID IID_IActiveScriptSiteInterruptPoll;
#define IID_IActiveScriptParse IID_IActiveScriptParse32

struct ITypeInfo;

struct IActiveScriptError : IUnknown {
  STDMETHOD(GetExceptionInfo)(EXCEPINFO* info) PURE;
  STDMETHOD(GetSourcePosition)(DWORD* sourceContext, ULONG* lineNumber, LONG* charPosition) PURE;
  STDMETHOD(GetSourceLineText)(BSTR* line) PURE;
};

struct IActiveScriptSite : IUnknown {
  STDMETHOD(GetLCID)(LCID* lcid) PURE;
  STDMETHOD(GetItemInfo)(LPCOLESTR name, DWORD returnMask, IUnknown** item, ITypeInfo** typeInfo) PURE;
  STDMETHOD(GetDocVersionString)(BSTR* version) PURE;
  STDMETHOD(OnScriptTerminate)(const VARIANT* result, const EXCEPINFO* exception) PURE;
  STDMETHOD(OnStateChange)(SCRIPTSTATE state) PURE;
  STDMETHOD(OnScriptError)(IActiveScriptError* error) PURE;
  STDMETHOD(OnEnterScript)() PURE;
  STDMETHOD(OnLeaveScript)() PURE;
};

// Asked by the engine while a script runs: S_OK goes on, S_FALSE stops the script.
struct IActiveScriptSiteInterruptPoll : IUnknown {
  STDMETHOD(QueryContinue)() PURE;
};

struct IActiveScript : IUnknown {
  STDMETHOD(SetScriptSite)(IActiveScriptSite* site) PURE;
  STDMETHOD(GetScriptSite)(REFIID riid, void** object) PURE;
  STDMETHOD(SetScriptState)(SCRIPTSTATE state) PURE;
  STDMETHOD(GetScriptState)(SCRIPTSTATE* state) PURE;
  STDMETHOD(Close)() PURE;
  STDMETHOD(AddNamedItem)(LPCOLESTR name, DWORD flags) PURE;
  STDMETHOD(AddTypeLib)(REFGUID typeLib, DWORD major, DWORD minor, DWORD flags) PURE;
  STDMETHOD(GetScriptDispatch)(LPCOLESTR itemName, IDispatch** dispatch) PURE;
  STDMETHOD(GetCurrentScriptThreadID)(SCRIPTTHREADID* id) PURE;
  STDMETHOD(GetScriptThreadID)(DWORD win32ThreadId, SCRIPTTHREADID* id) PURE;
  STDMETHOD(GetScriptThreadState)(SCRIPTTHREADID id, SCRIPTTHREADSTATE* state) PURE;
  STDMETHOD(InterruptScriptThread)(SCRIPTTHREADID id, const EXCEPINFO* info, DWORD flags) PURE;
  STDMETHOD(Clone)(IActiveScript** copy) PURE;
};

struct IActiveScriptParse32 : IUnknown {
  STDMETHOD(InitNew)() PURE;
  STDMETHOD(AddScriptlet)(LPCOLESTR defaultName, LPCOLESTR code, LPCOLESTR itemName, LPCOLESTR subItemName,
                          LPCOLESTR eventName, LPCOLESTR delimiter, DWORD sourceContextCookie, ULONG startingLine,
                          DWORD flags, BSTR* name, EXCEPINFO* exception) PURE;
  STDMETHOD(ParseScriptText)(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                             DWORD sourceContextCookie, ULONG startingLine, DWORD flags, VARIANT* result,
                             EXCEPINFO* exception) PURE;
};
typedef IActiveScriptParse32 IActiveScriptParse;
