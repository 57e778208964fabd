// One file of a folder listing.
#pragma once

#include "CString.h"
#include "WinTypes.h"

struct FileEntry {
  CString path;
  DWORD size = 0;
};
