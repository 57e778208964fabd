// Process-wide layout switch: non-zero selects the finger layout, 0 the soft-key layout.
#pragma once

extern int g_bTouchEdition;
