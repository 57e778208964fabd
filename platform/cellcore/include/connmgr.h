// The Connection Manager: mapping an address to a network, establishing, watching and releasing connections.
//
// On this platform the network is reachable at once, unless the file named by TARVEL_CONNMGR_STATE (read at each
// call) scripts another state, one setting a line ("#" starts a comment):
//   probe fast|none|timeout|mapfail   a disabled request reports CONNECTIONDISABLED / NOPATHTODESTINATION / nothing
//                                     ever; mapfail makes ConnMgrMapURL fail
//   status <delay ms> <status>        the statuses an enabled request goes through, each after the delay since the
//                                     one before (default: connected at once)
//   proxy <server> [<user> [<password>]]   the HTTP proxy the proxy extension reports
// A connection handle is waitable and signalled at each status change (auto-reset). Delays run on the platform
// clock. No address is ever contacted.
#pragma once

#include <windows.h>

#define CONNMGR_PARAM_GUIDDESTNET 0x1
#define CONNMGR_PARAM_MAXCOST 0x2
#define CONNMGR_PARAM_MINRCVBW 0x4
#define CONNMGR_PARAM_MAXCONNLATENCY 0x8

#define CONNMGR_FLAG_PROXY_HTTP 0x1
#define CONNMGR_FLAG_PROXY_WAP 0x2
#define CONNMGR_FLAG_PROXY_SOCKS4 0x4
#define CONNMGR_FLAG_PROXY_SOCKS5 0x8

#define CONNMGR_PRIORITY_USERINTERACTIVE 0x08000
#define CONNMGR_PRIORITY_HIPRIBKGND 0x0200
#define CONNMGR_PRIORITY_LOWBKGND 0x0008

#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_SUSPENDED 0x11
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21
#define CONNMGR_STATUS_CONNECTIONCANCELED 0x22
#define CONNMGR_STATUS_CONNECTIONDISABLED 0x23
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x24
#define CONNMGR_STATUS_WAITINGFORPATH 0x25
#define CONNMGR_STATUS_WAITINGFORPHONE 0x26
#define CONNMGR_STATUS_PHONEOFF 0x27
#define CONNMGR_STATUS_EXCLUSIVECONFLICT 0x28
#define CONNMGR_STATUS_NORESOURCES 0x29
#define CONNMGR_STATUS_CONNECTIONLINKFAILED 0x2A
#define CONNMGR_STATUS_AUTHENTICATIONFAILED 0x2B
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40
#define CONNMGR_STATUS_WAITINGFORRESOURCE 0x41
#define CONNMGR_STATUS_WAITINGFORNETWORK 0x42
#define CONNMGR_STATUS_WAITINGDISCONNECTION 0x80
#define CONNMGR_STATUS_WAITINGCONNECTIONABORT 0x81

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;  // only asks whether a connection could be made
  GUID guidDestNet;
  HWND hWnd;
  UINT uMsg;
  LPARAM lParam;
  ULONG ulMaxCost;
  ULONG ulMinRcvBw;
  ULONG ulMaxConnLatency;
};

// The network every address maps to here (the Internet).
extern const GUID IID_DestNetInternet;

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index);
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
// Waits (platform clock) until the connection is up (S_OK), has failed or the time-out ended (E_FAIL); the handle
// is returned in every case but a bad argument.
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
// cache: nonzero lets the platform keep the connection; the handle is closed.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);
HRESULT ConnMgrProviderMessage(HANDLE connection, const GUID* provider, DWORD* index, DWORD message1,
                               DWORD message2, PBYTE parameters, ULONG size);

// What tests look at: the cache flag of the last release and the connections not yet released.
LONG ConnMgrLastReleaseCache();
int ConnMgrOpenConnections();
