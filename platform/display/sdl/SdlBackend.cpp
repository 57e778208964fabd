// The SDL2 backend: a window showing the frame buffer, run by a display thread of its own. The left mouse button is
// the pen, the keyboard gives keys and text; closing the window asks the front window to close.
#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Screen.h"

namespace {

// Returns the key code handed on as ScreenInput's key, or 0 for a key without one, which Handle
// then drops. The range checks rely on SDL numbering letters, digits and F1 to F12 without gaps.
// Letters give the capital's code whether or not Shift is held: SDLK_c is 'A' + 2 = 0x43. Left and
// right Shift share one code, as do left and right Ctrl.
unsigned VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<unsigned>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<unsigned>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70u + static_cast<unsigned>(key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_HOME: return 0x24;
    case SDLK_END: return 0x23;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    default: return 0;
  }
}

// The window, the cursors and the event loop belong to the thread that runs Run. The methods
// called from other threads only change flags and counters under m_lock and push a wake event,
// which SDL allows from any thread; m_ready carries the answers back to Show and Flush.
class SdlBackend : public ScreenBackend {
public:
  explicit SdlBackend(Screen& screen) : m_screen(screen) {}
  // m_stop is set before the wake event, so the loop finds it as soon as it wakes. The lock must
  // be released before join, because Run takes it on its way out. Without a Show there is no
  // thread to join.
  ~SdlBackend() override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stop = true;
    }
    if (m_thread.joinable()) {
      PushWake();
      m_thread.join();
    }
  }

  const char* Name() const override { return "sdl"; }

  // Only the first call has an effect; later titles are ignored. It returns once the window is
  // open or has failed to open, and the wait releases m_lock so that Run can report which.
  void Show(const std::u16string& title) override {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_started) return;
    m_started = true;
    m_title.clear();
    // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
    for (char16_t c : title) m_title += c < 0x80 ? static_cast<char>(c) : '?';
    m_thread = std::thread([this] { Run(); });
    m_ready.wait(lock, [this] { return m_opened || m_failed; });
  }

  // The rectangle is not used: Draw converts the whole buffer. Calls made before the window opens
  // can be dropped, since Run marks the window dirty itself and the first Draw shows whatever the
  // buffer holds by then. Several presents between two draws share one: after three calls, one
  // Draw raises m_presentsDone by 3.
  void Present(const RECT& changed) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_opened) return;
      m_dirty = true;
      ++m_presentsAsked;
    }
    PushWake();
  }

  void Resized() override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Kept even while no window is open, so a size change during opening is applied by the first
      // Draw.
      m_resized = true;
      m_dirty = true;
    }
    PushWake();
  }

  // Waits until every present asked so far is on the window (tests).
  void Flush() {
    PushWake();
    std::unique_lock<std::mutex> lock(m_lock);
    // The count is read once, so presents made during the wait do not prolong it. If the window
    // never opened, both counters are 0 and the wait ends at once.
    unsigned long long asked = m_presentsAsked;
    m_ready.wait(lock, [&] { return m_presentsDone >= asked || m_failed; });
  }

  SDL_Window* Window() const { return m_window; }

