/*
 * Runs scripted steps against the windowing layer on a virtual clock and compares the screen with
 * stored pictures. The constructor fixes the clock and hooks OnIdle into the message waits; when a
 * loop has nothing to do, OnIdle moves the clock towards the next step or runs that step, and it
 * ends the loop once the steps are used up. The builders only make steps, so their effects come in
 * script order from inside whichever loop is waiting. Pixels are kept as 0xRRGGBB without alpha,
 * so captured and loaded pictures compare word by word.
 */
#include "ScreenDriver.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Clock.h"
#include "commctrl.h"
#include "Screen.h"
#include "WindowSystem.h"

namespace {

// Reads the steady clock, which the virtual clock does not touch, so the give-up limit runs on
// while virtual time stands still.
ULONGLONG RealMs() {
  return static_cast<ULONGLONG>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The UI thread's Sleep and timed waits move the virtual clock to their end.
void MoveClockTo(ULONGLONG deadline, bool) {
  ULONGLONG now = PlatformClock::Ticks();
  // The clock moves forward only: a deadline already past leaves it alone, and the unsigned
  // subtraction cannot wrap.
  if (deadline > now) PlatformClock::Advance(static_cast<DWORD>(deadline - now));
}

const ULONGLONG kStart = 134115444000000000ULL;  // 2025-12-30 05:00 UTC in 100 ns units since 1601

// How long a step not done yet is run again, on the real clock, before the script gives up on it: only a guard
// against a hang; a loaded machine may take seconds for what the other threads do meanwhile.
const ULONGLONG kStepGiveUpMs = 60000;

}  // namespace

// The clock is fixed before m_lastDone is read, so the first delay counts from the fixed time. The
// idle hook captures this, so the object must stay in place until the destructor takes the hook
// off.
ScreenDriver::ScreenDriver(int width, int height, int dpi) {
  Screen::Get().SetBackend(nullptr);
  user::ConfigureScreen(width, height, dpi);
  PlatformClock::SetFixed(FILETIME{static_cast<DWORD>(kStart & 0xFFFFFFFFu), static_cast<DWORD>(kStart >> 32)});
  m_lastDone = PlatformClock::Ticks();
  PlatformClock::SetThreadWaitHook(&MoveClockTo);
  user::SetIdleHook([this](ULONGLONG deadline) { return OnIdle(deadline); });
}

// The idle hook would otherwise call into a dead object. The clock stays fixed; the tests go back
// to real time themselves with PlatformClock::UseReal.
ScreenDriver::~ScreenDriver() {
  user::SetIdleHook(nullptr);
  PlatformClock::SetThreadWaitHook(nullptr);
}

// The first delay counts from now, not from the end of the previous script, so one driver can
// serve several loops in turn.
void ScreenDriver::Script(std::vector<Step> steps) {
  m_steps = std::move(steps);
  m_next = 0;
  m_lastDone = PlatformClock::Ticks();
}

// deadline is the virtual time at which the current wait times out, ~0 for a wait without end. One
// call does one thing: move the clock, run or retry a step, or end the loop.
bool ScreenDriver::OnIdle(ULONGLONG deadline) {
  ULONGLONG now = PlatformClock::Ticks();
  if (m_next < m_steps.size()) {
    ULONGLONG due = m_lastDone + m_steps[m_next].delay;
    if (now < due) {
      // Stops at whichever comes first, so that neither a timer nor the wait's own timeout is
      // jumped over. With a step due in 150000 ms and a timer every 60000 ms, the clock halts at
      // 60000, 120000 and 150000.
      ULONGLONG target = std::min({due, user::EarliestTimer(), deadline});
      if (target > now) PlatformClock::Advance(static_cast<DWORD>(target - now));
      return true;
    }
    size_t index = m_next++;  // a step may open a loop that runs the next ones
    // A copy, because a step that adds steps or sets a new script could otherwise destroy the
    // function it is running in.
    Step step = m_steps[index];
    // A step without a function is done once its delay has passed. m_lastDone is read after the
    // run, so virtual time spent inside a step does not shorten the next delay.
    if (!step.run || step.run()) {
      m_realStart = 0;
      m_lastDone = PlatformClock::Ticks();
      return true;
    }
    // Not done: run it again later, giving other threads real time.
    if (!m_realStart) m_realStart = RealMs();
    // Giving up keeps the step's name in m_failure and drops the remaining steps, so the loop then
    // ends as it does after a finished script.
    if (RealMs() - m_realStart > kStepGiveUpMs) {
      m_failure = step.what;
      m_next = m_steps.size();
      m_realStart = 0;
      return true;
    }
    // Points back at the same step. Its delay has already passed, so the next idle call tries it
    // again without moving the virtual clock.
    m_next = index;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }
  // With no steps left, a timed wait still runs to its normal timeout. A wait without end is quit
  // instead, even when timers are pending.
  if (deadline != ~0ULL) {
    if (deadline > now) PlatformClock::Advance(static_cast<DWORD>(deadline - now));
    return true;
  }
  // The loop that waits now ends; one outside it gets its own end when it waits.
  user::PostQuitForOneLoop(0);
  return true;
}

// GetMessage returns 0 at WM_QUIT, whose wParam becomes the result: 0 when the script ran out, or
// the code given to Quit.
int ScreenDriver::RunMessageLoop() {
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return static_cast<int>(message.wParam);
}

ScreenDriver::Step ScreenDriver::Press(int x, int y) {
  return Step{0, [=] { user::InjectPen(user::Pen::Down, x, y); return true; }, "press"};
}

ScreenDriver::Step ScreenDriver::Move(int x, int y, DWORD delay) {
  return Step{delay, [=] { user::InjectPen(user::Pen::Move, x, y); return true; }, "move"};
}

ScreenDriver::Step ScreenDriver::Release(int x, int y, DWORD delay) {
  return Step{delay, [=] { user::InjectPen(user::Pen::Up, x, y); return true; }, "release"};
}

std::vector<ScreenDriver::Step> ScreenDriver::Tap(int x, int y) { return {Press(x, y), Release(x, y)}; }

std::vector<ScreenDriver::Step> ScreenDriver::Hold(int x, int y, DWORD milliseconds) {
  return {Press(x, y), Release(x, y, milliseconds)};
}

std::vector<ScreenDriver::Step> ScreenDriver::Drag(POINT from, POINT to, DWORD milliseconds, int moves) {
  if (moves < 1) moves = 1;
  std::vector<Step> steps{Press(from.x, from.y)};
  for (int i = 1; i <= moves; ++i) {
    // Multiplying before dividing puts the last move exactly on the end point: from 10 to 20 in 3
    // moves gives 13, 16 and 20. The delay is cut to whole milliseconds, so 100 ms in 3 moves
    // makes 33 each.
    int x = from.x + (to.x - from.x) * i / moves;
    int y = from.y + (to.y - from.y) * i / moves;
    steps.push_back(Move(x, y, milliseconds / moves));
  }
  steps.push_back(Release(to.x, to.y));
  return steps;
}

ScreenDriver::Step ScreenDriver::Key(BYTE vk) {
  return Step{0, [=] {
                keybd_event(vk, 0, 0, 0);
                keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
                return true;
              },
              "key"};
}

ScreenDriver::Step ScreenDriver::Keys(const std::u16string& text) {
  return Step{0, [=] {
                for (char16_t c : text) {
                  BYTE vk = 0;
                  bool shift = false;
                  // A letter's virtual key is the code of its capital: 'a' (97) less 32 is 65,
                  // 'A'. Capitals use the same key with Shift held around it; characters without a
                  // key here go through InjectChar.
                  if (c >= u'a' && c <= u'z') vk = static_cast<BYTE>(c - 32);
                  else if (c >= u'A' && c <= u'Z') vk = static_cast<BYTE>(c), shift = true;
                  else if (c >= u'0' && c <= u'9') vk = static_cast<BYTE>(c);
                  else if (c == u' ') vk = VK_SPACE;
                  else if (c == u'\r' || c == u'\n') vk = VK_RETURN;
                  else if (c == u'\b') vk = VK_BACK;
                  if (!vk) {
                    user::InjectChar(c);
                    continue;
                  }
                  if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
                  keybd_event(vk, 0, 0, 0);
                  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
                  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
                }
                return true;
              },
              "keys"};
}

ScreenDriver::Step ScreenDriver::Rotate() {
  return Step{0, [] { user::RotateScreen(); return true; }, "rotate"};
}

ScreenDriver::Step ScreenDriver::SetColor(int index, COLORREF color) {
  return Step{0, [=] {
                // The step holds its own copies of both values, so these addresses are good
                // whenever it runs.
                SetSysColors(1, &index, &color);
                return true;
              },
              "set colour"};
}

ScreenDriver::Step ScreenDriver::SetDpi(int dpi) {
  return Step{0, [=] {
                // The size is read when the step runs, not when it is built, so a size set by an
                // earlier step is kept.
                Screen& s = Screen::Get();
                user::ConfigureScreen(s.Width(), s.Height(), dpi);
                return true;
              },
              "set dpi"};
}

ScreenDriver::Step ScreenDriver::Advance(DWORD milliseconds) { return Step{milliseconds, nullptr, "advance"}; }

// Reports done whatever the check found, so it runs once. A step that has to wait must return
// false, as WaitForWindow does.
ScreenDriver::Step ScreenDriver::Call(std::function<void()> check, const std::string& what) {
  return Step{0, [check] { check(); return true; }, what};
}

// Returning false makes OnIdle try again until the window exists or the give-up limit passes. What
// then captures by reference must live until the loop has ended.
ScreenDriver::Step ScreenDriver::WaitForWindow(const std::u16string& className, std::function<void(HWND)> then) {
  return Step{0, [=] {
                HWND h = FindWindow(className.c_str(), nullptr);
                if (!h) return false;
                if (then) then(h);
                return true;
              },
              "wait for a window"};
}

ScreenDriver::Step ScreenDriver::Quit(int code) {
  return Step{0, [code] { PostQuitMessage(code); return true; }, "quit"};
}

// Points off the screen come out as 0, so the result keeps the area's full size, row by row.
std::vector<uint32_t> ScreenDriver::Capture(const RECT& area) {
  Surface s = Screen::Get().Pixels();
  std::vector<uint32_t> out;
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x)
      out.push_back(x >= 0 && y >= 0 && x < s.width && y < s.height ? s.Row(y)[x] & 0xFFFFFFu : 0);
  return out;
}

