// The owner-drawn controls' own drawing: WM_DRAWITEM and WM_MEASUREITEM reflected back from the parent.
#pragma once

#include "CWnd.h"

namespace tarvel::mfc {
// Gives a reflected WM_DRAWITEM to control.DrawItem, and WM_MEASUREITEM to control.MeasureItem where the control
// has one; true (with *result TRUE) when it took the message.
template <class Control>
bool ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if constexpr (requires { control.MeasureItem(LPMEASUREITEMSTRUCT{}); }) {
    if (message != WM_MEASUREITEM) return false;
    control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return false;
  }
  *result = TRUE;
  return true;
}
}  // namespace tarvel::mfc