private:
  void PushWake() {
    // Zero until Run has registered the event type. Handle has no case for this type, so the event
    // does nothing but end the wait in the loop.
    if (!m_wakeEvent) return;
    SDL_Event e{};
    e.type = m_wakeEvent;
    SDL_PushEvent(&e);
  }

  void Run() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM stay the program's
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_failed = true;
      m_ready.notify_all();
      return;
    }
    m_wakeEvent = SDL_RegisterEvents(1);
    Surface pixels = m_screen.Pixels();
    m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pixels.width,
                                pixels.height, SDL_WINDOW_SHOWN);
    m_cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    m_cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_window) m_failed = true;
      else m_opened = true;
      // Makes the first pass of the loop draw the buffer without a Present.
      m_dirty = true;
      m_ready.notify_all();
    }
    if (m_window) SDL_StartTextInput();
    bool penDown = false;
    int shownCursor = -2;
    while (m_window) {
      SDL_Event e;
      // The timeout matters because a new cursor shape pushes no event: it is noticed by looking
      // again about every 50 ms.
      bool got = SDL_WaitEventTimeout(&e, 50) != 0;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) break;
      }
      // Empties the queue before drawing, so a burst of events costs one Draw.
      while (got) {
        Handle(e, penDown);
        got = SDL_PollEvent(&e) != 0;
      }
      // A negative shape hides the cursor, 0 shows the arrow and other values the wait cursor. SDL
      // is called only when the shape differs from the last one applied.
      int shape = m_screen.CursorShape();
      if (shape != shownCursor) {
        shownCursor = shape;
        SDL_ShowCursor(shape < 0 ? SDL_DISABLE : SDL_ENABLE);
        if (shape >= 0 && m_cursors[shape ? 1 : 0]) SDL_SetCursor(m_cursors[shape ? 1 : 0]);
      }
      Draw();
    }
    for (SDL_Cursor* c : m_cursors)
      if (c) SDL_FreeCursor(c);
    if (m_window) SDL_DestroyWindow(m_window);
    // SDL stays initialised for the rest of the process: SDL_Quit would unload the libraries it loaded.
  }

  // A case that breaks has filled input for the Deliver at the end; one that returns has nothing
  // more to send. penDown lives in Run, so it lasts from one event to the next. Deliver is called
  // without m_lock, which lets the sink call Present from this thread.
  void Handle(const SDL_Event& e, bool& penDown) {
    ScreenInput input{ScreenInput::PenMove};
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return;
        penDown = e.type == SDL_MOUSEBUTTONDOWN;
        input.kind = penDown ? ScreenInput::PenDown : ScreenInput::PenUp;
        input.x = e.button.x;
        input.y = e.button.y;
        break;
      case SDL_MOUSEMOTION:
        if (!penDown) return;  // a pen has no hover
        input.x = e.motion.x;
        input.y = e.motion.y;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        input.kind = e.type == SDL_KEYDOWN ? ScreenInput::KeyDown : ScreenInput::KeyUp;
        input.key = VirtualKey(e.key.keysym.sym);
        if (!input.key) return;
        break;
      case SDL_TEXTINPUT: {
        // Letters, digits and space come as keys; other text as characters (UTF-8 to UTF-16).
        const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
        while (*t) {
          char32_t c = *t++;
          int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
          if (more) c &= 0x3F >> more;
          // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
          // A sequence cut short ends at the first byte that is not a continuation, the closing
          // zero included, so the loop stays inside the text.
          for (; more > 0 && (*t & 0xC0) == 0x80; --more) c = (c << 6) | (*t++ & 0x3F);
          bool asKey = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
          // The SDL_KEYDOWN case has already sent these, so a Char as well would report one
          // keystroke twice.
          if (asKey) continue;
          ScreenInput ch{ScreenInput::Char};
          // Beyond 16 bits the character goes out as two inputs, high surrogate first: U+1F600
          // leaves 0xF600, giving 0xD83D and 0xDE00.
          if (c >= 0x10000) {
            ch.character = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            m_screen.Deliver(ch);
            ch.character = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
          } else {
            ch.character = static_cast<char16_t>(c);
          }
          m_screen.Deliver(ch);
        }
        return;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          // Only passes the wish on; the window stays until the destructor ends the loop.
          input.kind = ScreenInput::Close;
          break;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          std::lock_guard<std::mutex> guard(m_lock);
          m_dirty = true;
        }
        return;
      case SDL_QUIT: input.kind = ScreenInput::Close; break;
      default: return;
    }
    m_screen.Deliver(input);
  }

  // Takes the flags and the count in one locked step, then draws unlocked so that Present need not
  // wait for the drawing. A Present arriving meanwhile sets m_dirty again and is left to the next
  // pass.
  void Draw() {
    bool resized;
    unsigned long long asked;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_dirty) {
        // Present changes flag and count under the same lock, so a clear flag means that no
        // counted present is still waiting.
        m_presentsDone = m_presentsAsked;
        m_ready.notify_all();
        return;
      }
      m_dirty = false;
      resized = m_resized;
      m_resized = false;
      asked = m_presentsAsked;
    }
    Surface pixels = m_screen.Pixels();
    // Must come before SDL_GetWindowSurface, as resizing invalidates a surface fetched earlier.
    if (resized) SDL_SetWindowSize(m_window, pixels.width, pixels.height);
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (surface) {
      // The window may not have the buffer's size, so only the part common to both is converted,
      // from the buffer's 32-bit pixels to the window's own format.
      SDL_ConvertPixels(std::min(pixels.width, surface->w), std::min(pixels.height, surface->h),
                        SDL_PIXELFORMAT_XRGB8888, pixels.bits, pixels.stride, surface->format->format,
                        surface->pixels, surface->pitch);
      SDL_UpdateWindowSurface(m_window);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Set even when there was no surface to draw on, so that Flush does not wait forever.
    m_presentsDone = asked;
    m_ready.notify_all();
  }

  Screen& m_screen;
  std::mutex m_lock;
  std::condition_variable m_ready;
  std::thread m_thread;
  std::string m_title;
  SDL_Window* m_window = nullptr;
  SDL_Cursor* m_cursors[2] = {nullptr, nullptr};
  Uint32 m_wakeEvent = 0;
  bool m_started = false, m_opened = false, m_failed = false, m_stop = false, m_dirty = false, m_resized = false;
  unsigned long long m_presentsAsked = 0, m_presentsDone = 0;
};

struct Registration {
  Registration() {
    // Runs during static initialisation, so the factory is in place before main calls
    // Screen::Show.
    Screen::RegisterBackend("sdl", [](Screen& screen) { return std::make_unique<SdlBackend>(screen); });
  }
} g_registration;

}  // namespace

// For tests: waits until the SDL window shows every present so far; returns the SDL window (null without one).
SDL_Window* SdlBackendFlush() {
  // The cast gives null both without a backend and for one of another kind.
  auto* backend = dynamic_cast<SdlBackend*>(Screen::Get().Backend());
  if (!backend) return nullptr;
  backend->Flush();
  return backend->Window();
}
