// The channel between a parent and a child it started: a stream socket whose child end is named by the variable
// below. The parent writes the command-line text (4-byte length, UTF-8) before the child runs; the child writes
// its 4-byte exit code as it ends.
#pragma once

#include <string>

#include "WinTypes.h"

#define TARVEL_PROCESS_CHANNEL "TARVEL_PROCESS_CHANNEL"

namespace process_channel {

// The child's side, taken at its start: the command-line text the parent gave (false when there is none).
bool ParentText(std::string& text);
// Hands the exit code to the parent, once; never blocks.
void WriteExitCode(DWORD code);

}  // namespace process_channel
