// One HTTP or HTTPS transfer at a time: GET into a file or a text, form POST, redirects, validators,
// Basic and Digest answers to a challenge, an HTTP proxy and the error code of the last transfer.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CString.h"

class CHttpConnection;
class CHttpHeader;
class CHttpRequest;
class CHttpResponse;

// errorCode values.
enum TransferError {
  kTransferOk = 0,
  kTransferStoreFailed = 1,
  kTransferNoAnswer = 2,
  kTransferRequestFailed = 3,
  kTransferOpenFailed = 4,
  kTransferBadAddress = 5,
  kTransferBadChallenge = 6,
  kTransferUnknownScheme = 7,
  kTransferNoLocation = 8,
  kTransferUnhandledStatus = 9,
  kTransferCredentialsRejected = 10,
  kTransferNoCredentials = 11,
  kTransferDiskFull = 12,
};

// GetStage values: how far the last transfer came.
enum TransferStage {
  kStageNone = 0,
  kStageConnecting = 1,
  kStageSending = 2,
  kStageReceiving = 3,
  kStageAnswered = 4,  // an answer whose body is to be stored
  kStageChallenged = 5,
  kStageAuthenticated = 6,  // credentials were given (and, after a round, accepted)
};

struct AuthChallenge;

class CDownloader {
public:
  CDownloader();
  virtual ~CDownloader();
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;

  // 1 when errorCode is 0 at the end; a 304 answer counts as success and leaves the file untouched.
  // HTML entities in url are replaced in place.
  virtual int SaveHttpObject(CString& url, const CString& file, int context = 0);
  virtual int GetHttpString(const CString& url, CString& text);
  virtual int Post(CString& url, const CString& body, CString& responseText, int context = 0);
  // Safe from another thread: shuts the running connection down; the operation fails and is not retried.
  virtual void Terminate();
  virtual int IsTerminated();
  virtual void BeforeRequest(int context);
  virtual void AddConditionalHeaders(CHttpRequest*& request, int context);
  virtual int OnResponse(CHttpRequest*& request, CHttpResponse*& response, int context);
  virtual int AcceptBody(int context);
  virtual void AfterTransfer(int context);
  // Supplies the stored credentials for a challenge: 0 when there are none (credentialsFixed 0).
  virtual int OnAuthentication(int context);

  void SetProxy(CString proxy);
  // Forgets the kept ETag, Last-Modified, charset and cookies.
  void ResetRequestState();
  void ClearRequestHeaders();
  // The list owns the header; it goes to the front.
  void AddRequestHeader(CHttpHeader* header);
  void AddCookie(const CString& cookie);
  void SetUserAgent(const CString& agent);
  // Called when an operation of the agency starts: a Terminate of an earlier one no longer counts.
  void ClearTerminated();

  // Credentials for a Basic or Digest challenge.
  void SetCredentials(const CString& user, const CString& password, int fixed);

  int GetErrorCode() const { return m_errorCode; }
  int GetStage() const { return m_stage; }
  const CString& GetProxy() const { return m_proxy; }
  const CString& GetETag() const { return m_etag; }
  const CString& GetLastModified() const { return m_lastModified; }
  const CString& GetCurrentUrl() const { return m_currentUrl; }
  const CString& GetCharset() const { return m_charset; }
  const CString& GetMimeType() const { return m_mimeType; }
  CHttpConnection* GetConnection() { return m_connection; }
  // Full phone path of the private temporary answer file (its folder is made on first use).
  CString GetTempFilePath();

protected:
  // Authentication (answers to a 401 or a proxy's 407 challenge).
  int WWWAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context);
  // The challenge of that header answered in the other; errorCode 6 without one.
  int ReadChallenge(const WCHAR* challengeHeader, const WCHAR* answerHeader, CHttpRequest*& request,
                    CHttpResponse*& response, int context);
  int DoAuthentication(const CString& challenge, CHttpRequest*& request, CHttpResponse*& response, int context);
  // The challenge kept from the last one read.
  AuthChallenge Challenge() const;
  int DoBasicAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context);
  int DoDigestAuthentication(CHttpRequest*& request, CHttpResponse*& response, int context);
  void PrepareAuthorizationHeader(int nc, const CString& uri, const CString& user, const CString& password,
                                  CString& header);
  // The method name and body of the request being answered, for Digest.
  void PrepareAuthorizationHeader(int nc, const CString& method, const CString& uri, const CString& body,
                                  const CString& user, const CString& password, CString& header);

  int BeginTransfer(const WCHAR* logFormat, CString& url, int context, CString& object);
  int Exchange(CHttpRequest*& request, CHttpResponse*& response, int context);
  // Deletes both, closes the connection; 1 when errorCode is 0.
  int EndTransfer(CHttpRequest* request, CHttpResponse* response);
  // A new empty answer file, readable by the user only: its Linux path, empty on failure.
  std::string CreateTempFile();
  void SaveHeaders(CHttpResponse* response);
  // Status dispatch after the first answer; authenticated is set after an authentication round.
  int HandleStatus(CHttpRequest*& request, CHttpResponse*& response, int context, bool authenticated);
  int FollowRedirect(CHttpRequest*& request, CHttpResponse*& response);
  int AnswerChallenge(CHttpRequest*& request, CHttpResponse*& response, int context, bool digest);
  // The Basic or Digest answer for this request with the current challenge and credentials.
  CString AnswerValue(CHttpRequest* request, bool digest);
  // Opens the connection unless a Terminate came; closes it again when one came while it opened.
  int OpenConnection();
  void CloseConnection();
  int StoreBody(CHttpResponse* response, const CString& file);
  void RemoveTempFile();
  void LogUrl(const WCHAR* format, const CString& url);

  CString m_proxy;
  int m_stage = 0;
  int m_errorCode = 0;
  CString m_etag;
  CString m_lastModified;
  CHttpConnection* m_connection = nullptr;
  CString m_currentUrl;
  CString m_charset;
  CString m_mimeType;
  int m_service = 0;
  CString m_server;
  unsigned short m_port = 0;
  // Origin of the first request of a transfer: kept headers go to it only.
  int m_originService = 0;
  CString m_originServer;
  unsigned short m_originPort = 0;
  bool m_sameOrigin = true;
  int m_redirectCount = 0;
  int m_credentialsFixed = 0;
  CString m_user;
  CString m_password;
  CString m_realm, m_domain, m_nonce, m_opaque, m_stale, m_algorithm, m_qop;
  CString m_authHeaderName;
  // The last answer given in this transfer; it goes with redirects that stay on the same host, scheme and port.
  CString m_answer;
  bool m_answerDigest = false;
  int m_authRounds = 0;  // answers given in this transfer
  CString m_countedNonce;  // the nonce m_nonceCount counts answers to
  int m_nonceCount = 0;
  std::vector<CHttpHeader*> m_requestHeaders;
  std::vector<CString> m_cookies;
  void* m_terminateEvent = nullptr;
  std::atomic<int> m_terminated{0};
  std::mutex m_terminateLock;
  std::string m_tempFolder;  // Linux path of the private folder, empty until made
};
