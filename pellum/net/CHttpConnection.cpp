#include "CHttpConnection.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CBufferedFile.h"
#include "CConnectionProvider.h"
#include "CContentDecoder.h"
#include "CHttpProxyConnectionProvider.h"
#include "CSocks4ConnectionProvider.h"
#include "CSocks5ConnectionProvider.h"
#include "NetText.h"
#include "RunLog.h"

namespace {

const int kReadBufferSize = 65536;
const int kBodyBlockSize = 0x20000;
const int kFileBufferSize = 8192;
// Interim answers (100 Continue and the like) taken before the final one.
const int kMaxInterimAnswers = 16;

// Header names and values, and extra lines, lose every control character but the tab: nothing outside can add a
// line to the request.
CString WithoutControls(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
    out += c;
  }
  return out;
}

bool IsSecretHeader(const CString& name) {
  return name.CompareNoCase(u"Authorization") == 0 || name.CompareNoCase(u"Proxy-Authorization") == 0 ||
         name.CompareNoCase(u"Cookie") == 0 || name.CompareNoCase(u"Set-Cookie") == 0;
}

// A decimal number of the whole text (white space around it allowed); false for anything else.
bool ReadDecimal(const CString& text, long long& value) {
  int i = 0, n = text.GetLength();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= n || text[i] < '0' || text[i] > '9') return false;
  value = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > 0x7FFFFFFFFFFFLL) return false;
  }
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i == n;
}

// The last coding of a Transfer-Encoding list is "chunked", in any case.
bool IsChunked(const CString& codings) {
  CString value = codings;
  int comma = value.ReverseFind(',');
  CString last = comma >= 0 ? value.Mid(comma + 1) : value;
  last.Trim();
  return last.CompareNoCase(u"chunked") == 0;
}

// The Host header's value: the host, with the port when it is not the scheme's default.
CString HostHeader(const CString& host, int service, int port) {
  if (port <= 0 || port == (service == 3 ? 443 : 80)) return host;
  CString value;
  value.Format(u"%s:%d", host.GetString(), port);
  return value;
}

void SetFailure(DWORD error) {
  if (error) SetLastError(error);
}

// Gives a failed body's file back: removed, or cut to its size before the transfer.
void UndoFile(LPCWSTR path, bool appended, DWORD originalSize) {
  DWORD saved = GetLastError();
  if (!appended) {
    DeleteFileW(path);
  } else {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFilePointer(file, static_cast<LONG>(originalSize), nullptr, FILE_BEGIN);
      SetEndOfFile(file);
      CloseHandle(file);
    }
  }
  SetLastError(saved);
}

}  // namespace

CHttpConnection::CHttpConnection(unsigned int timeoutMilliseconds) {
  WriteRunLog(u"CHttpConnection::CHttpConnection()");
  m_socket.SetTimeout(timeoutMilliseconds);
  m_readBuffer = new BYTE[kReadBufferSize];
}

CHttpConnection::~CHttpConnection() {
  WriteRunLog(u"CHttpConnection::~CHttpConnection()");
  Close();
  delete m_proxy;
  delete[] m_readBuffer;
}

void CHttpConnection::SetProxy(const ProxyInfo* proxy) {
  WriteRunLog(u"CHttpConnection::SetProxy()");
  delete m_proxy;
  m_proxy = proxy ? new ProxyInfo(*proxy) : nullptr;
}

BOOL CHttpConnection::Open(int service, const CString& host, int port) {
  WriteRunLogF(u"CHttpConnection::Open(%d, '%s', %d)", service, host.GetString(), port);
  m_readStart = m_readEnd = 0;
  m_aborted = FALSE;
  if (!m_socket.Create()) return FALSE;
  std::unique_ptr<CConnectionProvider> provider;
  int proxyType = m_proxy ? m_proxy->type : -1;
  switch (proxyType) {
    case PROXY_SOCKS4:
      provider = std::make_unique<CSocks4ConnectionProvider>(m_proxy);
      break;
    case PROXY_SOCKS5:
      provider = std::make_unique<CSocks5ConnectionProvider>(m_proxy);
      break;
    case PROXY_HTTP:
      provider = std::make_unique<CHttpProxyConnectionProvider>(m_proxy);
      break;
    default:
      provider = std::make_unique<CConnectionProvider>();
      break;
  }
  if (!provider->Connect(&m_socket, service, host, port)) {
    m_socket.Close();
    return FALSE;
  }
  if (proxyType == PROXY_HTTP) {
    // The tunnel: only a 2xx answer opens it. The proxy's texts are kept apart from the request's own headers.
    CHttpRequest connectRequest(HTTP_METHOD_CONNECT, host, port);
    connectRequest.SetHeader(u"Host", HostHeader(host, service, port));
    SendRequest(&connectRequest);
    std::unique_ptr<CHttpResponse> reply(ReceiveResponse());
    bool opened = reply && reply->statusCode >= 200 && reply->statusCode < 300;
    if (reply) reply->GetHeader(u"Proxy-agent", m_proxyAgent);
    if (!opened) {
      WriteRunLogF(u"CONNECT refused: %d", reply ? reply->statusCode : 0);
      m_socket.Close();
      return FALSE;
    }
    // Nothing may follow the proxy's answer before the server is spoken to.
    if (m_readStart != m_readEnd) {
      WriteRunLog(u"CONNECT answer followed by unexpected bytes");
      m_socket.Close();
      return FALSE;
    }
    if (service == 3 && !m_socket.PerformHandshake()) {
      m_socket.Close();
      return FALSE;
    }
  }
  m_host = host;
  m_service = service;
  m_port = port;
  return TRUE;
}

