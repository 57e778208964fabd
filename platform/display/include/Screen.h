// The phone's screen: one 32-bit frame buffer (bytes B, G, R, X) that the process composes its windows into, its
// size, dots per inch and platform type, and the backend that shows it.
//
// Settings, read once at first use: TARVEL_SCREEN ("sdl" or "headless"; sdl only with a display),
// TARVEL_SCREEN_SIZE ("480x640"), TARVEL_SCREEN_DPI (192), TARVEL_PLATFORM_TYPE ("pocketpc").
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "WinTypes.h"

// Pixels a drawing target holds: rows of 32-bit B, G, R, X, stride in bytes.
struct Surface {
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(reinterpret_cast<BYTE*>(bits) + y * stride); }
};

// COLORREF (0x00BBGGRR) to and from a frame-buffer pixel (0x00RRGGBB in memory order B, G, R, X).
inline uint32_t PixelFromColor(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorFromPixel(uint32_t p) { return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

class ScreenBackend;

// Input a backend receives from its window, handed to the window system.
struct ScreenInput {
  enum Kind { PenDown, PenMove, PenUp, KeyDown, KeyUp, Char, Close } kind;
  int x = 0;  // pen position in screen pixels
  int y = 0;
  unsigned key = 0;  // virtual key
  char16_t character = 0;
};

class Screen {
public:
  static Screen& Get();

  int Width() const;
  int Height() const;
  int Dpi() const;
  const std::u16string& PlatformType() const { return m_platformType; }
  // The frame buffer; its pixels stay where they are for the life of the process (rotation too).
  Surface Pixels() const;
  // Guards size and dpi changes; drawing into the pixels needs no lock.
  std::mutex& Lock() const { return m_lock; }

  // Sizes and dpi for tests (the driver's dpi step); clears the frame buffer.
  void Configure(int width, int height, int dpi);
  void SetPlatformType(const std::u16string& type) { m_platformType = type; }
  // Swaps width and height (the dpi stays); the caller tells the windows.
  void Rotate();

  // The backend: headless until one is set (the SDL backend when TARVEL_SCREEN asks for it and one registered).
  const char* BackendName() const;
  void SetBackend(std::unique_ptr<ScreenBackend> backend);
  ScreenBackend* Backend() const { return m_backend.get(); }
  // Shows changed pixels (screen coordinates); the headless backend does nothing.
  void Present(const RECT& changed);
  // The window system asks for the backend's window once a visible top-level window exists.
  void Show(const std::u16string& title);

  // Where a backend delivers its input (set by the window system before it shows the screen).
  typedef std::function<void(const ScreenInput&)> InputSink;
  void SetInputSink(InputSink sink);
  void Deliver(const ScreenInput& input);
  // The cursor to show: 0 normal, 1 wait, -1 none (backends that show one read it).
  void SetCursorShape(int shape) { m_cursorShape = shape; }
  int CursorShape() const { return m_cursorShape; }

  // The settings' texts: "WxH" and a dpi, each from 1 to 4096; false (nothing set) for anything else.
  static bool ParseSize(const char* text, int* width, int* height);
  static bool ParseDpi(const char* text, int* dpi);

  // A backend factory, registered by the SDL library when it is linked in.
  typedef std::function<std::unique_ptr<ScreenBackend>(Screen&)> BackendFactory;
  static void RegisterBackend(const char* name, BackendFactory factory);

private:
  Screen();
  void Allocate();

  mutable std::mutex m_lock;
  int m_width = 480;
  int m_height = 640;
  int m_dpi = 192;
  std::u16string m_platformType = u"pocketpc";
  std::unique_ptr<uint32_t[]> m_pixels;
  size_t m_capacity = 0;
  std::unique_ptr<ScreenBackend> m_backend;
  bool m_backendChosen = false;
  std::mutex m_sinkLock;
  InputSink m_sink;
  std::atomic<int> m_cursorShape{0};
};

class ScreenBackend {
public:
  virtual ~ScreenBackend() = default;
  virtual const char* Name() const = 0;
  // Opens the window (once); title is the front window's text.
  virtual void Show(const std::u16string& title) = 0;
  virtual void Present(const RECT& changed) = 0;
  // The screen's size changed (rotation, Configure).
  virtual void Resized() = 0;
};
