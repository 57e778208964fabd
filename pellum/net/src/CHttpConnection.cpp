#include "CHttpConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CBufferedFile.h"
#include "CConnectionProvider.h"
#include "CContentDecoder.h"
#include "CHttpProxyConnectionProvider.h"
#include "CSocks4ConnectionProvider.h"
#include "CSocks5ConnectionProvider.h"
#include "NetText.h"
#include "ParseUrl.h"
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

// Blanks around the name do not make a secret header public.
bool IsSecretHeader(const CString& name) {
  CString bare = name;
  bare.Trim();
  return bare.CompareNoCase(u"Authorization") == 0 || bare.CompareNoCase(u"Proxy-Authorization") == 0 ||
         bare.CompareNoCase(u"Cookie") == 0 || bare.CompareNoCase(u"Set-Cookie") == 0;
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

// The comma-separated items of every header of that name (blanks around the name ignored), in order, trimmed and
// without empty ones; present tells whether any such header came.
std::vector<CString> HeaderItems(const CHttpResponse* response, const WCHAR* name, bool* present = nullptr) {
  std::vector<CString> items;
  if (present) *present = false;
  for (const CHttpHeader* header : response->headers) {
    CString bare = header->name;
    bare.Trim();
    if (bare.CompareNoCase(name) != 0) continue;
    if (present) *present = true;
    const CString& value = header->value;
    int start = 0;
    for (;;) {
      int comma = value.Find(u',', start);
      CString item = comma >= 0 ? value.Mid(start, comma - start) : value.Mid(start);
      item.Trim();
      if (!item.IsEmpty()) items.push_back(item);
      if (comma < 0) break;
      start = comma + 1;
    }
  }
  return items;
}

// Codings a body may carry at once; more are refused.
const size_t kMaxCodings = 4;

// The Host header's value: the host, with the port when it is not the scheme's default.
CString HostHeader(const CString& host, int service, int port) {
  if (port <= 0 || port == (service == kServiceHttps ? 443 : 80)) return host;
  CString value;
  value.Format(u"%s:%d", host.GetString(), port);
  return value;
}

void SetFailure(DWORD error) {
  if (error) SetLastError(error);
}

// Cuts a failed continuation's file back to its size before the transfer.
void CutBack(LPCWSTR path, DWORD originalSize) {
  DWORD saved = GetLastError();
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    SetFilePointer(file, static_cast<LONG>(originalSize), nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
  }
  SetLastError(saved);
}

DWORD ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_INVALID_DATA;
  }
}

