/*
 * Reads and writes values in the application profile's Settings section; while there is no
 * application object, reads give the caller's default and writes are dropped.
 */
#include "ReaderSettings.h"

#include "WinApp.h"

int ReaderSettingInt(LPCWSTR name, int defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? static_cast<int>(app->GetProfileInt(u"Settings", name, defaultValue)) : defaultValue;
}

CString ReaderSettingString(LPCWSTR name, LPCWSTR defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(u"Settings", name, defaultValue) : CString(defaultValue);
}

void WriteReaderSettingInt(LPCWSTR name, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(u"Settings", name, value);
}
