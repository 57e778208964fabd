// Registry change notifications to a window. The platform keeps one such value here: HKEY_LOCAL_MACHINE
// "System\State\Hardware" "Cradled", which reads the cradle state (Cradle.h); each change posts the message to the
// window with the new value as wParam and the user data as lParam. Other values are not watched (E_NOTIMPL).
#pragma once

#include "Registry.h"
#include "Window.h"

typedef HANDLE HREGNOTIFY;

enum REG_COMPARISONTYPE {
  REG_CT_ANYCHANGE,
  REG_CT_EQUAL,
  REG_CT_NOT_EQUAL,
  REG_CT_GREATER,
  REG_CT_GREATER_OR_EQUAL,
  REG_CT_LESS,
  REG_CT_LESS_OR_EQUAL,
  REG_CT_CONTAINS,
  REG_CT_STARTS_WITH,
  REG_CT_ENDS_WITH
};

struct NOTIFICATIONCONDITION {
  REG_COMPARISONTYPE ctComparisonType;
  DWORD dwMask;
  union {
    LPCWSTR psz;
    DWORD dw;
  } TargetValue;
};

// Only a condition of none or REG_CT_ANYCHANGE is taken.
HRESULT RegistryNotifyWindow(HKEY key, LPCWSTR subKey, LPCWSTR valueName, HWND window, UINT message, DWORD userData,
                             NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify);
HRESULT RegistryCloseNotification(HREGNOTIFY notify);
// A DWORD value; "Cradled" (above) is the cradle state.
HRESULT RegistryGetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD* data);
