// Files and folders of the phone's file system: modification checks, folder creation and removal, listings.
#pragma once

#include <vector>

#include <windows.h>

#include "CString.h"
#include "FileEntry.h"

BOOL GetLastWriteTime(const CString& path, FILETIME* lastWrite);
// Compares with the known time and keeps the file's one in it; a missing file counts as time zero.
BOOL HasFileChanged(const CString& path, FILETIME* known);
BOOL PathExists(const CString& path);
BOOL IsFolder(const CString& path);
// Creates every folder of the path; the text after the last backslash is a file name.
BOOL CreateFolderPath(const CString& path);
BOOL RemoveLastPathElement(CString& path);
void RemoveEmptyParentFolders(const CString& path, const CString& stopFolder);
void RemoveSubfolders(const CString& folder);
void ListFolderFiles(const CString& folder, std::vector<FileEntry>& list);
