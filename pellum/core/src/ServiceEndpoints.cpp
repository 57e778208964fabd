/*
 * Chooses the service host from a registry setting and builds the service's HTTPS addresses from
 * it. ReadServiceHost checks the setting before use, because the URL functions join the host to
 * the path without checks of their own.
 */
#include "ServiceEndpoints.h"

#include "AppFolder.h"
#include "RunLog.h"

const WCHAR kDefaultServiceHost[] = u"www.google.com";

// Accepts a name with an optional port. Slashes, spaces and @ are refused, so the text cannot add
// a path or user part to a URL.
int IsValidServiceHost(const CString& host) {
  if (host.IsEmpty()) return 0;
  int colons = 0;
  for (int i = 0; i < host.GetLength(); ++i) {
    WCHAR c = host[i];
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'-' || c == u':';
    if (!ok) return 0;
    if (c == u':') ++colons;
  }
  if (colons > 1 || host[0] == u':' || host[0] == u'.' || host[0] == u'-') return 0;
  int colon = host.Find(u':');
  if (colon >= 0) {
    CString port = host.Mid(colon + 1);
    // Five digits at most keep the value below 100000; the range test then refuses "h:0" and
    // "h:70000".
    if (port.IsEmpty() || port.GetLength() > 5 || port.SpanIncluding(u"0123456789") != port) return 0;
    long value = 0;
    for (int i = 0; i < port.GetLength(); ++i) value = value * 10 + (port[i] - u'0');
    if (value < 1 || value > 65535) return 0;
  }
  return 1;
}

CString ReadServiceHost() {
  CString host = ReadRegistryString(u"ServiceHost", u"");
  host.Trim();
  if (host.IsEmpty()) return kDefaultServiceHost;
  // An unusable setting is logged and replaced by the default rather than stopping the caller.
  if (!IsValidServiceHost(host)) {
    WriteRunLogF(u"ServiceHost '%s' is not a host name; using %s", host.GetString(), kDefaultServiceHost);
    return kDefaultServiceHost;
  }
  return host;
}

CString ClientLoginUrl(const CString& host) { return CString(u"https://") + host + u"/accounts/ClientLogin"; }

CString ReaderBaseUrl(const CString& host) { return CString(u"https://") + host + u"/reader"; }

CString ReaderApiBaseUrl(const CString& host) { return CString(u"https://") + host + u"/reader/api/0"; }
