// The monitor program: single instance by the mutex "Tarvel Monitor", the window thread, the scheduling loop.
#pragma once

// 0 when it ran until "Tarvel.Uninstall" or another monitor runs; 1 when its window could not be made.
int MonitorMain();