bool ScreenDriver::SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> opaque(pixels);
  // Captured pixels have a zero top byte, which PNG would take as fully transparent; the copy
  // leaves the caller's pixels unchanged.
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

bool ScreenDriver::LoadPng(const std::string& path, int* width, int* height, std::vector<uint32_t>* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two read calls, so that libpng converts whatever the file holds to this
  // layout. The outputs are written only after the whole read succeeded.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> data(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  for (uint32_t& p : data) p &= 0xFFFFFFu;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  *pixels = std::move(data);
  return true;
}

bool ScreenDriver::SaveScreen(const std::string& path) {
  Screen& s = Screen::Get();
  return SavePng(path, s.Width(), s.Height(), Capture(RECT{0, 0, s.Width(), s.Height()}));
}

// The comparison is exact: one differing pixel fails it. With the update variable starting with
// '1', the screen is written as the new golden and nothing is compared.
bool ScreenDriver::MatchesGolden(const std::string& goldenPath, std::string* message) {
  Screen& s = Screen::Get();
  int w = s.Width(), h = s.Height();
  std::vector<uint32_t> actual = Capture(RECT{0, 0, w, h});
  const char* update = std::getenv("TARVEL_UPDATE_GOLDENS");
  if (update && *update == '1') {
    if (!SavePng(goldenPath, w, h, actual)) {
      if (message) *message = "cannot write " + goldenPath;
      return false;
    }
    return true;
  }
  // "/x/scene-240x320.png" gives "scene-240x320", so the result pictures go to the working
  // directory and not beside the golden.
  std::string name = goldenPath.substr(goldenPath.find_last_of('/') + 1);
  name = name.substr(0, name.rfind('.'));
  int gw = 0, gh = 0;
  std::vector<uint32_t> golden;
  std::string problem;
  size_t differing = 0;
  if (!LoadPng(goldenPath, &gw, &gh, &golden)) {
    problem = "no golden picture " + goldenPath;
  } else if (gw != w || gh != h) {
    problem = "golden is " + std::to_string(gw) + "x" + std::to_string(gh) + ", screen " + std::to_string(w) + "x" +
              std::to_string(h);
  } else {
    std::vector<uint32_t> diff(actual.size(), 0);
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != golden[i]) {
        diff[i] = 0xFF0000u;
        ++differing;
      } else {
        // Matching pixels are dimmed to a quarter so the red ones stand out. The mask drops bits
        // shifted in from the neighbouring channel: 0xFFFFFF becomes 0x3F3F3F.
        diff[i] = (actual[i] >> 2) & 0x3F3F3Fu;
      }
    if (differing) {
      problem = std::to_string(differing) + " pixels differ from " + goldenPath;
      SavePng(name + "-diff.png", w, h, diff);
    }
  }
  if (problem.empty()) return true;
  SavePng(name + "-actual.png", w, h, actual);
  if (message) *message = problem + " (saved " + name + "-actual.png)";
  return false;
}

// Reads the first column, as iSubItem stays 0; the buffer holds 255 characters and the terminator.
std::vector<std::u16string> ScreenDriver::ListViewTexts(HWND list) {
  std::vector<std::u16string> rows;
  int n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR name[256] = {0};
    LVITEM item{};
    item.pszText = name;
    item.cchTextMax = 256;
    SendMessage(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    rows.push_back(name);
  }
  return rows;
}
