/*
 * Deletes the stored files of one channel: for channel 7 the Ch007*.* files in ChannelData\Ch007,
 * then that folder, then Ch007.tpl beside it.
 */
#include "ChannelFiles.h"

#include "AppFolder.h"
#include "CCeFileFind.h"

void DeleteChannelFiles(int channel) {
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString folder;
  folder.Format(u"%s\\ChannelData\\Ch%03d", root, channel);
  CString pattern;
  pattern.Format(u"%s\\Ch%03d*.*", (const WCHAR*)folder, channel);
  CCeFileFind find;
  int more = find.FindFile(pattern);
  while (more) {
    // FindNextFile loads the entry that the getters read and returns 0 on the last one, which is
    // why the body still runs for it.
    more = find.FindNextFile();
    if (find.IsDirectory()) continue;
    DeleteFile(folder + u"\\" + find.GetFileName());
  }
  find.Close();
  RemoveDirectory(folder);
  DeleteFile(folder + u".tpl");
}
