// The objects behind GDI handles, for the drawing code that grows on them.
//
// A lock-protected table maps handles to shared objects; handles are unique for the process and never reused.
// A DC draws into its target surface through its window origin, clipped to its clip region (device coordinates).
#pragma once

#include <memory>
#include <mutex>

#include "Region.h"
#include "Screen.h"
#include "WinGdi.h"

class GdiObject {
public:
  explicit GdiObject(DWORD type) : m_type(type) {}
  virtual ~GdiObject() = default;
  DWORD Type() const { return m_type; }
  bool m_stock = false;

private:
  DWORD m_type;
};

class BrushObject : public GdiObject {
public:
  explicit BrushObject(COLORREF color, bool hollow = false) : GdiObject(OBJ_BRUSH), m_color(color), m_hollow(hollow) {}
  COLORREF m_color;
  bool m_hollow;
};

class DcObject : public GdiObject {
public:
  DcObject() : GdiObject(OBJ_DC) {}

  // The pixels drawn on: the frame buffer (read at each use, so a rotation is followed) or a surface of its own.
  Surface Target() const { return m_onScreen ? Screen::Get().Pixels() : m_surface; }
  // The clip in device coordinates, limited to the target.
  Region Clip() const;
  // Logical to device coordinates.
  POINT ToDevice(int x, int y) const { return POINT{x + m_origin.x, y + m_origin.y}; }

  std::mutex m_lock;  // one drawing call at a time per DC
  bool m_onScreen = false;
  Surface m_surface;
  POINT m_origin{0, 0};
  bool m_clipped = false;  // false: the whole target
  Region m_clip;
  HWND m_window = nullptr;  // a window DC's window (null for the screen and memory DCs)
  bool m_memory = false;

  // Selected objects and their handles.
  HGDIOBJ m_brushHandle = nullptr;
  std::shared_ptr<GdiObject> m_brush;
  HGDIOBJ m_penHandle = nullptr;
  std::shared_ptr<GdiObject> m_pen;
  HGDIOBJ m_fontHandle = nullptr;
  std::shared_ptr<GdiObject> m_font;
  HGDIOBJ m_bitmapHandle = nullptr;
  std::shared_ptr<GdiObject> m_bitmap;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_bkColor = RGB(255, 255, 255);
  int m_bkMode = 2;  // OPAQUE
  POINT m_brushOrigin{0, 0};
};

namespace gdi {

// Registers an object and returns its new handle.
HGDIOBJ Add(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> Find(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(Find(handle));
}
// Removes the handle; the object lives on while something holds it.
bool Remove(HGDIOBJ handle);

// A DC over the frame buffer: device origin and clip in screen coordinates (no clip: the whole screen).
HDC CreateScreenDc(HWND window, POINT origin, const Region* clip);
// Releases a DC made by CreateScreenDc (ReleaseDC, EndPaint).
bool ReleaseScreenDc(HDC dc);

// The system colours behind (HBRUSH)(COLOR_... + 1), given by the window system.
void SetSysColorSource(COLORREF (*source)(int index));
COLORREF SysColor(int index);

// Fills a device rectangle of the DC's target with a pixel, clipped to the DC's clip.
void FillDeviceRect(DcObject& dc, RECT device, uint32_t pixel);

}  // namespace gdi