CHttpRequest* CHttpConnection::CreateRequest(const CString& target, int method) {
  WriteRunLog(u"CHttpConnection::CreateRequest()");
  CHttpRequest* request = new (std::nothrow) CHttpRequest(method, target, -1);
  if (!request) return nullptr;
  request->SetHeader(u"Host", HostHeader(m_host, m_service, m_port));
  request->SetHeader(u"Connection", u"close");
  if (!m_userAgent.IsEmpty()) request->SetHeader(u"User-Agent", m_userAgent);
  request->SetHeader(u"Accept-Encoding", u"gzip,deflate");
  return request;
}

void CHttpConnection::SendRequest(CHttpRequest* request, const CString* extraLines, int extraCount) {
  WriteRunLog(u"CHttpConnection::SendRequest()");
  if (!request) return;
  // One send for the whole request: small sends one after another would wait for acknowledgements.
  CString text = request->requestLine;
  for (const CHttpHeader* header : request->headers) {
    CString line;
    line.Format(u"%s: %s\r\n", WithoutControls(header->name).GetString(), WithoutControls(header->value).GetString());
    text += line;
  }
  for (int i = 0; extraLines && i < extraCount; ++i) {
    text += WithoutControls(extraLines[i]);
    text += u"\r\n";
  }
  text += u"\r\n";
  std::unique_ptr<char[]> head(ToNarrowString(text, CP_ACP));
  std::string bytes = head.get();
  if (request->method == HTTP_METHOD_POST && !request->body.IsEmpty()) {
    std::unique_ptr<char[]> body(ToNarrowString(request->body, CP_ACP));
    bytes += body.get();
  }
  m_socket.Send(bytes.data(), static_cast<int>(bytes.size()));
}

int CHttpConnection::FillBuffer() {
  if (m_readStart < m_readEnd) return m_readEnd - m_readStart;
  m_readStart = m_readEnd = 0;
  int count = m_socket.Receive(m_readBuffer, kReadBufferSize);
  if (count > 0) m_readEnd = count;
  return count;
}

void CHttpConnection::ShutdownConnection() {
  WriteRunLog(u"CHttpConnection::ShutdownConnection()");
  m_socket.Shutdown(SD_RECEIVE);
  m_socket.Close();
  m_readStart = m_readEnd = 0;
}

