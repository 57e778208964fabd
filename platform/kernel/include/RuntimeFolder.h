// The per-user runtime folder: the programs' sockets, named objects and the notification database live in it.
#pragma once

#include <string>

// $TARVEL_RUNTIME_DIR (made 0700 when missing), else $XDG_RUNTIME_DIR when it is the user's own and private, else
// a 0700 folder /tmp/tarvel-UID. Read on every call, so a test may move it. Empty when none can be had safely.
std::string GetUserRuntimeFolder();
