/*
 * Drives the WinINet calls against a local server whose replies each test scripts, covering
 * asynchronous and synchronous roots, closing handles and refused addresses. Status callbacks land
 * in one global list guarded by a mutex; the asynchronous transfer tests wait until the list
 * reaches a given length and then read entries by position. Because the list is shared, the
 * fixture empties it before each test. Atomic flags hold the server's body back, so that a read is
 * certain to be pending when a test needs it to be.
 */
#include <gtest/gtest.h>
#include <wininet.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedServer.h"

namespace {

struct Call {
  HINTERNET handle;
  DWORD status;
  DWORD_PTR result;
  DWORD error;
};

std::mutex g_lock;
std::vector<Call> g_calls;

// The information is read as an async result only when the status is not handle closing. Its
// values are copied into the entry, so tests don't depend on the pointer after the callback
// returns.
void CALLBACK Record(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  Call call{handle, status, 0, 0};
  if (status != INTERNET_STATUS_HANDLE_CLOSING && information) {
    auto* result = static_cast<INTERNET_ASYNC_RESULT*>(information);
    call.result = result->dwResult;
    call.error = result->dwError;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.push_back(call);
}

// Returns a copy, so a test can index the entries without the lock while further callbacks are
// added.
std::vector<Call> Calls() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_calls;
}

// The count is the total since the test began, not the number of new calls: 2 after an open, 3
// after the first pending read. The lock is free between polls, so callbacks can get in, and ten
// seconds without enough of them gives false.
bool WaitForCalls(size_t count) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Calls().size() < count)
    if (std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return true;
}

// Widens byte by byte, which is right only for ASCII paths.
std::u16string Url(int port, const std::string& path = "/") {
  std::string text = "http://127.0.0.1:" + std::to_string(port) + path;
  return std::u16string(text.begin(), text.end());
}

class InternetSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
  }
};

}  // namespace

