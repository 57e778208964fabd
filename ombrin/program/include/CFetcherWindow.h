// The fetcher's hidden window on a thread of its own: the connection statuses and the download's progress go to
// it, and WM_URL_DOWNLOAD_END ends the program with -1 once the transfers are stopped.
#pragma once

#include <windows.h>

#include <functional>

#ifndef WM_URL_DOWNLOAD_END
#define WM_URL_DOWNLOAD_END 0x8B2
#endif

// Time the main thread is given after the transfers are stopped.
const DWORD kFetcherEndPauseMs = 250;

class CFetcherWindow {
public:
  typedef std::function<void(DWORD exitCode)> EndFunction;
  // end ends the program (ExitProcess); tests give their own.
  explicit CFetcherWindow(EndFunction end);
  ~CFetcherWindow();
  CFetcherWindow(const CFetcherWindow&) = delete;
  CFetcherWindow& operator=(const CFetcherWindow&) = delete;

  // Starts the thread and waits for its window; false when it cannot be made.
  bool Start();
  HWND Handle() const { return m_window; }

private:
  static DWORD WINAPI Thread(LPVOID parameter);
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  EndFunction m_end;
  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
  HANDLE m_ready = nullptr;
  HWND m_window = nullptr;
};
