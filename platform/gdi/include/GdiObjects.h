// The objects behind GDI handles, for the drawing code that grows on them.
//
// A lock-protected table maps handles to shared objects; handles are unique for the process and never reused.
// A DC draws into its target surface through its window origin, clipped to its clip region (device coordinates).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "RasterSurface.h"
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

class BitmapObject;

class BrushObject : public GdiObject {
public:
  explicit BrushObject(COLORREF color, bool hollow = false) : GdiObject(OBJ_BRUSH), m_color(color), m_hollow(hollow) {}
  COLORREF m_color;
  bool m_hollow;
  std::shared_ptr<BitmapObject> m_pattern;  // a pattern brush's own copy of its bitmap
};

// A device-dependent bitmap (rows aligned to 16 bits, top row first) or a DIB section (rows aligned to 32 bits,
// in either order, with a colour table for 1-8 bits).
class BitmapObject : public GdiObject {
public:
  BitmapObject() : GdiObject(OBJ_BITMAP) {}
  int m_width = 1;
  int m_height = 1;
  int m_bpp = 1;
  int m_rowBytes = 2;
  bool m_dib = false;
  bool m_topDown = true;
  std::vector<uint8_t> m_storage;  // pixels in memory order
  std::vector<uint32_t> m_colours;  // a section's colour table (RGB32)
  BITMAPINFOHEADER m_header{};      // a section's header

  // Rows from the top. A 2-8 bit device-dependent bitmap takes the palette given (its DC's); a monochrome one has
  // none and takes the colours of the DC it is drawn into.
  raster::Surface Pixels(const std::vector<uint32_t>* ddbPalette = nullptr);
};

class PenObject : public GdiObject {
public:
  PenObject(int style, int width, COLORREF color) : GdiObject(OBJ_PEN), m_style(style), m_width(width), m_color(color) {}
  int m_style;
  int m_width;
  COLORREF m_color;
};

namespace raster {
class TextFont;
}

class FontObject : public GdiObject {
public:
  FontObject() : GdiObject(OBJ_FONT) {}
  LOGFONT m_logFont{};
  bool m_system = false;  // SYSTEM_FONT: its height follows the screen's dpi
  // The text engine's font (shared; created on first use).
  std::shared_ptr<raster::TextFont> Font();
  LOGFONT Description() const;

private:
  std::mutex m_lock;
  std::shared_ptr<raster::TextFont> m_font;
  int m_fontDpi = 0;
};

class PaletteObject : public GdiObject {
public:
  PaletteObject() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> m_entries;
  std::vector<uint32_t> Rgb() const;
};

class RegionObject : public GdiObject {
public:
  RegionObject() : GdiObject(OBJ_REGION) {}
  Region m_region;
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
  HGDIOBJ m_paletteHandle = nullptr;
  std::shared_ptr<GdiObject> m_palette;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_bkColor = RGB(255, 255, 255);
  int m_bkMode = 2;  // OPAQUE
  POINT m_brushOrigin{0, 0};
  int m_stretchMode = 1;  // BLACKONWHITE
  // The clip the DC was made with (a window's visible part), kept while a clip region is selected.
  bool m_hasBaseClip = false;
  bool m_baseClipped = false;
  Region m_baseClip;
  POINT m_position{0, 0};

  // The states SaveDC kept, oldest first.
  struct State {
    HGDIOBJ brushHandle, penHandle, fontHandle, bitmapHandle, paletteHandle;
    std::shared_ptr<GdiObject> brush, pen, font, bitmap, palette;
    COLORREF textColor, bkColor;
    int bkMode;
    POINT brushOrigin;
    int stretchMode;
    bool clipped;
    Region clip;
    bool hasBaseClip, baseClipped;
    Region baseClip;
    POINT position;
  };
  std::vector<State> m_saved;

  // The pixels drawn on, of any depth: the frame buffer, the selected bitmap, or the DC's own surface.
  raster::Surface Pixels();
  // The palette of the DC's device-dependent bitmaps (RGB32).
  std::vector<uint32_t> PaletteRgb() const;

private:
  std::vector<uint32_t> m_paletteCache;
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

// Selects a clip region (device coordinates) within the DC's own clip; null removes it.
void SetUserClip(DcObject& dc, const Region* device);
// Remembers the DC's own clip before the first change of it.
void KeepBaseClip(DcObject& dc);
// The objects every new DC starts with.
void SelectDefaults(DcObject& dc);
// The 1 x 1 monochrome bitmap of a fresh memory DC.
HGDIOBJ DefaultBitmap();
// The colours of a transfer from one DC to another.
raster::MonoColours TransferColours(const DcObject& src, const DcObject& dst);
// The twenty colours of the default palette.
const std::vector<uint32_t>& DefaultPaletteRgb();

}  // namespace gdi
