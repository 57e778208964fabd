// The input is everything a server answers: status line, headers and a body (plain, chunked, compressed).
#include <unistd.h>

#include <memory>

#include "CHttpConnection.h"
#include "FuzzLoopback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoopback& loopback = FuzzLoopback::Get();
  CHttpConnection connection(2000);
  if (!connection.Open(2, u"127.0.0.1", loopback.Port())) return 0;
  int peer = loopback.Accept();
  if (peer < 0) return 0;
  FuzzLoopback::Play(peer, data, size);
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/fuzz", HTTP_METHOD_GET));
  connection.SendRequest(request.get());
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  if (response) {
    static const std::u16string path = FuzzLoopback::ScratchPath();
    connection.GetFile(response.get(), path.c_str());
  }
  connection.Close();
  FuzzLoopback::Drain(peer);
  ::close(peer);
  return 0;
}
