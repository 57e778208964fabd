// The paint of the full-screen menu dialogs (the reader menu, the headline list menu, the channel list menu and the
// category picker): a list and, in the touch layout, a tool bar below it.
#pragma once

#include <windows.h>

#include <initializer_list>

class CTVTFullScreenMenu;
struct TouchToolBar;

// Paints the window's update region. Once the highlight colour differs from shownHighlight, and every list is made,
// the lists are laid out again (client width, down to listBottom) and redrawn, every bar's background is made again
// and shownHighlight takes the colour. Then the shown list is copied and the shown bar drawn at barTop, across the
// client, barHeight high (either may be null).
void PaintTouchMenu(HWND window, COLORREF& shownHighlight, std::initializer_list<CTVTFullScreenMenu*> lists,
                    std::initializer_list<TouchToolBar*> bars, CTVTFullScreenMenu* shownList, TouchToolBar* shownBar,
                    int listBottom, int barTop, int barHeight);
