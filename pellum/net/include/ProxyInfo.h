// The proxy record: which proxy a connection goes through.
#pragma once

#include <afx.h>

enum ProxyType { PROXY_SOCKS4 = 0, PROXY_SOCKS5 = 1, PROXY_HTTP = 2 };

struct ProxyInfo {
  int type = -1;  // 0 SOCKS4, 1 SOCKS5, 2 HTTP proxy, any other value a direct connection
  CString host;  // host name or dotted IPv4 address
  int port = 0;
  BOOL useCredentials = FALSE;  // user (SOCKS4 and SOCKS5) and password (SOCKS5) are offered
  CString user;
  CString password;
};
