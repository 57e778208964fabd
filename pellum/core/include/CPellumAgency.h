// The one class the library Pellum exports: Google Reader sign-in, subscriptions, feeds and read state.
#pragma once

#include "CString.h"
#include "PellumExport.h"

class CDownloader;
class CPellumSync;

class PELLUM_EXPORT CPellumAgency {
public:
  CPellumAgency();
  ~CPellumAgency();
  CPellumAgency(const CPellumAgency&) = delete;
  CPellumAgency& operator=(const CPellumAgency&) = delete;

  // Replaces the account; nothing is sent until the next request. The service host is read here.
  void Login(const CString& user, const CString& password);
  void GetSubscriptions(const CString& file);
  // The caller's feed id is left as it was.
  int DownloadFeed(CString& feedId, const CString& file, int count);
  int SyncItem(const CString& itemId, int markRead);
  // "host:port" of an HTTP proxy, or empty for a direct connection; kept across Login.
  void SetProxy(CString proxy);
  void EnableLog(int on);
  // Safe from another thread: ends the running request; the agency stays usable.
  void Terminate();
  // Signs out and downloads any address into the file; the two reserved arguments are not touched.
  int DownloadFile(CString& url, const CString& file, int& reserved1, CString& reserved2);

private:
  CDownloader* m_downloader;
  CPellumSync* m_sync;
};
