// A window class that records what it receives, and helpers to pump and to fix the clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "Clock.h"
#include "Threads.h"
#include "Screen.h"
#include "WinUser.h"
#include "WindowSystem.h"

namespace testwin {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

// Every message of every recording window, in order, and per-message handlers a test sets.
inline std::vector<Received>& Log() {
  // A static inside an inline function is one object for the whole test program, whichever source
  // file calls it.
  static std::vector<Received> log;
  return log;
}
inline std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>>& Handlers() {
  static std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> handlers;
  return handlers;
}
// Guards the log when windows on several threads record. Log() itself takes no lock, so use it
// directly only while no other thread records.
inline std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    // The lock ends with this block. Handlers and DefWindowProc can send messages that re-enter
    // this procedure, which would deadlock on the non-recursive mutex.
    std::lock_guard<std::mutex> guard(LogLock());
    Log().push_back(Received{window, message, wParam, lParam, GetMessageTime()});
  }
  auto it = Handlers().find(message);
  // A handler replaces the default processing entirely. It must not erase its own entry while it
  // runs.
  if (it != Handlers().end()) return it->second(window, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

inline const char16_t* ClassName() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"Recording";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"Recording";
}

// A null window matches every window. The result is a copy, so later messages do not change it.
inline std::vector<Received> Of(HWND window, UINT message) {
  std::lock_guard<std::mutex> guard(LogLock());
  std::vector<Received> out;
  for (const Received& r : Log())
    if ((!window || r.window == window) && r.message == message) out.push_back(r);
  return out;
}

// Dispatches until the queue is empty.
inline void Pump() {
  MSG m;
  // The limit ends the loop even when a window never validates and keeps producing WM_PAINT.
  for (int i = 0; i < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) {
      // Posts the quit again so that the caller's own loop still sees it.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

inline HWND Top(const char16_t* text, RECT r, DWORD style = WS_VISIBLE, HWND owner = nullptr) {
  return CreateWindowEx(0, ClassName(), text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                        nullptr, nullptr, nullptr);
}

inline HWND Child(HWND parent, RECT r, int id = 1, DWORD style = WS_VISIBLE) {
  return CreateWindowEx(0, ClassName(), u"", WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Each test starts with an empty log, no handlers and the clock fixed; its windows go at the end.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    Log().clear();
    Handlers().clear();
    PlatformClock::SetFixed(FILETIME{0, 30000000});
    Screen::Get().Configure(240, 320, 96);
  }
  void TearDown() override {
    // Handlers may refer to locals of the finished test body, so they go before destruction sends
    // more messages.
    Handlers().clear();
    // Destroying an owner takes its owned windows along; for a handle already gone DestroyWindow
    // just returns FALSE.
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    Pump();
    MSG m;
    // Pump stops at WM_QUIT and posts it again, so this removes it before the next test.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PlatformClock::UseReal();
  }
};

}  // namespace testwin
