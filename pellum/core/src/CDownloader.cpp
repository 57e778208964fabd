/*
 * Runs one HTTP GET or POST over a single owned connection and stores the body in a file or hands
 * it back as text. BeginTransfer resets the per-transfer state and connects, Exchange sends and
 * has the answer judged, StoreBody writes the body, and EndTransfer frees both objects and closes.
 * HandleStatus loops over redirects and is entered again through AnswerChallenge after a 401, so
 * request and response travel by reference and may be replaced on the way. Validators, cookies,
 * request headers and credentials are members that carry over to the next transfer. Terminate
 * marks the object until ClearTerminated is called.
 */
#include "CDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include <windows.h>

#include "AnsiText.h"
#include "CHttpConnection.h"
#include "CHttpHeader.h"
#include "CHttpRequest.h"
#include "CHttpResponse.h"
#include "HttpAuthentication.h"
#include "ParseUrl.h"
#include "PrivateFolder.h"
#include "ProxyInfo.h"
#include "RunLog.h"
#include "UrlHelpers.h"

namespace {

// The same name is spelled out in TempFileLinuxPath; both must change together, or the connection
// writes one file while another is read and removed.
const WCHAR kTempFileName[] = u"TarvelDownloader.tmp";
const int kReceiveTimeout = 12000;
// Redirects followed within one transfer; one more is a failure.
const int kRedirectLimit = 6;
// Rounds of a hook that asks again for credentials the server keeps rejecting.
const int kAuthenticationRounds = 5;

// Eight hex digits with leading zeros, so 255 gives "000000ff". The generator is per thread and
// needs no lock.
CString ClientNonce() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  CString out;
  out.Format(u"%08x", static_cast<unsigned>(generator()));
  return out;
}

bool IsAuthorizationHeader(const CHttpHeader* header) {
  return header->name.CompareNoCase(u"Authorization") == 0;
}

// Reads the whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  // O_NOFOLLOW makes the open fail when the last path element is a symbolic link.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  // read gives 0 at the end of the file and -1 on an error, so n tells a whole file from a broken
  // read; after an error, bytes still holds the part read before it.
  return n == 0;
}

}  // namespace

