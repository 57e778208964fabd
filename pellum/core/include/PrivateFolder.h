// A folder only the user can enter, inside the per-user runtime folder, for files that hold answers of a server.
#pragma once

#include <string>

// The per-user runtime folder ($XDG_RUNTIME_DIR when it is the user's own and private, else a 0700
// folder under /tmp); empty when none can be made safely.
std::string GetUserRuntimeFolder();
// A new 0700 folder "<prefix>XXXXXX" in the runtime folder; empty on failure.
std::string CreatePrivateFolder(const char* prefix);
// Removes the folder and the files in it (not below).
void RemovePrivateFolder(const std::string& folder);
