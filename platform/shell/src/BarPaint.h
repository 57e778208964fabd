// The look the task bar and the menu bars share.
#pragma once

#include <windows.h>

namespace shell {

// Fills the bar's client rectangle with the bars' dark blue.
void FillBarGround(HDC dc, const RECT& client);
// The bars' bold font for a bar of that height (12/26 of it); the caller deletes it.
HFONT CreateBarFont(int barHeight);

}  // namespace shell
