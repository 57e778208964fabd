/*
 * Decides before a network action whether to go on, to give up or to wait for a connection. A
 * probe comes first, and its failure is broadcast before the user is asked. Only then does Connect
 * start the connection thread.
 */
#include "ConnectionCheck.h"

#include <MessageBox.h>

#include "ConnectionBroadcast.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"
#include "Translation.h"

CConnectionState theConnection;
const WCHAR kProbeAddress[] = u"http://www.example.com/";

int ProbeConnection(int proxy) {
  int result = theConnection.TestConnection(kProbeAddress, proxy);
  if (result == 0) {
    theConnection.Log(u"We can quickly connect to that path.");
    return 1;
  }
  // Negative results, a timed-out probe among them, broadcast 41; a result of 1 broadcasts 36.
  if (result < 0) {
    theConnection.Log(u"Unable using current network configuration.");
    BroadcastConnectionStatus(CONNMGR_STATUS_NORESOURCES);
  } else {
    theConnection.Log(u"No fast connection to that path.");
    BroadcastConnectionStatus(CONNMGR_STATUS_NOPATHTODESTINATION);
  }
  return 0;
}

int CheckConnection(HWND owner, int proxy) {
  if (ProbeConnection(proxy)) return 0;
  // With the setting off, the connection is started without a question.
  if (ReadSettingDword(kSettingUseFreeConnections, 1, u"")) {
    CString text = Translate(CString(u"No data connection available.  Are you sure you want to connect anyway?"));
    CString caption = Translate(CString(u"Confirm Connect"));
    if (MessageBox(owner, text, caption, MB_ICONQUESTION | MB_YESNO | MB_SETFOREGROUND) != IDYES) return 0;
  }
  // A connection that cannot even start is no reason to wait for one.
  return theConnection.Connect(kProbeAddress, proxy) == 0 ? 1 : 0;
}
