/*
 * Talks to the reader service through a shared downloader: it logs in, saves lists and feeds to
 * files and posts read-state changes. A login puts a token in m_authToken, and PrepareRequest
 * turns it into the header that authorized requests carry; edits also need m_editToken, which
 * GetToken fetches. An empty token means that it must be fetched first, so clearing m_authToken
 * forces a new login. Requests run under m_lock, because the downloader's state is set up in
 * several calls before one transfer.
 */
#include "CPellumSync.h"

#include <windows.h>

#include "CDownloader.h"
#include "CHttpHeader.h"
#include "LibraryUtilities.h"
#include "RunLog.h"
#include "Sha1.h"
#include "ServiceEndpoints.h"
#include "UrlHelpers.h"

namespace {

const WCHAR kUserAgent[] = u"Tarvel";
const WCHAR kReadState[] = u"user/-/state/com.google/read";
const WCHAR kKeptUnreadState[] = u"user/-/state/com.google/kept-unread";

}  // namespace

// The service URLs are built once here, so another host needs a new object. The downloader may be
// null: the methods that send requests test it first.
CPellumSync::CPellumSync(CDownloader* downloader, const CString& email, const CString& password,
                         const CString& serviceHost)
    : m_downloader(downloader),
      m_email(email),
      m_password(password),
      m_serviceHost(serviceHost),
      m_clientLoginUrl(ClientLoginUrl(serviceHost)),
      m_readerBaseUrl(ReaderBaseUrl(serviceHost)),
      m_readerApiBaseUrl(ReaderApiBaseUrl(serviceHost)) {}

CPellumSync::~CPellumSync() = default;

int CPellumSync::IsReady() { return 1; }

// Reads the answer as name=value lines and keeps what follows "Auth=". Text after the last newline
// is not looked at, and of several Auth lines the last one counts. An answer of
// "SID=a\nAuth=b=c\r\n" gives "b=c": the split is at the first equals sign, and the trailing
// carriage return is dropped. Without such a line the result is empty, which Authenticate takes as
// a failure.
CString CPellumSync::ParseClientLoginAnswer(const CString& text) {
  CString token;
  int start = 0;
  for (;;) {
    int end = text.Find(u'\n', start);
    if (end < 0) break;
    CString line = text.Mid(start, end - start);
    int equals = line.Find(u'=');
    if (equals >= 0 && line.Left(equals) == u"Auth") {
      token = line.Mid(equals + 1);
      if (!token.IsEmpty() && token[token.GetLength() - 1] == u'\r') token = token.Left(token.GetLength() - 1);
    }
    start = end + 1;
  }
  return token;
}

CHttpHeader* CPellumSync::MakeAuthHeader(const CString& token) {
  return new CHttpHeader{u"Authorization", CString(u"GoogleLogin auth=") + token};
}

// Every request goes out unconditional, with the current token only.
void CPellumSync::PrepareRequest(bool withUserAgent) {
  m_downloader->ResetRequestState();
  if (withUserAgent) m_downloader->SetUserAgent(kUserAgent);
  m_downloader->ClearRequestHeaders();
  // The header is built from m_authToken at this moment, so any login has to come before this
  // call.
  m_downloader->AddRequestHeader(MakeAuthHeader(m_authToken));
}

int CPellumSync::Authenticate() {
  WriteRunLog(u"CPellumSync::Authenticate()");
  // The lock is recursive because the request methods call Authenticate while they already hold
  // it.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Emptied first, so that a failed login leaves no old token behind.
  m_authToken.Empty();
  if (!m_downloader) return 0;
  CString body;
  body.Format(u"accountType=GOOGLE&Email=%s&Passwd=%s&service=reader&source=Tarvel", m_email.GetString(),
              m_password.GetString());
  m_downloader->ResetRequestState();
  m_downloader->SetUserAgent(kUserAgent);
  CString url = m_clientLoginUrl;
  CString answer;
  if (!m_downloader->Post(url, body, answer)) return 0;
  m_authToken = ParseClientLoginAnswer(answer);
  if (m_authToken.IsEmpty()) {
    WriteRunLog(u"CPellumSync::Authenticate() no token in the answer");
    return 0;
  }
  WriteRunLog(u"CPellumSync::Authenticate() token obtained");
  return 1;
}

int CPellumSync::GetToken() {
  WriteRunLog(u"CPellumSync::GetToken()");
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_downloader) return 0;
  PrepareRequest(false);
  m_editToken.Empty();
  return m_downloader->GetHttpString(m_readerApiBaseUrl + u"/token", m_editToken);
}

int CPellumSync::GetSubscriptions(const CString& file) {
  WriteRunLog(u"CPellumSync::GetSubscriptions()");
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_downloader) return 0;
  m_downloader->ResetRequestState();
  // The login sends its own request through the same downloader, so it must finish before
  // PrepareRequest sets up this one.
  if (m_authToken.IsEmpty()) Authenticate();
  CString url = m_readerApiBaseUrl + u"/subscription/list?output=xml";
  PrepareRequest(true);
  return m_downloader->SaveHttpObject(url, file);
}

