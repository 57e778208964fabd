// Whole-folder operations of the channel data: the storage move and "delete all data". Neither follows a symbolic
// link: a link is moved or deleted as an entry of its own.
#pragma once

#include <afx.h>

#include <vector>

// Moves every file and folder below from into to (subfolders are created in to and removed from from when emptied);
// a file named skipName (ignoring case) stays. Returns the number of entries that could not be moved, each also
// named in the run log and, when notMoved is given, added to it as its source path.
int MoveFolderTree(const WCHAR* from, const WCHAR* to, const WCHAR* skipName, std::vector<CString>* notMoved = nullptr);

// Deletes every file below folder whose name does not end (ignoring case) in one of the given suffixes; folders stay.
void DeleteFolderFiles(const WCHAR* folder, const WCHAR* keepSuffix1, const WCHAR* keepSuffix2);
