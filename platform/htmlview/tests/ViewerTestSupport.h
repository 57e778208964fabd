// A host window that records the viewer's notifications, and a fixture with the screen and clock fixed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Screen.h"
#include "WinUser.h"
#include "WindowSystem.h"
#include "htmlctrl.h"

namespace viewertest {

// One WM_NOTIFY as the host received it. The target is copied into a string, so the record stays
// readable after the message has returned; a null target is stored as empty.
struct Notification {
  UINT code;
  std::string target;
  DWORD cookie;
  HWND from;
};

inline std::vector<Notification>& Notifications() {
  static std::vector<Notification> list;
  return list;
}
// Called inside each notification; its result is the notification's.
inline std::function<LRESULT(const NM_HTMLVIEW&)>& OnNotify() {
  static std::function<LRESULT(const NM_HTMLVIEW&)> handler;
  return handler;
}

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<const NM_HTMLVIEW*>(lParam);
    // Recorded before the handler runs, so a handler that looks at the list finds its own
    // notification last.
    Notifications().push_back(Notification{nm->hdr.code, nm->szTarget ? nm->szTarget : "", nm->dwCookie,
                                           nm->hdr.hwndFrom});
    if (OnNotify()) return OnNotify()(*nm);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Handles the messages already waiting and returns once the queue is empty. The limit of 10000
// keeps a window that goes on posting to itself from hanging the test.
inline void Pump() {
  MSG m;
  for (int i = 0; i < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

class ViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Notifications().clear();
    OnNotify() = nullptr;
    // The high word alone puts the clock in April 2009; it then stands still until a test advances
    // it.
    PlatformClock::SetFixed(FILETIME{0, 30000000});
    Screen::Get().Configure(240, 320, 96);
    ASSERT_TRUE(InitHTMLControl(nullptr));
    // A class name can be registered only once in a process, so the first test does it and the
    // later ones check the remembered result.
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = HostProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = u"ViewerHost";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    // The handler usually captures locals of the test body, which has ended by now, so it must be
    // gone before destroying windows can send notifications.
    OnNotify() = nullptr;
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    Pump();
    PlatformClock::UseReal();
  }
  // Screen size and dpi; the host fills the screen.
  void UseScreen(int width, int height, int dpi) { Screen::Get().Configure(width, height, dpi); }
  // Made on first use at the screen's size of that moment; a later UseScreen does not resize it.
  HWND Host() {
    if (!m_host)
      m_host = CreateWindowEx(0, u"ViewerHost", u"host", WS_VISIBLE, 0, 0, Screen::Get().Width(),
                              Screen::Get().Height(), nullptr, nullptr, nullptr, nullptr);
    return m_host;
  }
  // The rectangle is in host coordinates, which match the screen's because the host sits at 0, 0.
  // WS_CLIPSIBLINGS keeps overlapping viewers from painting over one another.
  HWND Viewer(RECT r) {
    return CreateWindowEx(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, Host(), reinterpret_cast<HMENU>(12321), nullptr,
                          nullptr);
  }
  static void SetPage(HWND viewer, const std::u16string& html) {
    SendMessage(viewer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    SendMessage(viewer, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(html.c_str()));
    SendMessage(viewer, DTM_ENDOFSOURCE, 0, 0);
  }
  HWND m_host = nullptr;
};

}  // namespace viewertest

namespace viewertest {

// A bitmap of one colour.
inline HBITMAP SolidBitmap(int width, int height, COLORREF color) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC: a fresh memory DC holds a monochrome bitmap, and one compatible
  // with it would lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  // The bitmap is deselected before it is returned, so that the caller, who must delete it, can
  // select it elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Paints every window and returns the screen pixel (0x00RRGGBB).
inline uint32_t ScreenPixel(int x, int y) {
  UpdateWindow(nullptr);
  Pump();
  Surface s = Screen::Get().Pixels();
  return s.Row(y)[x] & 0xFFFFFFu;
}

}  // namespace viewertest
