// The header band of the channel list: the category title (with an icon in the touch layout), a separator and, at
// the right end, the progress area of a running update. Each part is composed off screen and copied in one blit.
#pragma once

#include <afx.h>

#include "RgbaImage.h"

struct ChannelHeaderLook {
  int width = 0;  // the client width W
  int dpiX = 96;
  int dpiY = 96;
  bool touch = true;
  HFONT font = nullptr;      // progress text
  HFONT boldFont = nullptr;  // title
  const RgbaImage* headerIcon = nullptr;
  const RgbaImage* progressIcon = nullptr;
  CString filter;  // the category filter; "N/A" shows "All Categories"
  bool updateRunning = false;

  int HeaderHeight() const { return touch ? 41 * dpiY / 96 : 29; }
  int BandHeight() const { return touch ? 40 * dpiY / 96 : 28; }
};

// The width of "000 left" in the DC's default font: it fixes the width of the progress area.
int ProgressReserve(HDC dc);
// The header at (x, y) of the target, W x H, then the progress area.
void PaintChannelHeader(HDC target, int x, int y, const ChannelHeaderLook& look, int workLeft);
// The progress area alone: "%2d%%" done while an update runs (nothing at 0 left), clamped to 0..100.
void PaintProgressArea(HDC target, int x, int y, const ChannelHeaderLook& look, int workLeft);
// The progress text for a share of work left.
CString ProgressText(bool updateRunning, int workLeft);
