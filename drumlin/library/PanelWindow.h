// The panel window: covers the panel area and draws nothing; its worker thread starts or finds the target and
// keeps running until the window goes.
#pragma once

#include <atomic>

#include <atlwin.h>

// Host messages: the panel is shown (0x1788, 0x178A) or passes a message on to the target (0x1789, 0x178B).
const UINT kPanelShow = 0x1788;
const UINT kPanelForward = 0x1789;
const UINT kPanelShowAgain = 0x178A;
const UINT kPanelForwardAgain = 0x178B;
const UINT kPanelIgnored = 0x1F5E;

class PanelWindow : public CWindowImpl<PanelWindow> {
public:
  // Throws COrxException when a panel exists already; the new one becomes the current panel.
  PanelWindow();
  ~PanelWindow() override;

  // The handlers, inside a guard: an exception counts the message as handled.
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;
  void OnFinalMessage(HWND window) override;

  HANDLE m_readyEvent = nullptr;  // set by the worker once a target window is known
  HANDLE m_workerThread = nullptr;
  DWORD m_workerThreadId = 0;
  std::atomic<HWND> m_targetWindow{nullptr};

private:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnCreate();
  void OnDestroy();
};

// The worker: starts or activates the target and, with a target, runs a message loop until WM_QUIT.
DWORD WINAPI PanelWorkerThread(LPVOID panel);

// At most one panel at a time.
extern PanelWindow* g_currentPanel;