CDownloader::CDownloader() {
  WriteRunLog(u"CDownloader::CDownloader()");
  m_connection = new CHttpConnection(kReceiveTimeout);
  // An auto-reset event that starts unset. A null handle is tolerated: Terminate and the
  // destructor both test it.
  m_terminateEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

CDownloader::~CDownloader() {
  WriteRunLog(u"CDownloader::~CDownloader()");
  // The header objects are owned through raw pointers, so clearing the vector alone would leak
  // them.
  ClearRequestHeaders();
  m_cookies.clear();
  delete m_connection;
  m_connection = nullptr;
  if (m_terminateEvent) CloseHandle(m_terminateEvent);
  RemovePrivateFolder(m_tempFolder);
}

// The format needs exactly one %s, which receives the address with its credentials masked. Log
// addresses through here rather than through WriteRunLogF.
void CDownloader::LogUrl(const WCHAR* format, const CString& url) {
  WriteRunLogF(format, RedactUrlCredentials(url).GetString());
}

// Creates the private folder on first use and keeps it for the life of the object; an empty result
// means it could not be created. Slashes become backslashes because the connection takes a phone
// path: folder "/run/x" gives "\run\x\TarvelDownloader.tmp".
CString CDownloader::GetTempFilePath() {
  if (m_tempFolder.empty()) {
    m_tempFolder = CreatePrivateFolder("pellum-");
    if (m_tempFolder.empty()) return CString();
  }
  CString path(m_tempFolder.c_str());  // UTF-8, as a phone path
  path.Replace(u'/', u'\\');
  return path + u"\\" + kTempFileName;
}

namespace {

std::string TempFileLinuxPath(const std::string& folder) { return folder + "/TarvelDownloader.tmp"; }

}  // namespace

void CDownloader::RemoveTempFile() {
  // The result of unlink is ignored, so a file that is already gone is no error.
  if (!m_tempFolder.empty()) unlink(TempFileLinuxPath(m_tempFolder).c_str());
}

// The flag is tested on both sides of Open: the first test saves a pointless connect, the second
// catches a Terminate that came while Open was running.
int CDownloader::OpenConnection() {
  if (m_terminated.load()) return 0;
  if (!m_connection->Open(m_service, m_server, m_port)) return 0;
  if (m_terminated.load()) {
    m_connection->Close();
    return 0;
  }
  return 1;
}

void CDownloader::CloseConnection() { m_connection->Close(); }

// Separates a full disk from other store failures through the connection's last error, which has
// to be read before another call can change it.
int CDownloader::StoreBody(CHttpResponse* response, const CString& file) {
  if (!m_connection->GetFile(response, file.GetString())) {
    m_errorCode = m_connection->GetLastError() == ERROR_DISK_FULL ? kTransferDiskFull : kTransferStoreFailed;
    return 0;
  }
  if (m_terminated.load()) {
    // Terminate came as the body ended: the transfer counts as failed. What was stored is a whole body, so
    // nothing is removed.
    m_errorCode = kTransferStoreFailed;
    return 0;
  }
  return 1;
}

// Steps every transfer begins with: log, entities in the address, split it and open the connection.
int CDownloader::BeginTransfer(const WCHAR* logFormat, CString& url, int context, CString& object) {
  // The address is logged and kept in m_currentUrl as the caller wrote it; after that its entities
  // are decoded in the caller's own string, so "a?x=1&amp;y=2" comes back as "a?x=1&y=2".
  LogUrl(logFormat, url);
  m_errorCode = kTransferOk;
  m_currentUrl = url;
  ReplaceHTMLEntities(url);
  BeforeRequest(context);

  if (!ParseUrl(url.GetString(), m_service, m_server, object, m_port)) {
    m_errorCode = kTransferBadAddress;
    return 0;
  }
  // Remembers where the transfer started. FollowRedirect compares each target with these values to
  // decide whether credentials may go along.
  m_originService = m_service;
  m_originServer = m_server;
  m_originPort = m_port;
  m_sameOrigin = true;
  m_redirectCount = 0;
  // The answer and the round count belong to one transfer. The nonce count is deliberately not
  // among these resets: a nonce kept from an earlier transfer must go on counting.
  m_answer.Empty();
  m_authRounds = 0;
  m_stage = kStageConnecting;
  if (!OpenConnection()) {
    WriteRunLog(u"Fail to open HTTP connection");
    m_errorCode = kTransferOpenFailed;
    return 0;
  }
  return 1;
}

// Adds the kept headers, cookies and validators, sends, receives and dispatches the answer; nonzero when its
// body is to be stored.
int CDownloader::Exchange(CHttpRequest*& request, CHttpResponse*& response, int context) {
  // The validators go in after the kept headers and cookies, and everything must be in place
  // before SendRequest.
  m_stage = kStageSending;
  request->AddHeaders(m_requestHeaders);
  request->AddCookies(m_cookies);
  AddConditionalHeaders(request, context);
  m_connection->SendRequest(request);
  m_stage = kStageReceiving;
  response = m_connection->ReceiveResponse();
  if (!response) {
    m_errorCode = kTransferNoAnswer;
    return 0;
  }
  // AcceptBody is asked only once the status was accepted. By then request and response may be
  // other objects than the ones sent and received above.
  if (!OnResponse(request, response, context) || !AcceptBody(context)) return 0;
  m_stage = kStageAnswered;
  return 1;
}

// Either pointer may be null after a failed step. The result follows m_errorCode rather than the
// stored body: a 304 leaves the code at kTransferOk and so ends as a success without a file.
int CDownloader::EndTransfer(CHttpRequest* request, CHttpResponse* response) {
  delete response;
  delete request;
  CloseConnection();
  return m_errorCode == kTransferOk ? 1 : 0;
}

std::string CDownloader::CreateTempFile() {
  // Called for its side effect of creating the folder; the path returned below is the Linux form
  // of the same file.
  if (GetTempFilePath().IsEmpty()) return std::string();
  std::string path = TempFileLinuxPath(m_tempFolder);
  // A leftover file is removed first because O_EXCL refuses an existing one. The file is thus
  // newly created with mode 0600, and the descriptor is closed since the connection opens the file
  // by path.
  unlink(path.c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

// Changes url in place through BeginTransfer. A failed BeginTransfer may return directly, as there
// is no request or response to free and no open connection.
int CDownloader::SaveHttpObject(CString& url, const CString& file, int context) {
  CString object;
  if (!BeginTransfer(u"CDownloader::SaveHttpObject('%s')", url, context, object)) return 0;
  CHttpRequest* request = m_connection->CreateRequest(object, HTTP_METHOD_GET);
  CHttpResponse* response = nullptr;
  if (!request) {
    m_errorCode = kTransferRequestFailed;
  } else if (Exchange(request, response, context) && StoreBody(response, file)) {
    AfterTransfer(context);
  }
  return EndTransfer(request, response);
}

// Downloads into the temporary file and reads it back; text keeps its old value on failure and
// ends at a first NUL byte.
int CDownloader::GetHttpString(const CString& url, CString& text) {
  std::string path = CreateTempFile();
  if (path.empty()) {
    m_errorCode = kTransferStoreFailed;
    return 0;
  }
  // BeginTransfer decodes entities in place, so a copy protects the caller's address.
  CString address = url;
  int result = 0;
  m_stage = kStageNone;
  // The stage is needed besides the result: after a 304 SaveHttpObject succeeds, but the temporary
  // file is still empty and must not be taken for the text.
  if (SaveHttpObject(address, GetTempFilePath(), 0) && m_stage == kStageAnswered) {
    std::string bytes;
    if (ReadWholeFile(path, bytes)) {
      text = CString(bytes.c_str());
      result = 1;
    }
  }
  RemoveTempFile();
  return result;
}

// Sends a form body and returns the answer as text. The temporary file is created once an answer
// body is due and removed again whether or not storing worked.
int CDownloader::Post(CString& url, const CString& body, CString& responseText, int context) {
  CString object;
  if (!BeginTransfer(u"CDownloader::Post('%s')", url, context, object)) return 0;
  CHttpRequest* request = m_connection->CreateRequest(object, HTTP_METHOD_POST);
  CHttpResponse* response = nullptr;
  if (!request) {
    m_errorCode = kTransferRequestFailed;
  } else {
    request->body = body;
    request->SetHeader(u"Content-Type", u"application/x-www-form-urlencoded");
    // The length counts the ANSI bytes that go out, not the characters of the text, which can
    // differ under a multi-byte code page.
    request->SetHeader(u"Content-Length", static_cast<int>(ToAnsi(body).size()));
    if (Exchange(request, response, context)) {
      std::string path = CreateTempFile();
      if (path.empty()) {
        m_errorCode = kTransferStoreFailed;
      } else {
        if (StoreBody(response, GetTempFilePath())) {
          std::string bytes;
          if (ReadWholeFile(path, bytes)) responseText = CString(bytes.c_str());
          AfterTransfer(context);
        }
        RemoveTempFile();
      }
    }
  }
  return EndTransfer(request, response);
}

void CDownloader::Terminate() {
  WriteRunLog(u"CDownloader::Terminate()");
  // Shares the lock with ClearTerminated, so the connection cannot be deleted and replaced while
  // it is being terminated here.
  std::lock_guard<std::mutex> guard(m_terminateLock);
  // The flag is set before the connection is told, so an OpenConnection still inside Open finds it
  // set when it returns.
  m_terminated.store(1);
  m_connection->Terminate();
  if (m_terminateEvent) SetEvent(m_terminateEvent);
}

int CDownloader::IsTerminated() { return m_terminated.load(); }

// A terminated connection refuses every later body, so the next operation gets a fresh one with the same agent,
// body limit and proxy.
void CDownloader::ClearTerminated() {
  std::lock_guard<std::mutex> guard(m_terminateLock);
  m_terminated.store(0);
  // A connection that was not terminated stays in use with all its settings.
  if (!m_connection->IsTerminated()) return;
  // Agent and limit are read before the delete because they live in the connection; the proxy
  // comes back from m_proxy. Any further setting kept in the connection must be carried over here
  // too.
  CString agent = m_connection->GetUserAgent();
  long long limit = m_connection->GetDecodedBodyLimit();
  delete m_connection;
  m_connection = new CHttpConnection(kReceiveTimeout);
  m_connection->SetUserAgent(agent);
  m_connection->SetDecodedBodyLimit(limit);
  SetProxy(m_proxy);
}

// Runs after the error code is cleared and before the address is parsed; does nothing here.
void CDownloader::BeforeRequest(int) {}

// Validators come from an earlier 200 or 206 answer and make a 304 possible. They stay until a new
// value arrives or ResetRequestState is called, so call that before fetching another address with
// the same object.
void CDownloader::AddConditionalHeaders(CHttpRequest*& request, int) {
  if (!m_etag.IsEmpty()) request->SetHeader(u"If-None-Match", m_etag);
  if (!m_lastModified.IsEmpty()) request->SetHeader(u"If-Modified-Since", m_lastModified);
}

// A zero would skip storing without setting an error code, so the transfer would still end as a
// success.
int CDownloader::AcceptBody(int) { return 1; }

// Runs only after the body has been stored completely, before the connection is closed.
void CDownloader::AfterTransfer(int) {}

// Starts with authenticated false, so a first 401 is answered instead of being taken as a
// rejection.
int CDownloader::OnResponse(CHttpRequest*& request, CHttpResponse*& response, int context) {
  WriteRunLog(u"CDownloader::OnResponse()");
  return HandleStatus(request, response, context, false);
}

// Returns nonzero when the body is to be stored. The loop handles chains of redirects; a 401
// leaves it through WWWAuthentication, which comes back here with authenticated set once an answer
// was sent. Both ways are bounded by the counters m_redirectCount and m_authRounds, which run over
// the whole transfer.
int CDownloader::HandleStatus(CHttpRequest*& request, CHttpResponse*& response, int context, bool authenticated) {
  for (;;) {
    int status = response->statusCode;
    WriteRunLogF(u"StatusCode: %d", status);
    switch (status) {
      case 200:
      case 206: {
        // Type and validators are taken from the final answer, so those of a redirect or a
        // challenge do not get in.
        SaveHeaders(response);
        CString value;
        if (response->GetHeader(u"ETag", value)) m_etag = value;
        CString modified;
        if (response->GetHeader(u"Last-Modified", modified)) m_lastModified = modified;
        return 1;
      }
      case 301:
      case 302:
      case 303:
      case 307:
        if (!FollowRedirect(request, response)) return 0;
        // The next answer is to another request: a challenge there is a new one.
        authenticated = false;
        continue;
      // No error code is set: an unchanged resource is a success without a body.
      case 304:
        WriteRunLog(u"- NOT updated");
        return 0;
      case 401:
        // The credentials were just sent for this very request, so another 401 means the server
        // refuses them.
        if (authenticated) {
          m_errorCode = kTransferCredentialsRejected;
          return 0;
        }
        return WWWAuthentication(request, response, context);
      default:
        m_errorCode = kTransferUnhandledStatus;
        return 0;
    }
  }
}

// Replaces request and response with those of the redirect target. On failure either may be left
// null, and m_errorCode tells the reason.
int CDownloader::FollowRedirect(CHttpRequest*& request, CHttpResponse*& response) {
  if (++m_redirectCount >= kRedirectLimit) {
    WriteRunLog(u"Too many redirects");
    m_errorCode = kTransferUnhandledStatus;
    return 0;
  }
  CString location;
  if (!response->GetHeader(u"Location", location)) {
    m_errorCode = kTransferNoLocation;
    return 0;
  }
  int service = 0;
  CString server, object;
  unsigned short port = 0;
  // A location that starts with "//" names a host but no scheme and takes that of the current hop,
  // not that of the first address.
  const WCHAR* scheme = m_service == kServiceHttps ? u"https:" : u"http:";
  CString absolute = location;
  if (location.Left(2) == u"//") absolute = CString(scheme) + location;
  if (location.Find(u"://") >= 0 || location.Left(2) == u"//") {
    if (!ParseUrl(absolute.GetString(), service, server, object, port)) {
      m_errorCode = kTransferBadAddress;
      return 0;
    }
    m_currentUrl = absolute;
  } else {
    // A path: on the same server, relative to the current request's folder unless it starts at the root.
    object = location;
    if (object.IsEmpty() || object[0] != u'/') {
      // The query is cut before the last slash is sought, since it may contain slashes itself:
      // target "/a/b?x=/c" with location "d" gives "/a/d". This reads the old request and must
      // therefore come before it is deleted below.
      CString current = request->target;
      int query = current.Find(u'?');
      if (query >= 0) current = current.Left(query);
      int slash = current.ReverseFind(u'/');
      object = (slash >= 0 ? current.Left(slash + 1) : CString(u"/")) + location;
    }
    service = m_service;
    server = m_server;
    port = m_port;
    // The port belongs to the address unless it is the scheme's own.
    bool defaultPort = port == (service == kServiceHttps ? 443 : 80);
    CString host = server;
    if (!defaultPort) host.AppendFormat(u":%d", static_cast<int>(port));
    m_currentUrl.Format(service == kServiceHttps ? u"https://%s%s" : u"http://%s%s", host.GetString(), object.GetString());
  }
  // The flag goes from true to false and is not set back within the transfer, so a redirect that
  // later returns to the first host still carries no credentials. Scheme, host and port all count;
  // host names compare without regard to case.
  if (service != m_originService || server.CompareNoCase(m_originServer.GetString()) != 0 || port != m_originPort) {
    m_sameOrigin = false;
  }
  // OpenConnection reads these members, so they must hold the new target before it is called.
  m_service = service;
  m_server = server;
  m_port = port;
  LogUrl(u"Redirect to '%s'", m_currentUrl);

  // The pointers are the caller's own. Setting them to null keeps EndTransfer from deleting the
  // objects a second time when a later step fails.
  delete response;
  response = nullptr;
  delete request;
  request = nullptr;
  CloseConnection();
  if (!OpenConnection()) {
    m_errorCode = kTransferOpenFailed;
    return 0;
  }
  request = m_connection->CreateRequest(object, HTTP_METHOD_GET);
  if (!request) {
    m_errorCode = kTransferRequestFailed;
    return 0;
  }
  // A Digest answer covers the request target and a count, so the value is computed anew for this
  // request instead of repeating m_answer.
  if (m_sameOrigin) {
    request->AddHeaders(m_requestHeaders);
    // Credentials answered on this host go on with the transfer.
    if (!m_answer.IsEmpty()) request->SetHeader(m_authHeaderName, AnswerValue(request, m_answerDigest));
  } else {
    // Credentials of the first host never go to another one.
    std::vector<CHttpHeader*> kept;
    // Filters out Authorization headers that were added through AddRequestHeader; all other kept
    // headers still go to the new host.
    for (CHttpHeader* header : m_requestHeaders) {
      if (!IsAuthorizationHeader(header)) kept.push_back(header);
    }
    request->AddHeaders(kept);
  }
  m_connection->SendRequest(request);
  response = m_connection->ReceiveResponse();
  if (!response) {
    m_errorCode = kTransferNoAnswer;
    return 0;
  }
  return 1;
}

// For "Text/HTML; charset=UTF-8; x=1" this gives type "text/html" and charset "utf-8". Without a
// Content-Type both members keep their values, and without a charset that one does.
void CDownloader::SaveHeaders(CHttpResponse* response) {
  WriteRunLog(u"CDownloader::SaveHeaders()");
  CString type;
  if (!response->GetHeader(u"Content-Type", type)) return;
  type.MakeLower();
  int charset = type.Find(u"charset=");
  if (charset >= 0) {
    // 8 is the length of "charset=".
    CString rest = type.Mid(charset + 8);
    int end = rest.Find(u';');
    m_charset = end >= 0 ? rest.Left(end) : rest;
  }
  int semicolon = type.Find(u';');
  m_mimeType = semicolon >= 0 ? type.Left(semicolon) : type;
}

void CDownloader::SetProxy(CString proxy) {
  // Kept so that ClearTerminated can apply the same proxy to a new connection.
  m_proxy = proxy;
  if (proxy.IsEmpty()) {
    m_connection->SetProxy(nullptr);
    return;
  }
  ProxyInfo info;
  info.type = PROXY_HTTP;
  int colon = proxy.Find(u':');
  if (colon > 0) info.host = proxy.Left(colon);
  info.port = 0;
  if (colon >= 0) {
    CString number = proxy.Mid(colon + 1);
    number.TrimLeft();
    int sign = 1, i = 0, value = 0;
    if (number[0] == u'-' || number[0] == u'+') {
      sign = number[0] == u'-' ? -1 : 1;
      i = 1;
    }
    // Stops at the first character that is no digit, and also once value has reached 100000, which
    // keeps the multiplication within an int: "8080" gives 8080, while "123456789" stops at
    // 123456.
    for (; i < number.GetLength() && number[i] >= u'0' && number[i] <= u'9' && value < 100000; ++i) {
      value = value * 10 + (number[i] - u'0');
    }
    info.port = sign * value;
  }
  info.useCredentials = FALSE;
  m_connection->SetProxy(&info);
}

// Drops what belongs to the last address. Request headers, credentials, agent and proxy stay.
void CDownloader::ResetRequestState() {
  m_etag.Empty();
  m_lastModified.Empty();
  m_charset.Empty();
  m_cookies.clear();
}

void CDownloader::ClearRequestHeaders() {
  for (CHttpHeader* header : m_requestHeaders) delete header;
  m_requestHeaders.clear();
}

// Takes ownership: ClearRequestHeaders deletes the header, so the caller must not. Null is
// ignored. New headers go to the front, so adding A and then B sends the list B, A.
void CDownloader::AddRequestHeader(CHttpHeader* header) {
  if (header) m_requestHeaders.insert(m_requestHeaders.begin(), header);
}

void CDownloader::AddCookie(const CString& cookie) { m_cookies.push_back(cookie); }

void CDownloader::SetUserAgent(const CString& agent) { m_connection->SetUserAgent(agent); }

// A nonzero fixed lets OnAuthentication answer a challenge with this pair and limits
// AnswerChallenge to one attempt, since repeating the same pair would bring nothing new. With
// zero, OnAuthentication as written here declines.
void CDownloader::SetCredentials(const CString& user, const CString& password, int fixed) {
  m_user = user;
  m_password = password;
  m_credentialsFixed = fixed;
}

// Authentication.

int CDownloader::WWWAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context) {
  WriteRunLog(u"CDownloader::WWWAuthentication()");
  return ReadChallenge(u"WWW-Authenticate", u"Authorization", request, response, context);
}

int CDownloader::ReadChallenge(const WCHAR* challengeHeader, const WCHAR* answerHeader, CHttpRequest*& request,
                               CHttpResponse*& response, int context) {
  CString challenge;
  if (!response->GetHeader(challengeHeader, challenge)) {
    m_errorCode = kTransferBadChallenge;
    return 0;
  }
  // Kept in a member because FollowRedirect sets the same header again on a request to the same
  // origin.
  m_authHeaderName = answerHeader;
  return DoAuthentication(challenge, request, response, context);
}

int CDownloader::DoAuthentication(const CString& challenge, CHttpRequest*& request, CHttpResponse*& response,
                                  int context) {
  WriteRunLog(u"CDownloader::DoAuthentication()");
  m_stage = kStageChallenged;
  // Parsing starts from the kept values, as ParseChallenge sets just the parameters it finds:
  // after realm "r" and nonce "1", a challenge naming only nonce "2" yields realm "r" with nonce
  // "2".
  AuthChallenge parsed = Challenge();
  bool ok = ParseChallenge(challenge, parsed);
  // Written back before ok is tested, so the parameters read up to a parse error are kept as well.
  m_realm = parsed.realm;
  m_domain = parsed.domain;
  m_nonce = parsed.nonce;
  m_opaque = parsed.opaque;
  m_stale = parsed.stale;
  m_algorithm = parsed.algorithm;
  m_qop = parsed.qop;
  if (!ok) {
    m_errorCode = kTransferBadChallenge;
    return 0;
  }
  const CString& scheme = parsed.scheme;
  // Scheme names are compared without regard to case, as HTTP defines them.
  if (scheme.CompareNoCase(u"basic") == 0) return DoBasicAuthentication(request, response, context);
  if (scheme.CompareNoCase(u"digest") == 0) return DoDigestAuthentication(request, response, context);
  m_errorCode = kTransferUnknownScheme;
  return 0;
}

int CDownloader::DoBasicAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context) {
  WriteRunLog(u"CDownloader::DoBasicAuthentication()");
  return AnswerChallenge(request, response, context, false);
}

int CDownloader::DoDigestAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context) {
  WriteRunLog(u"CDownloader::DoDigestAuthentication()");
  return AnswerChallenge(request, response, context, true);
}

