/*
 * Hands the process over to MonitorMain, whose result becomes the exit code.
 */
#include "MonitorMain.h"

int main() { return MonitorMain(); }
