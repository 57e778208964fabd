// Finger gestures on the article viewer: a vertical drag scrolls the page kinetically by moving the viewer's frame
// inside its container, a horizontal flick asks the reading screen for the next or previous article, the arrow keys
// page or navigate, and in full-screen reading a tap on the corner overlay leaves full-screen mode.
//
// Windows: V (hooked, the viewer's first child), its parent F (the frame that moves), F's parent C (whose client
// coordinates place F) and C's parent D (the reading screen, which receives WM_READER_NAVIGATE). One window is
// hooked at a time; the state is the process's.
#pragma once

#include <windows.h>

#include "RgbaImage.h"

// To the reading screen: wParam VK_LEFT (previous article), VK_RIGHT (next) or VK_HOME (leave full-screen reading).
#define WM_READER_NAVIGATE 0x1788

struct ReaderGestureState {
  WNDPROC oldWindowProc = nullptr;  // these two under the gesture lock
  HWND hookedWindow = nullptr;
  POINT segmentStart{0, 0};
  WCHAR strokeRing[65] = {};
  int ringWrite = 0;
  int ringRead = 0;
  WCHAR strokeLetters[65] = {};
  bool newStroke = true;
  bool pressed = false;
  bool scrolling = false;
  int pressX = 0;
  int sampleY[3] = {};        // oldest, middle, newest; C's client coordinates
  DWORD sampleTick[3] = {};
  int velocity = 0;           // pixels per 70 ms step
  int bounceCountdown = 0;
  RgbaImage overlayImage;
  bool overlayPressed = false;
};

ReaderGestureState& GestureState();

// 1 when the window was hooked; 0 when none is given or another is hooked already.
BOOL AttachGestures(HWND viewer);
// Unhooks the window when it is the hooked one: its timers stop, its capture is released and no stroke or glide
// carries into the next hook. Returns 0.
int DetachGestures(HWND viewer);
LRESULT CALLBACK GestureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The letter ('R', 'L', 'D', 'U') of the segment from segmentStart to the point (viewer client coordinates), false
// when the segment is too short or an exact diagonal.
bool ClassifyStroke(POINT point, WCHAR* letter);
// Percentage of the letters (0-terminated) equal to the letter; 0 for none.
int LetterPercentage(const WCHAR* letters, WCHAR letter);
void MoveFrameBy(HWND viewer, int dy);
BOOL StartFrameBounce(HWND viewer, BOOL animate);
void FrameBounceStep(HWND viewer, int step);
