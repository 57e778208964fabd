/*
 * Keeps the frame buffer with its size and dpi, chooses the backend that shows it and passes input
 * back to the program. Drawing code writes into the memory that Pixels hands out and calls
 * Present; the backend then reads the same memory, possibly on a thread of its own. Input takes
 * the opposite way, from the backend through Deliver to the sink. Size, dpi and buffer are guarded
 * by m_lock and the sink by m_sinkLock; the backend and the sink are called with neither held, so
 * they may call back into Screen.
 */
#include "Screen.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::mutex g_factoriesLock;
// Created on first use, because backends register from static constructors that may run before
// those of this file.
std::map<std::string, Screen::BackendFactory>& Factories() {
  static auto* factories = new std::map<std::string, Screen::BackendFactory>;
  return *factories;
}

// Accepts 1 to 4096 and leaves end at the first character not read. The digit check comes first
// because strtol would also take leading spaces and a sign. A number too large for long comes back
// as LONG_MAX and fails the range check.
bool Number(const char* text, const char** end, int* value) {
  if (!text || *text < '0' || *text > '9') return false;
  char* stop = nullptr;
  long n = std::strtol(text, &stop, 10);
  if (n < 1 || n > 4096) return false;
  *value = static_cast<int>(n);
  *end = stop;
  return true;
}

}  // namespace

Screen& Screen::Get() {
  static Screen* screen = new Screen;  // never destroyed: the display thread may still present at exit
  return *screen;
}

bool Screen::ParseSize(const char* text, int* width, int* height) {
  const char* end = nullptr;
  int w, h;
  // Reads into locals, so a refused text leaves the caller's values alone. In "480x640" the first
  // number stops at the x and the second must reach the end of the text.
  if (!Number(text, &end, &w) || (*end != 'x' && *end != 'X') || !Number(end + 1, &end, &h) || *end) return false;
  *width = w;
  *height = h;
  return true;
}

bool Screen::ParseDpi(const char* text, int* dpi) {
  const char* end = nullptr;
  int d;
  if (!Number(text, &end, &d) || *end) return false;
  *dpi = d;
  return true;
}

Screen::Screen() {
  // Settings that do not read as such keep the defaults.
  ParseSize(std::getenv("TARVEL_SCREEN_SIZE"), &m_width, &m_height);
  ParseDpi(std::getenv("TARVEL_SCREEN_DPI"), &m_dpi);
  if (const char* type = std::getenv("TARVEL_PLATFORM_TYPE"); type && *type) {
    m_platformType.clear();
    // Each byte becomes one UTF-16 unit; the step through unsigned char keeps bytes above 0x7F
    // from being sign-extended.
    for (const char* p = type; *p; ++p) m_platformType += static_cast<char16_t>(static_cast<unsigned char>(*p));
  }
  Allocate();
}

// The caller holds m_lock, except in the constructor. For 480 x 640 the room is 640 * 640 = 409600
// pixels. The buffer only grows, and growing replaces it, so a Surface must be fetched anew after
// Configure.
void Screen::Allocate() {
  // Room for either orientation, so that rotation never moves the pixels.
  size_t side = static_cast<size_t>(m_width > m_height ? m_width : m_height);
  size_t needed = side * side;
  if (needed > m_capacity) {
    m_pixels.reset(new uint32_t[needed]);
    m_capacity = needed;
  }
  std::memset(m_pixels.get(), 0, m_capacity * sizeof(uint32_t));
}

int Screen::Width() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_width;
}

int Screen::Height() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_height;
}

int Screen::Dpi() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_dpi;
}

Surface Screen::Pixels() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return Surface{m_pixels.get(), m_width, m_height, m_width * 4};
}

void Screen::Configure(int width, int height, int dpi) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Width and height are taken only as a pair; values of 0 or less keep the current setting. The
    // pixels are cleared in either case.
    if (width > 0 && height > 0) {
      m_width = width;
      m_height = height;
    }
    if (dpi > 0) m_dpi = dpi;
    Allocate();
  }
  if (m_backend) m_backend->Resized();
}

void Screen::Rotate() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    std::swap(m_width, m_height);
    // The row length changes with the width, so the old pixels would appear skewed.
    std::memset(m_pixels.get(), 0, m_capacity * sizeof(uint32_t));
  }
  if (m_backend) m_backend->Resized();
}

const char* Screen::BackendName() const { return m_backend ? m_backend->Name() : "headless"; }

void Screen::SetBackend(std::unique_ptr<ScreenBackend> backend) {
  m_backend = std::move(backend);
  // A null backend counts as a choice too: Show then stays headless.
  m_backendChosen = true;
}

void Screen::Present(const RECT& changed) {
  if (m_backend) m_backend->Present(changed);
}

void Screen::Show(const std::u16string& title) {
  if (!m_backendChosen) {
    m_backendChosen = true;
    const char* wanted = std::getenv("TARVEL_SCREEN");
    // TARVEL_SCREEN decides alone when set, and a value other than "sdl" means headless. Otherwise
    // a display named in the environment selects SDL.
    bool sdl = wanted ? std::strcmp(wanted, "sdl") == 0 : (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    if (sdl) {
      BackendFactory factory;
      {
        std::lock_guard<std::mutex> guard(g_factoriesLock);
        auto it = Factories().find("sdl");
        if (it != Factories().end()) factory = it->second;
      }
      if (factory) m_backend = factory(*this);
    }
  }
  if (m_backend) m_backend->Show(title);
}

void Screen::RegisterBackend(const char* name, BackendFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoriesLock);
  Factories()[name] = std::move(factory);
}

void Screen::SetInputSink(InputSink sink) {
  std::lock_guard<std::mutex> guard(m_sinkLock);
  m_sink = std::move(sink);
}

void Screen::Deliver(const ScreenInput& input) {
  InputSink sink;
  {
    std::lock_guard<std::mutex> guard(m_sinkLock);
    // Calling a copy outside the lock lets the sink replace itself through SetInputSink without a
    // deadlock.
    sink = m_sink;
  }
  if (sink) sink(input);
}
