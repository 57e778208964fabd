// Files of one channel under the data root's ChannelData folder.
#pragma once

#include <afx.h>

// Deletes the channel's files ("Ch%03d*.*" in its folder), the folder and its template "Ch%03d.tpl". Results are
// not reported: a folder that still holds other files stays.
void DeleteChannelFiles(int channel);
