// A top-level window of the test's main thread that records what it is sent or posted, and a pump for it.
#pragma once

#include <WinUser.h>

#include <mutex>
#include <vector>

struct RecordedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class RecordingWindow {
public:
  static HWND Get() {
    static HWND window = Create();
    return window;
  }
  // Dispatches what is queued for this thread.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // The messages of that number received so far (after a pump), oldest first; they are taken.
  static std::vector<RecordedMessage> Take(UINT message) {
    Pump();
    std::lock_guard<std::mutex> guard(Lock());
    std::vector<RecordedMessage> taken, kept;
    for (const RecordedMessage& m : Records()) (m.message == message ? taken : kept).push_back(m);
    Records().swap(kept);
    return taken;
  }
  static size_t Count(UINT message) {
    Pump();
    std::lock_guard<std::mutex> guard(Lock());
    size_t count = 0;
    for (const RecordedMessage& m : Records()) count += m.message == message;
    return count;
  }

private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<RecordedMessage>& Records() {
    static std::vector<RecordedMessage> records;
    return records;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) {
      std::lock_guard<std::mutex> guard(Lock());
      Records().push_back({message, wParam, lParam});
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  static HWND Create() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"NetTestRecorder";
    RegisterClass(&wc);
    return CreateWindowEx(0, u"NetTestRecorder", u"recorder", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
};