TEST_F(InternetSessionTest, AsyncOpenAndPendingReads) {
  // Keeps the body back until the first read has been seen to return ERROR_IO_PENDING; sent
  // earlier, the bytes could let that read finish at once.
  std::atomic<bool> more{false};
  ScriptedServer server([&](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
    while (!more) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ScriptedServer::SendText(fd, "abcdefgh");
  });
  HINTERNET root = InternetOpen(u"Test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  ASSERT_NE(nullptr, root);
  InternetSetStatusCallback(root, Record);
  // On an asynchronous root the open returns null even when it goes well. The request handle comes
  // through the callbacks, as the result of the handle-created entry.
  EXPECT_EQ(nullptr, InternetOpenUrl(root, Url(server.Port()).c_str(), nullptr, 0, 0, 7));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  ASSERT_TRUE(WaitForCalls(2));
  std::vector<Call> calls = Calls();
  EXPECT_EQ(INTERNET_STATUS_HANDLE_CREATED, calls[0].status);
  EXPECT_EQ(INTERNET_STATUS_REQUEST_COMPLETE, calls[1].status);
  auto request = reinterpret_cast<HINTERNET>(calls[0].result);
  EXPECT_EQ(calls[0].result, calls[1].result);
  EXPECT_EQ(0u, calls[1].error);

  char buffer[16] = {};
  INTERNET_BUFFERSA read{};
  read.dwStructSize = sizeof read;
  // The structure and the buffer belong to the pending read and must stay alive until its
  // completion is recorded.
  read.lpvBuffer = buffer;
  read.dwBufferLength = sizeof buffer;
  EXPECT_FALSE(InternetReadFileEx(request, &read, IRF_SYNC, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
  more = true;
  ASSERT_TRUE(WaitForCalls(3));
  EXPECT_EQ(INTERNET_STATUS_REQUEST_COMPLETE, Calls()[2].status);
  // The length went in as the capacity, 16, and comes back as the bytes delivered, 8. That is why
  // it is set again before the next read.
  EXPECT_EQ("abcdefgh", std::string(buffer, read.dwBufferLength));
  // The end: at once or after one more completion.
  read.dwBufferLength = sizeof buffer;
  if (!InternetReadFileEx(request, &read, IRF_SYNC, 0)) {
    ASSERT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
    ASSERT_TRUE(WaitForCalls(4));
  }
  // A finished read of length 0 marks the end of the body.
  EXPECT_EQ(0u, read.dwBufferLength);

  DWORD status = 0, size = sizeof status;
  EXPECT_TRUE(HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
  EXPECT_EQ(200u, status);
  WCHAR line[64];
  DWORD length = 64, error = 0;
  EXPECT_TRUE(InternetGetLastResponseInfo(&error, line, &length));
  EXPECT_EQ(std::u16string(u"HTTP/1.1 200 OK"), line);
  size_t before = Calls().size();
  EXPECT_TRUE(InternetCloseHandle(root));  // closes the request too
  calls = Calls();
  // Closing the root records two closings, the request's first and then the root's, both before
  // InternetCloseHandle returns.
  ASSERT_EQ(before + 2, calls.size());
  EXPECT_EQ(INTERNET_STATUS_HANDLE_CLOSING, calls[before].status);
  EXPECT_EQ(request, calls[before].handle);
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// Run under AddressSanitizer: the engine must not write into a pending read's buffer once the handle is closed.
TEST_F(InternetSessionTest, NothingReachesAClosedPendingRead) {
  std::atomic<bool> closed{false};
  ScriptedServer server([&](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ScriptedServer::SendText(fd, std::string(100000, 'z'));
    ScriptedServer::WaitForClose(fd, 2000);
  });
  HINTERNET root = InternetOpen(u"Test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  InternetSetStatusCallback(root, Record);
  InternetOpenUrl(root, Url(server.Port()).c_str(), nullptr, 0, 0, 1);
  ASSERT_TRUE(WaitForCalls(2));
  auto request = reinterpret_cast<HINTERNET>(Calls()[0].result);
  // On the heap so that they can be freed while the server still holds the body; AddressSanitizer
  // then reports a late write to either.
  auto* buffer = new char[65536];
  auto* read = new INTERNET_BUFFERSA{};
  read->dwStructSize = sizeof *read;
  read->lpvBuffer = buffer;
  read->dwBufferLength = 65536;
  EXPECT_FALSE(InternetReadFileEx(request, read, IRF_SYNC, 0));
  EXPECT_TRUE(InternetCloseHandle(request));
  // Counted after the close has returned, so whatever the close itself recorded is included and
  // only later callbacks would change the number.
  size_t after = Calls().size();
  delete[] buffer;
  delete read;
  // The body is released only after the memory is freed, and the pause gives a stray write or
  // callback time to show itself.
  closed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(after, Calls().size());
  InternetCloseHandle(root);
}

TEST_F(InternetSessionTest, SynchronousRootWaitsAndLargeBodiesArriveWhole) {
  // 12 MiB is exactly 192 chunks of 65536 bytes, so the sending loop matches the announced
  // Content-Length.
  const size_t size = 12 * 1024 * 1024;  // more than the engine buffers before it pauses the transfer
  ScriptedServer server([&](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
    std::string chunk(65536, '\0');
    for (size_t sent = 0; sent < size; sent += chunk.size()) {
      // Each byte depends on its offset in the whole body and the pattern repeats every 251 bytes.
      // A lost chunk shifts it by 65536 % 251 = 25 places, so missing or reordered data shows up
      // as a mismatch.
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((sent + i) * 7 % 251);
      ScriptedServer::SendText(fd, chunk);
    }
  });
  HINTERNET root = InternetOpen(u"Test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  // Without the async flag the open waits and returns the request handle itself.
  HINTERNET request = InternetOpenUrl(root, Url(server.Port()).c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(nullptr, request);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the engine fill and pause
  // The read size differs from the chunk size, so reads cross the borders between chunks.
  std::vector<char> block(100000);
  size_t total = 0;
  bool same = true;
  for (;;) {
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(request, block.data(), static_cast<DWORD>(block.size()), &got));
    // Success with no bytes is the end of the body; a failed read stops the test at the assertion
    // above.
    if (!got) break;
    for (DWORD i = 0; i < got && same; ++i) same = block[i] == static_cast<char>((total + i) * 7 % 251);
    total += got;
  }
  EXPECT_EQ(size, total);
  EXPECT_TRUE(same);
  InternetCloseHandle(root);
}

TEST_F(InternetSessionTest, BadAddressesAndHandles) {
  HINTERNET root = InternetOpen(u"Test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  const std::pair<const char16_t*, DWORD> cases[] = {
      {u"ftp://127.0.0.1/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {u"file:///etc/hostname", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {u"no address at all", ERROR_INTERNET_INVALID_URL},
      {u"http://127.0.0.1/a\r\nHost: elsewhere", ERROR_INTERNET_INVALID_URL},
  };
  // Even on an asynchronous root these fail at once with their own error, not with
  // ERROR_IO_PENDING.
  for (const auto& [url, error] : cases) {
    EXPECT_EQ(nullptr, InternetOpenUrl(root, url, nullptr, 0, 0, 0));
    EXPECT_EQ(error, GetLastError());
  }
  DWORD timeout = 1000;
  // A handle value that no open call returned must be refused as invalid.
  EXPECT_FALSE(InternetSetOption(reinterpret_cast<HINTERNET>(0x4242), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout,
                                 sizeof timeout));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, InternetOpen(u"Test", INTERNET_OPEN_TYPE_PROXY, u"", nullptr, 0));
  EXPECT_TRUE(InternetCloseHandle(root));
}