// Builds the value of the authorization header for this request. A digest value is good for one
// request, because each call raises the nonce count: nonce "a" gives 1, then 2, and a change to
// nonce "b" starts again at 1.
CString CDownloader::AnswerValue(CHttpRequest* request, bool digest) {
  CString value;
  if (digest) {
    // Each answer to the same nonce counts up.
    if (m_nonce != m_countedNonce) {
      m_countedNonce = m_nonce;
      m_nonceCount = 0;
    }
    CString method = request->method == HTTP_METHOD_POST ? u"POST" : u"GET";
    PrepareAuthorizationHeader(++m_nonceCount, method, request->target,
                               request->method == HTTP_METHOD_POST ? request->body : CString(), m_user, m_password, value);
  } else {
    value = BasicAuthorization(m_user, m_password);
  }
  return value;
}

// Sends the same request again with credentials, in several rounds if OnAuthentication keeps
// supplying them, and passes the last answer to HandleStatus.
int CDownloader::AnswerChallenge(CHttpRequest*& request, CHttpResponse*& response, int context, bool digest) {
  if (!m_sameOrigin) {
    // The credentials belong to the first host of the transfer.
    m_errorCode = kTransferNoCredentials;
    return 0;
  }
  // The rounds are counted over the whole transfer: when two were used before a redirect, three
  // are left for a challenge after it.
  if (m_authRounds >= kAuthenticationRounds) {
    m_errorCode = kTransferCredentialsRejected;
    return 0;
  }
  for (;;) {
    ++m_authRounds;
    CloseConnection();
    delete response;
    response = nullptr;
    // Asked in each round before the answer is computed, so credentials changed during this call
    // are used at once. The old response is already gone, so on refusal the caller gets a null
    // response.
    if (!OnAuthentication(context)) {
      m_errorCode = kTransferNoCredentials;
      return 0;
    }
    m_answer = AnswerValue(request, digest);
    m_answerDigest = digest;
    request->SetHeader(m_authHeaderName, m_answer);
    if (!OpenConnection()) {
      m_errorCode = kTransferOpenFailed;
      return 0;
    }
    m_connection->SendRequest(request);
    response = m_connection->ReceiveResponse();
    if (!response) {
      m_errorCode = kTransferNoAnswer;
      return 0;
    }
    // A 200 ends the rounds. Fixed credentials end them after any other status too.
    if (response->statusCode == 200) m_stage = kStageAuthenticated;
    else if (m_credentialsFixed) break;
    // The stage may also have been set in OnAuthentication, which then makes this round the last.
    // Without that, a 401 leads to another round and any other status leaves the loop.
    if (m_stage == kStageAuthenticated || response->statusCode != 401) break;
    if (m_authRounds >= kAuthenticationRounds) break;
  }
  // The answer to the authorised request: a rejection or any other status takes the normal road.
  return HandleStatus(request, response, context, true);
}

