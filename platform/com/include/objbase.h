// COM start-up and in-process object creation over the program's class table.
//
// There is no system registry of classes: each stand-in that provides a class registers it in the class table
// (ComClassTable.h), with its program identifier. CoCreateInstance needs COM started on the calling thread.
#pragma once

#include "dispex.h"
#include "oaidl.h"
#include "oleauto.h"
#include "unknwn.h"

enum COINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum CLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
};
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// S_OK on the thread's first call, S_FALSE on each further one with the same model (each needs its
// CoUninitialize), RPC_E_CHANGED_MODE when the thread was started with the other model.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// REGDB_E_CLASSNOTREG for a class not in the table, CLASS_E_NOAGGREGATION with an outer object,
// CO_E_NOTINITIALIZED before CoInitializeEx on this thread.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);
// The class of a program identifier (any case); CO_E_CLASSSTRING when none is registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

#include "ComClassTable.h"
