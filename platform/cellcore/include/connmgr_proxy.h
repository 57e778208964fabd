// The Connection Manager's proxy extension: the proxy of a connection, asked of its provider.
#pragma once

#include "connmgr.h"

#define CMPROXY_PROXYSERVER_MAXSIZE 256
#define CMPROXY_USERNAME_MAXSIZE 32
#define CMPROXY_PASSWORD_MAXSIZE 32
#define CMPROXY_EXTRAINFO_MAXSIZE 256
#define CMPROXY_PROXYOVERRIDE_MAXSIZE 64

struct PROXY_CONFIG {
  DWORD dwType;  // in: the kind asked for (CONNMGR_FLAG_PROXY_HTTP)
  BOOL dwEnable;
  WCHAR szProxyServer[CMPROXY_PROXYSERVER_MAXSIZE];
  WCHAR szUsername[CMPROXY_USERNAME_MAXSIZE];
  WCHAR szPassword[CMPROXY_PASSWORD_MAXSIZE];
  WCHAR szProxyOverride[CMPROXY_PROXYOVERRIDE_MAXSIZE];
  WCHAR szExtraInfo[CMPROXY_EXTRAINFO_MAXSIZE];
};

// {AF96B0BD-A481-482C-A094-A8448767A0C0}
extern const GUID IID_ConnPrv_IProxyExtension;