// Shorthand for a GET, which has no body to cover.
void CDownloader::PrepareAuthorizationHeader(int nc, const CString& uri, const CString& user, const CString& password,
                                             CString& header) {
  PrepareAuthorizationHeader(nc, u"GET", uri, CString(), user, password, header);
}

void CDownloader::PrepareAuthorizationHeader(int nc, const CString& method, const CString& uri, const CString& body,
                                             const CString& user, const CString& password, CString& header) {
  WriteRunLog(u"CDownloader::PrepareAuthorizationHeader()");
  // Uses the challenge parameters held in the members and a new client nonce on each call.
  header = DigestAuthorization(Challenge(), nc, ClientNonce(), method, uri, body, user, password);
}

// Collects the kept parameters. The scheme is not kept and stays empty, so DoAuthentication must
// take it from its own parsed copy.
AuthChallenge CDownloader::Challenge() const {
  AuthChallenge challenge;
  challenge.realm = m_realm;
  challenge.domain = m_domain;
  challenge.nonce = m_nonce;
  challenge.opaque = m_opaque;
  challenge.stale = m_stale;
  challenge.algorithm = m_algorithm;
  challenge.qop = m_qop;
  return challenge;
}

int CDownloader::OnAuthentication(int) {
  WriteRunLog(u"CDownloader::OnAuthentication()");
  if (!m_credentialsFixed) return 0;
  // Set before the request has gone out: it tells AnswerChallenge not to start another round with
  // the same pair.
  m_stage = kStageAuthenticated;
  return 1;
}
