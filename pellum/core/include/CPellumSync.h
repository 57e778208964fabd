// Google Reader protocol for one account over a borrowed downloader: ClientLogin, edit token,
// subscription list, Atom feeds, reading list and edit-tag. One lock serialises all requests.
#pragma once

#include <mutex>

#include "CString.h"

class CDownloader;
class CHttpHeader;

class CPellumSync {
public:
  // serviceHost is "host" or "host:port"; every endpoint is reached over HTTPS.
  CPellumSync(CDownloader* downloader, const CString& email, const CString& password, const CString& serviceHost);
  virtual ~CPellumSync();
  CPellumSync(const CPellumSync&) = delete;
  CPellumSync& operator=(const CPellumSync&) = delete;

  virtual int IsReady();
  virtual int Authenticate();
  virtual int GetSubscriptions(const CString& file);
  virtual int GetReadingList(const CString& file);
  virtual CHttpHeader* MakeAuthHeader(const CString& token);

  int GetToken();
  // The caller's feed id stays as it is; the request carries it percent-encoded.
  int DownloadFeed(const CString& feedId, const CString& file, int count, int retried = 0);
  int SyncItem(const CString& itemId, int markRead, int retried = 0);
  int DownloadFile(const CString& url, const CString& file);
  void SetProxy(CString proxy);
  // Takes the lock, so it returns after a running request of another thread has ended.
  void Terminate();
  void ComputeHash(CString text);

  const CString& GetAuthToken() const { return m_authToken; }
  const CString& GetEditToken() const { return m_editToken; }
  const CString& GetHash() const { return m_hash; }
  const CString& GetClientLoginUrl() const { return m_clientLoginUrl; }
  const CString& GetReaderBaseUrl() const { return m_readerBaseUrl; }
  const CString& GetReaderApiBaseUrl() const { return m_readerApiBaseUrl; }

  // The "Auth" value of a ClientLogin answer, empty when there is none.
  static CString ParseClientLoginAnswer(const CString& text);

private:
  void PrepareRequest(bool withUserAgent);

  CDownloader* m_downloader;
  CString m_email;
  CString m_password;
  CString m_authToken;
  CString m_editToken;
  CString m_hash;
  CString m_serviceHost;
  CString m_clientLoginUrl;
  CString m_readerBaseUrl;
  CString m_readerApiBaseUrl;
  std::recursive_mutex m_lock;
};
