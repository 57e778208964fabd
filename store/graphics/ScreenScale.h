// Lengths designed for a 96 dots-per-inch screen, converted to the screen's pixels.
#pragma once

#include <windows.h>

// Reads the screen's resolution on the first call of the process; later calls keep it.
void InitDpiScale();
// (|v| x dpi + 48) / 96 with v's sign; v itself when keepBelow136 is set and the resolution is below 136.
int ScaleX(int v, int keepBelow136);
int ScaleY(int v, int keepBelow136);
