// A loopback listener for the fuzz targets: the input plays the peer's side of one connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzLoopback {
public:
  static FuzzLoopback& Get();
  int Port() const { return m_port; }
  // Accepts the next connection (which must already be connecting), or -1.
  int Accept();
  // Writes the bytes and ends the sending side, so that the reader sees the close after them.
  static void Play(int fd, const uint8_t* data, size_t size);
  static void Drain(int fd);
  // A phone path for a scratch file of this process.
  static std::u16string ScratchPath();

private:
  FuzzLoopback();
  int m_listener = -1;
  int m_port = 0;
};