BOOL CHttpConnection::ReceiveLine(CString& line) {
  WriteRunLog(u"CHttpConnection::ReceiveLine()");
  line.Empty();
  std::string bytes;
  for (;;) {
    if (FillBuffer() < 1) {
      ShutdownConnection();
      return FALSE;
    }
    BYTE* start = m_readBuffer + m_readStart;
    int available = m_readEnd - m_readStart;
    BYTE* feed = static_cast<BYTE*>(std::memchr(start, '\n', static_cast<size_t>(available)));
    int take = feed ? static_cast<int>(feed - start) + 1 : available;
    bytes.append(reinterpret_cast<const char*>(start), static_cast<size_t>(take));
    m_readStart += take;
    if (static_cast<int>(bytes.size()) > kMaxLineLength) {
      WriteRunLog(u"Line too long");
      ShutdownConnection();
      return FALSE;
    }
    if (feed) break;
  }
  // One character per byte.
  WCHAR* out = line.GetBufferSetLength(static_cast<int>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  line.ReleaseBufferSetLength(static_cast<int>(bytes.size()));
  return TRUE;
}

CHttpResponse* CHttpConnection::ReceiveResponse() {
  WriteRunLog(u"CHttpConnection::ReceiveResponse()");
  for (int interim = 0;; ++interim) {
    CString line;
    if (!ReceiveLine(line)) return nullptr;
    std::unique_ptr<CHttpResponse> response(new CHttpResponse);
    response->ParseStatusLine(line);
    int lines = 0;
    for (;;) {
      if (!ReceiveLine(line)) return nullptr;
      line.Trim();
      if (line.IsEmpty()) break;
      int colon = line.Find(':');
      if (colon < 0) {
        WriteRunLogF(u"\t\t%s", WithoutUrlCredentials(line).GetString());
        break;
      }
      CString name = line.Left(colon);
      CString value = line.Mid(colon + 1);
      value.Trim();
      WriteRunLogF(u"\t\t%s", IsSecretHeader(name) ? name.GetString() : WithoutUrlCredentials(line).GetString());
      if (++lines > kMaxHeaderLines) {
        WriteRunLog(u"Too many header lines");
        ShutdownConnection();
        return nullptr;
      }
      response->AddHeader(name, value);
    }
    // An interim answer (100 Continue and the like) is followed by the real one.
    if (response->statusCode < 100 || response->statusCode >= 200 || response->statusCode == 101)
      return response.release();
    if (interim >= kMaxInterimAnswers) {
      WriteRunLog(u"Too many interim answers");
      ShutdownConnection();
      return nullptr;
    }
  }
}

BOOL CHttpConnection::ReadChunkSize() {
  CString line;
  if (!ReceiveLine(line)) return FALSE;
  int i = 0, n = line.GetLength();
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  long long size = 0;
  int digits = 0;
  for (; i < n; ++i, ++digits) {
    WCHAR c = line[i];
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else break;
    size = size * 16 + value;
    if (size > 0x7FFFFFFF) {
      WriteRunLog(u"Chunk size too large");
      return FALSE;
    }
  }
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  // After the digits only an extension (";...") or the line end may follow.
  bool endOk = i == n || line[i] == ';' || line[i] == '\r' || line[i] == '\n';
  if (!digits || !endOk) {
    WriteRunLog(u"Malformed chunk size");
    SetFailure(ERROR_INVALID_DATA);
    return FALSE;
  }
  m_chunkLeft = static_cast<int>(size);
  return TRUE;
}

BOOL CHttpConnection::ReadTrailer() {
  // Trailer lines after the last chunk are read and dropped, up to the empty line.
  for (int lines = 0;; ++lines) {
    CString line;
    if (!ReceiveLine(line)) return FALSE;
    if (line == u"\r\n" || line == u"\n") return TRUE;
    if (lines >= kMaxHeaderLines) {
      SetFailure(ERROR_INVALID_DATA);
      return FALSE;
    }
  }
}

BOOL CHttpConnection::ReadChunkEnd() {
  CString line;
  if (!ReceiveLine(line)) return FALSE;
  if (line == u"\r\n" || line == u"\n") return TRUE;
  WriteRunLog(u"Chunk data not followed by its line end");
  SetFailure(ERROR_INVALID_DATA);
  return FALSE;
}

BOOL CHttpConnection::ReceiveBlock(BYTE* block, int size, int& count) {
  WriteRunLog(u"CHttpConnection::ReceiveBlock()");
  count = 0;
  while (count < size && !m_bodyDone) {
    int want = size - count;
    if (m_chunked) {
      if (m_chunkLeft == 0) {
        if (!ReadChunkSize()) return FALSE;
        if (m_chunkLeft == 0) {
          if (!ReadTrailer()) return FALSE;
          m_bodyDone = TRUE;
          break;
        }
      }
      if (want > m_chunkLeft) want = m_chunkLeft;
    } else if (m_bodyLeft >= 0) {
      if (m_bodyLeft == 0) {
        m_bodyDone = TRUE;
        break;
      }
      if (want > m_bodyLeft) want = static_cast<int>(m_bodyLeft);
    }
    int got;
    if (m_readStart < m_readEnd) {
      got = m_readEnd - m_readStart;
      if (got > want) got = want;
      std::memcpy(block + count, m_readBuffer + m_readStart, static_cast<size_t>(got));
      m_readStart += got;
    } else {
      got = m_socket.Receive(block + count, want);
    }
    if (got < 0) return FALSE;
    if (got == 0) {
      // The peer closed: the end of a body that runs to the close, anywhere else a body cut short.
      if (m_aborted) {
        SetFailure(ERROR_CANCELLED);
        return FALSE;
      }
      if (m_chunked || m_bodyLeft > 0) {
        WriteRunLog(u"Body cut short");
        SetFailure(ERROR_HANDLE_EOF);
        return FALSE;
      }
      m_bodyDone = TRUE;
      break;
    }
    count += got;
    m_position = m_position > 0x7FFFFFFF - got ? 0x7FFFFFFF : m_position + got;
    if (m_chunked) {
      m_chunkLeft -= got;
      if (m_chunkLeft == 0 && !ReadChunkEnd()) return FALSE;
    } else if (m_bodyLeft > 0) {
      m_bodyLeft -= got;
    }
  }
  return TRUE;
}

BOOL CHttpConnection::ReceiveResponseBodyPlain(CBufferedFile& file, CContentDecoder* decoder) {
  WriteRunLog(u"CHttpConnection::ReceiveResponseBodyPlain()");
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kBodyBlockSize]);
  if (!block) {
    SetFailure(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  for (;;) {
    int count = 0;
    if (!ReceiveBlock(block.get(), kBodyBlockSize, count)) return FALSE;
    if (count == 0) break;
    if (decoder) {
      if (!decoder->Write(block.get(), count, file)) {
        if (::GetLastError() != ERROR_DISK_FULL) SetFailure(ERROR_INVALID_DATA);
        return FALSE;
      }
    } else if (!file.Write(block.get(), static_cast<DWORD>(count), nullptr)) {
      return FALSE;
    }
  }
  if (decoder && !decoder->Finish()) {
    WriteRunLog(u"Compressed body cut short");
    SetFailure(ERROR_INVALID_DATA);
    return FALSE;
  }
  return TRUE;
}

BOOL CHttpConnection::GetFile(CHttpResponse* response, LPCWSTR path) {
  WriteRunLog(u"CHttpConnection::GetFile()");
  m_lastError = 0;
  if (!response || !path) return FALSE;
  CString value;
  m_chunked = response->GetHeader(u"Transfer-Encoding", value) && IsChunked(value);
  m_chunkLeft = 0;
  m_contentLength = 0;
  m_position = 0;
  m_bodyLeft = -1;
  m_bodyDone = FALSE;

  bool lengthBad = false;
  long long length = 0;
  if (!m_chunked && response->GetHeader(u"Content-Length", value)) {
    if (ReadDecimal(value, length)) m_bodyLeft = length;
    else lengthBad = true;
  }
  if (response->GetHeader(u"Content-Range", value)) {
    int first = 0, last = 0, total = 0;
    CString text = value;
    text.Trim();
    std::unique_ptr<char[]> narrow(ToNarrowString(text, CP_ACP));
    if (std::sscanf(narrow.get(), "bytes %d-%d/%d", &first, &last, &total) >= 1) {
      m_position = first;
      m_contentLength = total;
    }
  } else if (m_bodyLeft >= 0) {
    m_contentLength = static_cast<int>(m_bodyLeft > 0x7FFFFFFF ? 0x7FFFFFFF : m_bodyLeft);
  }
  if (lengthBad) {
    WriteRunLog(u"Malformed Content-Length");
    m_lastError = ERROR_INVALID_DATA;
    return FALSE;
  }

  // A compressed body is decoded; one in a coding that was never asked for is not stored.
  std::unique_ptr<CContentDecoder> decoder;
  if (response->GetHeader(u"Content-Encoding", value)) {
    CString coding = value;
    coding.Trim();
    if (!coding.IsEmpty() && coding.CompareNoCase(u"identity") != 0) {
      decoder = std::make_unique<CContentDecoder>();
      if (!decoder->Begin(coding)) {
        WriteRunLogF(u"Content-Encoding not supported: %s", coding.GetString());
        m_lastError = ERROR_NOT_SUPPORTED;
        return FALSE;
      }
    }
  }

  bool append = response->statusCode == 206;
  DWORD originalSize = 0;
  BOOL result;
  {
    CBufferedFile file(kFileBufferSize);
    if (!file.Open(path, GENERIC_WRITE, FILE_SHARE_READ, append ? OPEN_EXISTING : CREATE_ALWAYS,
                   FILE_ATTRIBUTE_NORMAL)) {
      m_lastError = ::GetLastError();
      return FALSE;
    }
    if (append) originalSize = file.Seek(0, 2);
    SetLastError(0);
    result = ReceiveResponseBodyPlain(file, decoder.get());
    if (!result) m_lastError = ::GetLastError();
    if (!file.Close()) {
      m_lastError = ::GetLastError();
      result = FALSE;
    }
  }
  if (!result) {
    if (m_lastError == 0) m_lastError = ERROR_INVALID_DATA;
    UndoFile(path, append, originalSize);
  }
  return result;
}

BOOL CHttpConnection::Close() {
  WriteRunLog(u"CHttpConnection::Close()");
  ShutdownConnection();
  return TRUE;
}

void CHttpConnection::Terminate() {
  WriteRunLog(u"CHttpConnection::Terminate()");
  m_terminated = TRUE;
  m_aborted = TRUE;
  // From another thread: the shutdown ends a blocked read at once; the transfer's thread closes the socket.
  m_socket.Shutdown(SD_BOTH);
}
