// The input is a SOCKS proxy's side of the exchange: its first byte picks SOCKS4, SOCKS5 or SOCKS5 with a user
// name and password, the rest are the proxy's replies as they arrive.
#include <unistd.h>

#include <thread>

#include "CHttpConnection.h"
#include "FuzzLoopback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzLoopback& loopback = FuzzLoopback::Get();
  ProxyInfo proxy;
  proxy.type = data[0] % 3 == 0 ? PROXY_SOCKS4 : PROXY_SOCKS5;
  proxy.useCredentials = data[0] % 3 == 2;
  proxy.user = u"user";
  proxy.password = u"password";
  proxy.host = u"127.0.0.1";
  proxy.port = loopback.Port();
  std::thread peer([&] {
    int fd = loopback.Accept();
    if (fd < 0) return;
    FuzzLoopback::Play(fd, data + 1, size - 1);
    char buffer[512];
    while (::recv(fd, static_cast<void*>(buffer), sizeof buffer, 0) > 0) {
    }
    ::close(fd);
  });
  {
    CHttpConnection connection(1000);
    connection.SetProxy(&proxy);
    if (connection.Open(2, u"127.0.0.1", 8080)) connection.Close();
  }
  peer.join();
  return 0;
}
