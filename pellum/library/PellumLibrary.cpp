// What the shared library builds when it is loaded: its application object, started at once.
#include "CPellumApp.h"

namespace {

CPellumApp g_pellumApp;
const BOOL g_pellumStarted = g_pellumApp.InitInstance();

}  // namespace
