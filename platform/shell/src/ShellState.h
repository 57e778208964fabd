// What the shell keeps per process: the task bar, the windows SHInitDialog made full screen, the menu bars.
#pragma once

#include "aygshell.h"

namespace shell {

// The area a full-screen dialog takes now: below the shown task bar to the screen's bottom.
RECT FullScreenArea();
// The menu bar owned by the window (null: none).
HWND MenuBarOf(HWND owner);
// A shown menu bar's top edge for the owner, or the screen's bottom.
int RoomBottom(HWND owner);
// Presses the left (0) or right (1) soft key of the window's bar, or of its nearest ancestor's; false when none.
bool PressSoftKey(HWND window, int which);
// Repaints the task bar (the foreground window changed).
void RefreshTaskBar();
bool HasDoneButton(HWND window);
void SetDoneButton(HWND window, bool on);

}  // namespace shell
