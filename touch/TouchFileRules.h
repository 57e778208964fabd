// The file dialog's rules without windows: which entries it lists, how folders go up, how a saved name becomes
// a path, and the folder the next dialog opens in.
#pragma once

#include <windows.h>

#include <string>

#include "CWideStringBuffer.h"

// Whether the dialog lists the entry in that mode (folders always; files when saving, or loading ".opml").
bool FileDialogListsEntry(int mode, const WCHAR* name, bool folder);
// The parent of a folder that ends with a backslash; the root stays the root.
std::u16string FileDialogParentFolder(const std::u16string& folder);

enum FileNameCheck { FileNameGood, FileNameMissing, FileNameIllegal };
FileNameCheck CheckSaveName(const WCHAR* name);
// folder + name, with "." + extension added unless the name already ends with it (any case).
std::u16string SaveFilePath(const std::u16string& folder, const std::u16string& name, const std::u16string& extension);

// The folders the dialogs share in this process: where the next one opens, and the one running.
CWideStringBuffer& FileDialogLastFolder();
CWideStringBuffer& FileDialogCurrentFolder();
