// The program's table of creatable classes, filled by the stand-ins that provide them.
#pragma once

#include "unknwn.h"

namespace tarvel {

// Creates a new object and returns the interface riid of it (E_NOINTERFACE when it has none).
using ComCreateFunction = HRESULT (*)(REFIID riid, void** object);

// Registers (or replaces) a class under its identifier and, when given, its program identifier.
void RegisterComClass(REFCLSID clsid, const WCHAR* progId, ComCreateFunction create);
void UnregisterComClass(REFCLSID clsid);

}  // namespace tarvel