// A new empty file beside target, readable by the user only, with a name of its own: its phone path, or empty
// with the error in lastError.
CString CreateFileBeside(const CString& target, DWORD& lastError) {
  static std::atomic<unsigned> counter{0};
  int slash = target.ReverseFind(u'\\');
  int other = target.ReverseFind(u'/');
  if (other > slash) slash = other;
  CString folder = slash >= 0 ? target.Left(slash + 1) : CString();
  for (int attempt = 0; attempt < 100; ++attempt) {
    CString path;
    path.Format(u"%s~pellum-%d-%u.part", folder.GetString(), static_cast<int>(getpid()), counter.fetch_add(1));
    std::string linuxPath = PhonePathToLinux(path.GetString());
    if (linuxPath.empty()) break;
    int fd = open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) {
      lastError = ErrorOfErrno(errno);
      return CString();
    }
  }
  lastError = ERROR_PATH_NOT_FOUND;
  return CString();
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
  WriteRunLogF(u"CHttpConnection::Open(%d, '%s', %d)", service, ForRunLog(host).GetString(), port);
  m_readStart = m_readEnd = 0;
  m_absoluteForm = FALSE;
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
  if (proxyType == PROXY_HTTP && service != 3) {
    // Plain HTTP needs no tunnel: the proxy takes each request with the whole address.
    m_absoluteForm = TRUE;
  } else if (proxyType == PROXY_HTTP) {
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
    if (!m_socket.PerformHandshake()) {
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
  CHttpRequest* request;
  if (m_absoluteForm) {
    // Through an HTTP proxy: the whole address on the request line, the path kept as the target.
    CString address = CString(u"http://") + HostHeader(m_host, m_service, m_port) + target;
    request = new (std::nothrow) CHttpRequest(method, address, -1);
    if (request) request->target = target;
  } else {
    request = new (std::nothrow) CHttpRequest(method, target, -1);
  }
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
        WriteRunLogF(u"\t\t%s", ForRunLog(line).GetString());
        break;
      }
      CString name = line.Left(colon);
      CString value = line.Mid(colon + 1);
      value.Trim();
      WriteRunLogF(u"\t\t%s", ForRunLog(IsSecretHeader(name) ? name : line).GetString());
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
  long long encoded = 0;
  for (;;) {
    int count = 0;
    if (!ReceiveBlock(block.get(), kBodyBlockSize, count)) return FALSE;
    if (count == 0) break;
    if (decoder) {
      encoded += count;
      if (m_decodedLimit >= 0 && encoded > m_decodedLimit) {
        WriteRunLog(u"Compressed body larger than the limit");
        SetFailure(ERROR_FILE_TOO_LARGE);
        return FALSE;
      }
      if (!decoder->Write(block.get(), count, file)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_TOO_LARGE) WriteRunLog(u"Decoded body larger than the limit");
        if (error != ERROR_DISK_FULL && error != ERROR_FILE_TOO_LARGE) SetFailure(ERROR_INVALID_DATA);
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
  m_chunked = FALSE;
  m_chunkLeft = 0;
  m_contentLength = 0;
  m_position = 0;
  m_bodyLeft = -1;
  m_bodyDone = FALSE;

  // Codings in the order they were applied: the content's, then the transfer's; "chunked" only as the last.
  std::vector<CString> codings;
  for (const CString& coding : HeaderItems(response, u"Content-Encoding")) {
    if (coding.CompareNoCase(u"identity") != 0) codings.push_back(coding);
  }
  bool transferPresent = false;
  std::vector<CString> transfer = HeaderItems(response, u"Transfer-Encoding", &transferPresent);
  for (size_t i = 0; i < transfer.size(); ++i) {
    if (transfer[i].CompareNoCase(u"chunked") == 0) {
      if (i + 1 != transfer.size()) {
        WriteRunLog(u"Transfer-Encoding with chunked before another coding");
        m_lastError = ERROR_INVALID_DATA;
        return FALSE;
      }
      m_chunked = TRUE;
    } else if (transfer[i].CompareNoCase(u"identity") != 0) {
      codings.push_back(transfer[i]);
    }
  }

  // A transfer coding decides the framing; otherwise every Content-Length must state the same number.
  bool lengthPresent = false;
  std::vector<CString> lengths = HeaderItems(response, u"Content-Length", &lengthPresent);
  if (!transferPresent && lengthPresent) {
    long long length = -1;
    bool bad = lengths.empty();
    for (const CString& item : lengths) {
      long long value = 0;
      if (!ReadDecimal(item, value) || (length >= 0 && value != length)) bad = true;
      length = value;
    }
    if (bad) {
      WriteRunLog(u"Malformed or conflicting Content-Length");
      m_lastError = ERROR_INVALID_DATA;
      return FALSE;
    }
    m_bodyLeft = length;
  }
  CString value;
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

  // A coded body is decoded, the last coding first; one in a coding that was never asked for is not stored.
  if (codings.size() > kMaxCodings) {
    WriteRunLog(u"Too many codings");
    m_lastError = ERROR_NOT_SUPPORTED;
    return FALSE;
  }
  std::vector<std::unique_ptr<CContentDecoder>> decoders;
  for (size_t i = codings.size(); i-- > 0;) {
    auto decoder = std::make_unique<CContentDecoder>();
    if (!decoder->Begin(codings[i])) {
      WriteRunLogF(u"Coding not supported: %s", ForRunLog(codings[i]).GetString());
      m_lastError = ERROR_NOT_SUPPORTED;
      return FALSE;
    }
    decoder->SetLimit(m_decodedLimit);
    if (!decoders.empty()) decoders.back()->SetNext(decoder.get());
    decoders.push_back(std::move(decoder));
  }

  // A continuation goes onto its partial file; any other body into a file of its own beside the target, which
  // replaces the target only when the whole body is stored.
  bool append = response->statusCode == 206;
  CString writePath = path;
  if (!append) {
    writePath = CreateFileBeside(CString(path), m_lastError);
    if (writePath.IsEmpty()) return FALSE;
  }
  DWORD originalSize = 0;
  BOOL result;
  {
    CBufferedFile file(kFileBufferSize);
    if (!file.Open(writePath.GetString(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL)) {
      m_lastError = ::GetLastError();
      if (!append) DeleteFileW(writePath.GetString());
      return FALSE;
    }
    if (append) originalSize = file.Seek(0, 2);
    SetLastError(0);
    result = ReceiveResponseBodyPlain(file, decoders.empty() ? nullptr : decoders.front().get());
    if (!result) m_lastError = ::GetLastError();
    if (!file.Close()) {
      m_lastError = ::GetLastError();
      result = FALSE;
    }
  }
  if (result && m_aborted) {
    // Terminate came as the body ended: the earlier copy stays.
    m_lastError = ERROR_CANCELLED;
    result = FALSE;
  }
  if (result && !append && !MoveFileEx(writePath.GetString(), path, MOVEFILE_REPLACE_EXISTING)) {
    m_lastError = ::GetLastError();
    result = FALSE;
  }
  if (!result) {
    if (m_lastError == 0) m_lastError = ERROR_INVALID_DATA;
    DWORD saved = m_lastError;
    if (append) CutBack(path, originalSize);
    else DeleteFileW(writePath.GetString());
    m_lastError = saved;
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
