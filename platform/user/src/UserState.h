// The window system's state: windows, classes, thread queues and timers, all under the one wait lock
// (KernelObject::WaitLock()), so that message waits and object waits are one wait. Nothing here runs a window
// procedure or draws while holding the lock.
#pragma once

#include <time.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "KernelObject.h"
#include "Region.h"
#include "WindowSystem.h"
#include "WinUser.h"

namespace user {

struct ThreadQueue;

struct WindowClass {
  std::u16string name;
  WNDCLASS info{};
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  std::u16string className;
  WNDCLASS cls{};
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;
  Window* owner = nullptr;
  HWND foreignOwner = nullptr;  // another program's top-level window that owns this one
  std::vector<Window*> children;  // front first
  RECT rect{};                    // in the parent's client coordinates (screen for a top-level window)
  std::u16string text;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  Region update;  // client coordinates
  bool erase = false;
  bool frame = false;  // the border and scroll-bar room need drawing
  bool destroying = false;
  bool alive = true;
};

struct SendRecord {
  std::function<LRESULT()> call;
  LRESULT result = 0;
  bool done = false;
  bool foreign = false;
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  ULONGLONG due = 0;
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SendRecord>> sends;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool quitForOneLoop = false;    // the pending quit ends only the loop that takes it
  bool tookOneLoopQuit = false;   // the message last taken was such a quit
  MSG current{};  // the message last retrieved
  IdleHook idle;
  // For hang detection: message waits under way, and when the thread last took or waited for messages (ticks).
  int waiting = 0;
  ULONGLONG lastTaken = 0;
};

// A window number to start from: the start time in 2 microsecond steps, below 2^30.
inline uintptr_t FirstWindowNumber() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t steps = static_cast<uint64_t>(now.tv_sec) * 500000u + static_cast<uint64_t>(now.tv_nsec) / 2000u;
  return static_cast<uintptr_t>(steps % (1u << 30)) + 1;
}

struct State {
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<Window*> topLevel;  // front first
  std::vector<WindowClass> classes;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  // Numbers start from the start time, so that a later program with a reused process id never hands out the
  // handle of an earlier one's window.
  uintptr_t nextWindow = FirstWindowNumber();
  int sendsInFlight = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool captureImplicit = false;
  bool penDown = false;
  POINT cursor{0, 0};
  ForeignWindows* foreign = nullptr;
  CreateHook createHook = nullptr;
  bool screenShown = false;
};

std::mutex& Lock();
// After a change under the lock, wakes every wait to look again.
void Changed();
State& S();

// With the lock held.
Window* FindLocked(HWND handle);
ThreadQueue& QueueFor(DWORD threadId);
std::shared_ptr<ThreadQueue> CurrentQueue();

// Geometry, with the lock held (screen coordinates).
RECT ScreenRect(const Window* w);
RECT ClientScreenRect(const Window* w);
RECT ClientRectOf(const Window* w);  // client coordinates: 0, 0, width, height
int BorderWidth(const Window* w);
bool IsShown(const Window* w);  // visible, not minimised, and so are its ancestors
// The part of the window (or its client area) that shows on the screen.
Region VisibleRegion(const Window* w, bool clientOnly, bool excludeChildren);
// Marks everything that shows inside the screen area for repainting, and paints the uncovered desktop.
void ExposeLocked(const Region& area, std::vector<RECT>* desktop);
void PaintDesktop(const std::vector<RECT>& desktop);
bool NeedsPaint(const Window* w);

// Runs fn on the window's thread (directly when that is the calling thread), waiting and serving sends meanwhile.
LRESULT RunOnOwner(HWND window, std::function<LRESULT()> fn, bool foreign = false);
// Calls the window procedure on the calling thread (nothing for a dead window).
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Serves the sends queued for the calling thread.
void ServeSends();
// Puts a message into the window's queue (with the lock held); false for a dead window.
bool PostLocked(Window* w, UINT message, WPARAM wParam, LPARAM lParam);

// Focus and activation after a window hides or dies.
void WindowLeaving(HWND window, bool destroyed);
void ActivateWindow(HWND window, int how);

// Message retrieval and the message wait (WAIT_OBJECT_0 + count for input of the mask).
bool RetrieveMessage(MSG* message, HWND filter, UINT first, UINT last, bool remove);
// The message the calling thread last retrieved (0 when none).
UINT CurrentMessage();
// The screen less the shell's menu bar while one shows.
RECT WorkArea();
DWORD WaitForQueue(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD mask);
SendRecord* CurrentSend();
void UnlinkWindow(Window* w);

void DrawFrame(HWND window);
void NoteTopLevelShown();

}  // namespace user
