// The one thread of the process that fetches remote pictures for the viewers, over libcurl.
//
// A fetch follows at most 10 redirects between http and https (never from https to http), takes at most 8 MB and
// 30 s on the platform clock, and the picture is decoded here (16 M pixels at most). Whatever its end, the loader
// keeps the result for its viewer and posts the viewer's page window kRemotePictureMessage; the viewer takes the
// results with Take. Cancel drops a viewer's fetches and results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WinUser.h"

namespace htmlview {

// Posted to a viewer's page window when a result of its is waiting.
constexpr UINT kRemotePictureMessage = WM_USER + 191;

struct RemoteResult {
  unsigned generation;
  std::string src;
  HBITMAP bitmap;  // null when the picture could not be had; the taker owns it
};

class RemoteLoader {
public:
  static constexpr int kMaxRedirects = 10;
  static constexpr size_t kMaxBytes = 8 * 1024 * 1024;
  static constexpr unsigned kTimeoutMs = 30000;
  static constexpr size_t kParallel = 4;

  static RemoteLoader& Get();
  // True for the src values the loader fetches: absolute http and https addresses.
  static bool IsRemote(const std::string& src);

  void Fetch(uint64_t viewer, unsigned generation, HWND window, const std::string& src);
  void Cancel(uint64_t viewer);
  std::vector<RemoteResult> Take(uint64_t viewer);

  // For tests: waits (at most that long on the real clock) until nothing is queued or running, every result posted.
  bool WaitIdle(int milliseconds);
  // For tests: waits until that many fetches have begun since the process started (their time-outs counted).
  bool WaitBegun(unsigned long count, int milliseconds);
  unsigned long Begun();
  // For tests: waits until the loader has looked at the time-outs twice more (while something runs).
  bool WaitRounds(int milliseconds);

private:
  RemoteLoader();
  struct State;
  State* m_state;
};

}  // namespace htmlview
