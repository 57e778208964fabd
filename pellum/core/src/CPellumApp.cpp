/*
 * MFC application object whose start-up reports success whatever the base class returns.
 */
#include "CPellumApp.h"

CPellumApp::CPellumApp() : CWinApp(nullptr) {}

BOOL CPellumApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}
