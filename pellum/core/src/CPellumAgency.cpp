#include "CPellumAgency.h"

#include <new>

#include <winsock2.h>

#include "CDownloader.h"
#include "CPellumSync.h"
#include "RunLog.h"
#include "ServiceEndpoints.h"

// Nothing is thrown across the library's interface: every operation catches what its callees might throw.
//
// The caller's strings come from another module, whose string code has an empty string of its own: this module's
// strings must never share or release it. So every string argument is taken by its text into a string of this
// module, and no string of this module is handed back.

namespace {

CString OwnText(const CString& text) { return CString(text.GetString(), text.GetLength()); }

}  // namespace

CPellumAgency::CPellumAgency() : m_downloader(nullptr), m_sync(nullptr) {
  WSADATA data;
  WSAStartup(MAKEWORD(1, 1), &data);
  try {
    m_downloader = new CDownloader();
  } catch (...) {
    m_downloader = nullptr;
  }
}

CPellumAgency::~CPellumAgency() {
  try {
    delete m_sync;
    m_sync = nullptr;
    delete m_downloader;
    m_downloader = nullptr;
  } catch (...) {
  }
  WSACleanup();
}

void CPellumAgency::Login(const CString& user, const CString& password) {
  if (!m_downloader) return;
  try {
    delete m_sync;
    m_sync = nullptr;
    m_sync = new CPellumSync(m_downloader, OwnText(user), OwnText(password), ReadServiceHost());
  } catch (...) {
    m_sync = nullptr;
  }
}

void CPellumAgency::GetSubscriptions(const CString& file) {
  if (!m_sync) return;
  try {
    m_downloader->ClearTerminated();
    m_sync->GetSubscriptions(OwnText(file));
  } catch (...) {
  }
}

int CPellumAgency::DownloadFeed(CString& feedId, const CString& file, int count) {
  if (!m_sync) return 0;
  try {
    m_downloader->ClearTerminated();
    return m_sync->DownloadFeed(OwnText(feedId), OwnText(file), count, 0);
  } catch (...) {
    return 0;
  }
}

int CPellumAgency::SyncItem(const CString& itemId, int markRead) {
  if (!m_sync) return 0;
  try {
    m_downloader->ClearTerminated();
    return m_sync->SyncItem(OwnText(itemId), markRead, 0);
  } catch (...) {
    return 0;
  }
}

void CPellumAgency::SetProxy(CString callerProxy) {
  try {
    CString proxy = OwnText(callerProxy);
    if (m_sync) {
      m_sync->SetProxy(proxy);
    } else if (m_downloader) {
      m_downloader->SetProxy(proxy);
    }
  } catch (...) {
  }
}

void CPellumAgency::EnableLog(int on) { SetRunLogEnabled(on ? 1 : 0); }

// Goes to the downloader, which lives as long as the agency, so it never meets a sync object that the worker
// thread is replacing; the running request's connection is shut down and its operation ends without a retry.
void CPellumAgency::Terminate() {
  try {
    if (m_downloader) m_downloader->Terminate();
  } catch (...) {
  }
}

int CPellumAgency::DownloadFile(CString& url, const CString& file, int&, CString&) {
  if (!m_downloader) return 0;
  try {
    delete m_sync;
    m_sync = nullptr;
    m_sync = new CPellumSync(m_downloader, CString(), CString(), ReadServiceHost());
    m_downloader->ClearTerminated();
    return m_sync->DownloadFile(OwnText(url), OwnText(file));
  } catch (...) {
    return 0;
  }
}