// Makes at most two attempts: when the first yields 0, it drops the token and calls itself with
// retried set to 1, which logs in again and cannot repeat further.
int CPellumSync::DownloadFeed(const CString& feedId, const CString& file, int count, int retried) {
  WriteRunLog(u"CPellumSync::DownloadFeed()");
  int result = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_downloader) return 0;
    m_downloader->ResetRequestState();
    if (m_authToken.IsEmpty()) Authenticate();
    if (!m_authToken.IsEmpty()) {
      CString url;
      // Escaping turns a question mark in the feed id into %3F, so the id cannot start the query
      // early; its slashes stay as they are.
      url.Format(u"%s/atom/feed/%s?n=%d", m_readerBaseUrl.GetString(), EscapePathValue(feedId).GetString(), count);
      PrepareRequest(true);
      result = m_downloader->SaveHttpObject(url, file);
    }
  }
  // A terminated request is not repeated, or stopping it would just start another one.
  if (!result && !retried && !m_downloader->IsTerminated()) {
    WriteRunLog(u"CPellumSync::DownloadFeed() retrying again");
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      m_authToken.Empty();
    }
    return DownloadFeed(feedId, file, count, 1);
  }
  return result;
}

int CPellumSync::SyncItem(const CString& itemId, int markRead, int retried) {
  WriteRunLog(u"CPellumSync::SyncItem()");
  int result = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_downloader) return 0;
    if (m_authToken.IsEmpty() && !Authenticate()) return 0;  // no account: nothing is sent, nothing retried
    // GetToken sends m_authToken, so the login above comes first. A failure here still reaches the
    // retry below, whereas a failed login has already returned.
    if (m_editToken.IsEmpty() && !GetToken()) {
      result = 0;
    } else {
      // Slashes in the state name become %2F in the form body.
      CString state = EscapeFormValue(markRead ? kReadState : kKeptUnreadState);
      CString body;
      body.Format(u"i=%s&a=%s&T=%s", EscapeFormValue(itemId).GetString(), state.GetString(), m_editToken.GetString());
      PrepareRequest(false);
      CString url = m_readerApiBaseUrl + u"/edit-tag";
      CString answer;
      result = m_downloader->Post(url, body, answer);
    }
  }
  if (!result && !retried && !m_downloader->IsTerminated()) {
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      m_authToken.Empty();
    }
    return SyncItem(itemId, markRead, 1);
  }
  return result;
}

int CPellumSync::GetReadingList(const CString& file) {
  WriteRunLog(u"CPellumSync::GetSubscriptions()");  // the reading list shares the subscription list's log line
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_downloader) return 0;
  m_downloader->ResetRequestState();
  if (m_authToken.IsEmpty()) Authenticate();
  SYSTEMTIME now {};
  GetSystemTime(&now);
  int seconds = SystemTimeToSeconds(now, nullptr);
  CString url;
  // The ot value is the current UTC time less 86400 seconds, one day: at second 1000000 it is
  // 913600.
  url.Format(u"https://%s/reader/atom/user/-/state/com.google/reading-list?xt=user/-/state/com.google/read"
             u"&n=1000&r=o&ot=%d",
             m_serviceHost.GetString(), seconds - 86400);
  PrepareRequest(true);
  return m_downloader->SaveHttpObject(url, file);
}

int CPellumSync::DownloadFile(const CString& url, const CString& file) {
  WriteRunLog(u"CPellumSync::DownloadFile()");
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_downloader) return 0;
  m_downloader->ResetRequestState();
  m_downloader->SetUserAgent(kUserAgent);
  // Drops headers left by an earlier request, so the account's token does not travel to an
  // arbitrary address.
  m_downloader->ClearRequestHeaders();
  CString address = url;
  return m_downloader->SaveHttpObject(address, file);
}

void CPellumSync::SetProxy(CString proxy) {
  WriteRunLog(u"CPellumSync::SetProxy()");
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_downloader) m_downloader->SetProxy(proxy);
}

void CPellumSync::Terminate() {
  WriteRunLog(u"CPellumSync::Terminate()");
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_downloader) m_downloader->Terminate();
}

void CPellumSync::ComputeHash(CString text) {
  WriteRunLog(u"CPellumSync::ComputeHash()");
  Sha1Context context;
  Sha1Reset(&context);
  Sha1Input(&context, text.GetString(), static_cast<unsigned int>(text.GetLength()));
  BYTE digest[20] = {};
  Sha1Result(&context, digest);
  static const char kHex[] = "0123456789abcdef";
  m_hash.Empty();
  for (unsigned int i = 0; i < 20; ++i) {
    // The low half of a byte is written before the high half: 0x4A becomes "a4". The 20 bytes give
    // 40 characters.
    m_hash += static_cast<WCHAR>(kHex[digest[i] & 0x0F]);
    m_hash += static_cast<WCHAR>(kHex[digest[i] >> 4]);
  }
}
