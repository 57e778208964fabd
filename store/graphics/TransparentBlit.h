// Copies a rectangle of one DC onto another, stretched, leaving out every pixel of one key colour.
#pragma once

#include <windows.h>

// 1 when drawn; 0 (and the destination untouched) for a size of 0 or less or when a bitmap cannot be made.
int DrawTransparent(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, COLORREF transparentColour);
