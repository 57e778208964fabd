// The look of the first-run page, painted by the program: header band, background, texts and, in the touch layout,
// the tool bar.
#pragma once

#include <afx.h>

struct TouchToolBar;

struct WelcomePageLook {
  bool touch = true;
  int clientWidth = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  int windowTop = 0;     // the page's top on the screen
  int windowBottom = 0;  // its bottom, in its own coordinates (the soft-key background ends there)
  int dpiX = 96;
  int dpiY = 96;
  HFONT font = nullptr;
  HFONT boldFont = nullptr;
  TouchToolBar* toolBar = nullptr;
};

// The two paragraphs, translated, joined by the layout's line breaks ("\n\n" touch, "\r\n\r\n" soft keys).
CString WelcomeBodyText(bool touch);
// The whole page, composed off screen and copied to the target at (x, y).
void DrawWelcomePage(HDC target, int x, int y, const WelcomePageLook& look);
