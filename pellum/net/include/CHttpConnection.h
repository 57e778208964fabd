// The library's HTTP/1.1 client: one request per connection ("Connection: close"), directly, through a SOCKS
// proxy or through an HTTP proxy (HTTPS in its CONNECT tunnel, plain HTTP as a request in absolute form), over TCP
// or TLS.
//
// Per request: Open -> CreateRequest -> the caller's headers -> SendRequest -> ReceiveResponse -> GetFile -> Close.
// Terminate is the one call meant for another thread: it ends a blocked read at once and marks the connection.
#pragma once

#include <afx.h>

#include <atomic>

#include "CHttpRequest.h"
#include "CHttpResponse.h"
#include "CHttpSocket.h"
#include "ProxyInfo.h"

class CBufferedFile;
class CContentDecoder;

class CHttpConnection {
public:
  explicit CHttpConnection(unsigned int timeoutMilliseconds);
  virtual ~CHttpConnection();
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  virtual void Terminate();
  virtual BOOL IsTerminated() { return m_terminated.load(); }

  void SetProxy(const ProxyInfo* proxy);
  BOOL Open(int service, const CString& host, int port);
  // Request line and the fixed headers: Host (with the port when it is not the scheme's default), Connection,
  // User-Agent (when set), Accept-Encoding.
  CHttpRequest* CreateRequest(const CString& target, int method);
  void SendRequest(CHttpRequest* request, const CString* extraLines = nullptr, int extraCount = 0);
  // The status line and headers, or none when the peer closed, timed out or sent more than the limits.
  CHttpResponse* ReceiveResponse();
  // Stores the body, with every content and transfer coding decoded. A 206 body is appended to the existing file;
  // any other goes to a new file beside the target (0600) that replaces it once the body is whole. A body cut
  // short, conflicting lengths, an unknown coding, a malformed chunk, a decoded body beyond the limit or an abort
  // fails: the target stays as it was, or a 206's file is cut back to its earlier size.
  BOOL GetFile(CHttpResponse* response, LPCWSTR path);
  BOOL Close();

  BOOL ReceiveLine(CString& line);
  // Up to size body bytes into block; count 0 with TRUE is the end of the body.
  BOOL ReceiveBlock(BYTE* block, int size, int& count);
  BOOL ReceiveResponseBodyPlain(CBufferedFile& file, CContentDecoder* decoder);

  // Most bytes a coded body may have on the wire and once decoded; negative for no limit.
  void SetDecodedBodyLimit(long long bytes) { m_decodedLimit = bytes; }
  long long GetDecodedBodyLimit() const { return m_decodedLimit; }
  static const long long kDefaultDecodedBodyLimit = 64LL * 1024 * 1024;

  void SetUserAgent(const CString& agent) { m_userAgent = agent; }
  const CString& GetUserAgent() const { return m_userAgent; }
  // The "Proxy-agent" text of the last CONNECT reply; it is kept apart and never sent.
  const CString& GetProxyAgent() const { return m_proxyAgent; }
  const CString& GetHost() const { return m_host; }
  int GetContentLength() const { return m_contentLength; }
  int GetPosition() const { return m_position; }
  DWORD GetLastError() const { return m_lastError; }
  CHttpSocket& GetSocket() { return m_socket; }

  // Longest status or header line, and most header lines, of a response.
  static const int kMaxLineLength = 16384;
  static const int kMaxHeaderLines = 256;

private:
  void ShutdownConnection();
  // Fills the read-ahead buffer when it is empty: the receive's result.
  int FillBuffer();
  BOOL ReadChunkSize();
  BOOL ReadTrailer();
  BOOL ReadChunkEnd();

  CString m_userAgent;
  CHttpSocket m_socket;
  CString m_host;  // of the last successful Open
  std::atomic<BOOL> m_terminated{FALSE};
  std::atomic<BOOL> m_aborted{FALSE};  // Terminate ran during the current connection
  int m_contentLength = 0;  // full length from Content-Length or Content-Range
  int m_position = 0;
  ProxyInfo* m_proxy = nullptr;  // own copy
  BOOL m_chunked = FALSE;
  int m_chunkLeft = 0;
  DWORD m_lastError = 0;

  CString m_proxyAgent;
  int m_service = 0;
  int m_port = 0;
  BOOL m_absoluteForm = FALSE;  // plain HTTP through an HTTP proxy: requests name the whole address
  long long m_decodedLimit = kDefaultDecodedBodyLimit;
  long long m_bodyLeft = -1;  // bytes the current plain body still has by its Content-Length; -1 unknown
  BOOL m_bodyDone = FALSE;  // the current body has reached its end
  BYTE* m_readBuffer = nullptr;  // read-ahead of the connection
  int m_readStart = 0;
  int m_readEnd = 0;
};
