// The headless screen test driver: a script of steps run on virtual time.
//
// The driver fixes the clock and takes the calling thread as the UI thread. Whenever that thread waits for
// messages (GetMessage, a modal loop, MsgWaitForMultipleObjects) and the process is idle, the next step runs there;
// with no step due, the clock jumps to the earliest of the next step, a timer, or the wait's own end. A Sleep or a
// timed wait on the UI thread moves the clock to its end (a timed wait first gives the objects a little real time).
// Once the script is done and the program waits again, the driver ends the loop that waits by a WM_QUIT for that
// loop only: a loop outside it gets its own when it waits, and nothing is left for a loop run later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WinUser.h"

class ScreenDriver {
public:
  struct Step {
    DWORD delay = 0;                // virtual milliseconds after the previous step
    std::function<bool()> run;      // false: not done yet, run again at the next idle point
    std::string what;
  };

  // Headless screen of that size and dpi, clock fixed at 2025-12-30 05:00 UTC.
  ScreenDriver(int width = 480, int height = 640, int dpi = 192);
  ~ScreenDriver();

  static std::vector<Step> Tap(int x, int y);
  static std::vector<Step> Hold(int x, int y, DWORD milliseconds);
  static std::vector<Step> Drag(POINT from, POINT to, DWORD milliseconds, int moves = 4);
  static Step Press(int x, int y);
  static Step Move(int x, int y, DWORD delay = 0);
  static Step Release(int x, int y, DWORD delay = 0);
  // Each character as its key (letters, digits, space, Enter "\r", Back "\b"); others as text input.
  static Step Keys(const std::u16string& text);
  static Step Key(BYTE virtualKey);
  static Step Rotate();
  static Step SetColor(int index, COLORREF color);
  static Step SetDpi(int dpi);
  static Step Advance(DWORD milliseconds);
  static Step Call(std::function<void()> check, const std::string& what = "check");
  // Waits (on the real clock, up to 60 s) until a top-level window of the class exists, then calls then.
  static Step WaitForWindow(const std::u16string& className, std::function<void(HWND)> then = nullptr);
  static Step Quit(int code = 0);

  void Script(std::vector<Step> steps);
  void Add(Step step) { m_steps.push_back(std::move(step)); }
  void Add(const std::vector<Step>& steps) { m_steps.insert(m_steps.end(), steps.begin(), steps.end()); }
  // GetMessage, TranslateMessage, DispatchMessage until WM_QUIT; returns its code.
  int RunMessageLoop();
  bool Done() const { return m_next >= m_steps.size(); }
  size_t StepsRun() const { return m_next; }
  // The step that could not finish (a window that never came), empty when none.
  const std::string& Failure() const { return m_failure; }

  // The screen's pixels (0x00RRGGBB) in a rectangle, row by row.
  static std::vector<uint32_t> Capture(const RECT& area);
  static bool SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
  static bool LoadPng(const std::string& path, int* width, int* height, std::vector<uint32_t>* pixels);
  // Compares the screen with a golden PNG as decoded pixels. On a difference (or a missing golden) the screen and
  // a diff are saved beside the test (NAME-actual.png, NAME-diff.png). TARVEL_UPDATE_GOLDENS=1 writes the golden.
  static bool MatchesGolden(const std::string& goldenPath, std::string* message);
  // Saves the whole screen (for a failing test).
  static bool SaveScreen(const std::string& path);
  // The first column's text of every row of a list view, in order.
  static std::vector<std::u16string> ListViewTexts(HWND list);

private:
  bool OnIdle(ULONGLONG deadline);

  std::vector<Step> m_steps;
  size_t m_next = 0;
  ULONGLONG m_lastDone = 0;
  ULONGLONG m_realStart = 0;  // when the current step first ran without finishing
  std::string m_failure;
};
