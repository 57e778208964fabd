/*
 * Holds the process-wide layout switch, which starts as the finger layout.
 */
#include "TouchEdition.h"

int g_bTouchEdition = 1;
