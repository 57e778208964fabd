// A folder only the user can enter, inside the per-user runtime folder, for files that hold answers of a server.
#pragma once

#include <string>

// A new 0700 folder "<prefix>XXXXXX" in the runtime folder; empty on failure.
std::string CreatePrivateFolder(const char* prefix);
// Removes the folder and the files in it (not below).
void RemovePrivateFolder(const std::string& folder);
