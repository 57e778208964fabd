// Colour mixing and the panel effects of the touch screens: shading, a distance-based highlight, a glowing panel.
#pragma once

#include <windows.h>

// Per channel (a x w + b x (255 - w) + 128), divided by 255 as (v + (v >> 8)) >> 8.
COLORREF MixColor(COLORREF a, COLORREF b, int w);
// A GradientFill vertex of the colour (8-bit channels shifted left by 8, alpha 0).
void SetVertex(TRIVERTEX& vertex, int x, int y, COLORREF colour);
// Blends the colour at the weight into every pixel of the rectangle.
void ShadeRect(HDC dc, int x, int y, int w, int h, COLORREF colour, int weight);
// Blends the colour at a weight that depends on each pixel's distance from (cx, cy).
void SpotlightRect(HDC dc, const RECT& rect, int cx, int cy, COLORREF colour);
// A panel with a soft 5-pixel edge; lowerBand lightens the lower rows. Never draws outside the rectangle.
void GlowRect(HDC dc, const RECT& rect, COLORREF outline, COLORREF body, BOOL lowerBand);
// 15, 40, 80, 180, 180 for k = 0 to 4; 0 otherwise.
int GlowWeight(int k);
