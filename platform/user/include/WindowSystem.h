// The window system's own entry points beside the platform names: the modal loop, input injection, rotation,
// the seams through which other programs' windows are reached, and the idle hook of the screen test driver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MessageQueue.h"

namespace user {

// Runs messages until the window dies or ended() says so; nests, and runs on any thread. A WM_QUIT that ends it
// is posted again for the loop outside, and the call returns false.
bool RunModalLoop(HWND window, const std::function<bool()>& ended = nullptr);
// The loop of a box or menu that holds the keys: the same, with every key message sent to the window. A WM_QUIT
// ends it without being posted again: false, with its code in quitCode.
bool RunKeyModalLoop(HWND window, const std::function<bool()>& ended, int& quitCode);
// For a loop that a WM_QUIT ended: posts the quit again for the loop outside, unless it was a quit for one loop.
void PassQuitOn(int exitCode);
// A quit that ends only the loop that takes it (the screen test driver's end of a script).
void PostQuitForOneLoop(int exitCode);

// Pen input in screen coordinates, time-stamped with the platform clock. The press captures the pen for the window
// under it until the release.
enum class Pen { Down, Move, Up };
void InjectPen(Pen action, int x, int y);
// A character as the keyboard's text input gives it (WM_CHAR to the focus window).
void InjectChar(WCHAR character);
// The number of keep-awake keys (VK_F16) injected so far: they reach no window.
int KeepAwakeKeys();

// Swaps the screen's sides, updates the metrics, repaints and sends WM_SETTINGCHANGE to the top-level windows.
void RotateScreen();
// Sets a system colour without notifying (tests).
void SetSysColor(int index, COLORREF color);
// Resets the screen to a size and dpi (tests: the driver's dpi step); every window repaints.
void ConfigureScreen(int width, int height, int dpi);
// The cursor SetCursor last set (null: none).
HCURSOR CurrentCursor();

// What another thread may read of a window without waiting for its thread.
struct WindowDescription {
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD threadId = 0;
  DWORD processId = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
};
bool DescribeWindow(HWND window, WindowDescription* description);
// The own top-level windows, front first.
std::vector<HWND> TopLevelWindows();
// The process id a handle was made by.
DWORD HandleProcess(HWND window);

// Delivery of a message that another program sent or posted to one of our windows: the send runs on the
// window's thread while the calling thread waits (serving sends made to it) and returns the window's answer;
// 0 for a dead window. InSendMessageEx tells such a send by ISMEX_FOREIGN.
LRESULT DeliverForeignSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DeliverForeignPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether the window's thread counts as hung: not waiting for messages, and none taken for 5 s on the clock.
bool IsThreadHung(HWND window);
// A send to an own window that gives up after timeout ms on the caller's clock, or at once when abortIfHung and
// the window's thread is hung (false then). A send given up before it ran never runs.
bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, bool abortIfHung,
                LRESULT* result);

// Other programs' windows. Each call answers whether it handled the handle or the request.
class ForeignWindows {
public:
  virtual ~ForeignWindows() = default;
  virtual bool IsForeign(HWND window) = 0;
  virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // To every other program's top-level windows.
  virtual void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool post) = 0;
  // The other programs' top-level windows, front first.
  virtual std::vector<HWND> TopLevelWindows() = 0;
  virtual bool Describe(HWND window, WindowDescription* description) = 0;
  virtual BOOL SetForeground(HWND window) = 0;
  // 0: not known there; the name is then numbered here.
  virtual UINT RegisterMessage(const std::u16string& name) { return 0; }
  // GWL_STYLE and GWL_EXSTYLE of another program's window; the old value.
  virtual LONG_PTR SetLong(HWND window, int index, LONG_PTR value) { return 0; }
};
void SetForeignWindows(ForeignWindows* windows);

// For a message pump: F1/F2 key-downs for a window (or a parent of it) that owns a shown menu bar press its
// left/right soft key; TRUE then, and the message must not be dispatched. FALSE for anything else.
BOOL TranslateSoftKey(const MSG* message);

// Draws into a window's frame beyond its border (the scroll bars), whenever the frame is drawn: the DC's origin is
// the window's top-left corner, its clip the frame's visible part. RedrawWindow(RDW_FRAME | RDW_UPDATENOW) redraws.
typedef void (*FrameHook)(HWND window, HDC dc);
void SetFrameHook(FrameHook hook);

// Called right after a window's handle exists, before WM_NCCREATE (the class library attaches its objects).
typedef void (*CreateHook)(HWND window, const CREATESTRUCT* create);
void SetCreateHook(CreateHook hook);

// Called after the active (foreground) window changed, on the thread that changed it; null when none is active
// (the shell's task bar shows the active window's caption).
typedef void (*ActivationHook)(HWND active);
void SetActivationHook(ActivationHook hook);

// Called once, on the thread that showed it, after the process's first top-level window showed (the shell
// makes its task bar then).
typedef void (*FirstShownHook)();
void SetFirstShownHook(FirstShownHook hook);
void RunFirstShownHook();

// Called after ConfigureScreen set a new size or dpi, before the windows repaint (the shell re-fits its task bar;
// a rotation tells the windows by WM_SETTINGCHANGE instead).
typedef void (*ScreenConfiguredHook)();
void SetScreenConfiguredHook(ScreenConfiguredHook hook);

// The screen test driver's hook, run on the thread that set it whenever that thread would wait for messages and
// the process is idle: every queue empty, no paint pending, no send in flight, no timer due. deadline is the
// wait's own end in clock ticks (~0 for none). It returns true when it did something (ran a step, moved the
// clock); false lets the wait block.
typedef std::function<bool(ULONGLONG deadline)> IdleHook;
void SetIdleHook(IdleHook hook);
// The earliest due time of any timer, ~0 when none.
ULONGLONG EarliestTimer();
// Whether the process is idle now (as the idle hook sees it).
bool IsIdle();

}  // namespace user
