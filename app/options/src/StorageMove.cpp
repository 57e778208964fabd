/*
 * Moves the ChannelData folder to another data root in such a way that an interruption leaves one
 * whole tree. MoveDataRoot notes both roots in the settings as a journal, copies, calls commit to
 * switch the settings, and only then removes the old tree and clears the journal. If it was cut
 * short, FinishStorageMove finds the journal and removes the tree that the settings don't name.
 * The order of these steps is what makes that choice right.
 */
#include "StorageMove.h"

#include <afxwin.h>

#include <vector>

#include "AppFolder.h"
#include "OptionSettings.h"

namespace {

std::function<bool(StorageMovePhase)> g_phaseHook;
std::function<bool(const CString&)> g_copyFault;
std::function<CString()> g_listFileQuery;

const WCHAR kJournalFrom[] = u"StorageMoveFrom";
const WCHAR kJournalTo[] = u"StorageMoveTo";

// Thrown-free stop of a move at a phase, as a kill would leave it.
bool Stop(StorageMovePhase phase) { return g_phaseHook && g_phaseHook(phase); }

CString Trimmed(CString path) {
  // Stops at one character, so a lone "\" survives. "\Card/Tarvel/" becomes "\Card\Tarvel".
  while (path.GetLength() > 1 && (path[path.GetLength() - 1] == u'\\' || path[path.GetLength() - 1] == u'/'))
    path = path.Left(path.GetLength() - 1);
  path.Replace(u'/', u'\\');
  return path;
}

bool IsFolder(const CString& path) {
  DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

struct Entry {
  CString name;
  bool folder;
};

// Collects all entries and closes the search before returning, so callers can delete files while
// they go through the list. A missing folder gives an empty list.
std::vector<Entry> List(const CString& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATA data{};
  HANDLE find = FindFirstFile(folder + u"\\*", &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    CString name(data.cFileName);
    if (name == u"." || name == u"..") continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFile(find, &data));
  FindClose(find);
  return entries;
}

bool CopyOne(const CString& from, const CString& to, CString* error) {
  // TRUE makes CopyFile fail if the target exists, so a copy never overwrites a file.
  if ((g_copyFault && g_copyFault(from)) || !CopyFile(from, to, TRUE)) {
    *error = u"Could not copy " + from;
    return false;
  }
  return true;
}

// Copies the tree; stop set when the phase hook ended the move.
bool CopyTree(const CString& from, const CString& to, CString* error, bool* stop, bool* first) {
  if (!IsFolder(to) && !CreateDirectory(to, nullptr)) {
    *error = u"Could not make " + to;
    return false;
  }
  for (const Entry& e : List(from)) {
    if (e.folder) {
      if (!CopyTree(from + u"\\" + e.name, to + u"\\" + e.name, error, stop, first)) return false;
    } else {
      if (!CopyOne(from + u"\\" + e.name, to + u"\\" + e.name, error)) return false;
      // The flag is shared by the whole recursion, so the hook is asked once, after the first file
      // of the tree.
      if (*first) {
        *first = false;
        if (Stop(MoveCopying)) {
          *stop = true;
          return false;
        }
      }
    }
    if (*stop) return false;
  }
  return true;
}

// Removes what is in the folder, and the folder when removeSelf; stop set by the phase hook after the first file.
void RemoveTree(const CString& folder, bool removeSelf, bool* stop, bool* first) {
  // Calls without a hook pass null for stop and first. Failed deletions are passed over, and a
  // folder that still holds something stays, since RemoveDirectory takes only empty ones.
  for (const Entry& e : List(folder)) {
    CString path = folder + u"\\" + e.name;
    if (e.folder) {
      RemoveTree(path, true, stop, first);
    } else {
      DeleteFile(path);
      if (first && *first) {
        *first = false;
        if (Stop(MoveRemoving)) *stop = true;
      }
    }
    if (stop && *stop) return;
  }
  if (removeSelf) RemoveDirectory(folder);
}

// FinishStorageMove needs both values, so a journal with only one of them deleted already counts
// as cleared.
void ClearJournal() {
  DeleteSetting(kJournalFrom);
  DeleteSetting(kJournalTo);
}

}  // namespace

void SetStorageMovePhaseHook(std::function<bool(StorageMovePhase)> hook) { g_phaseHook = std::move(hook); }
void SetStorageCopyFault(std::function<bool(const CString&)> fault) { g_copyFault = std::move(fault); }
void SetChannelListFileQuery(std::function<CString()> query) { g_listFileQuery = std::move(query); }

bool IsSameRoot(const CString& a, const CString& b) { return Trimmed(a).CompareNoCase(Trimmed(b)) == 0; }

bool ChannelDataInUse(const CString& root) {
  CString data = Trimmed(root) + u"\\ChannelData";
  for (const Entry& e : List(data)) {
    if (e.folder) return true;
    if (e.name.CompareNoCase(u"Channels.opml") == 0) return true;
    // The length test keeps a file named just ".tpl" from counting.
    if (e.name.GetLength() > 4 && e.name.Right(4).CompareNoCase(u".tpl") == 0) return true;
  }
  return false;
}

bool MoveDataRoot(const CString& oldRoot, const CString& newRoot, const std::function<void()>& commit, CString* error) {
  CString from = Trimmed(oldRoot) + u"\\ChannelData", to = Trimmed(newRoot) + u"\\ChannelData";
  // Written before the first copy, so that a partial copy can always be traced to its move.
  WriteSettingText(kJournalFrom, Trimmed(oldRoot));
  WriteSettingText(kJournalTo, Trimmed(newRoot));
  bool stop = false, first = true;
  bool copied = CopyTree(from, to, error, &stop, &first);
  // Journal and partial copy stay, as after a kill, for FinishStorageMove to clear up.
  if (stop) return false;
  if (copied) {
    // The list the store holds may be the program folder's (no list in the old ChannelData).
    CString list = g_listFileQuery ? g_listFileQuery() : CString();
    CString target = to + u"\\Channels.opml";
    if (!list.IsEmpty() && GetFileAttributes(target) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributes(list) != INVALID_FILE_ATTRIBUTES)
      copied = CopyOne(list, target, error);
  }
  if (!copied) {
    // The settings still name the old root, which is untouched; only the contents of the new
    // ChannelData are removed, not the folder itself.
    RemoveTree(to, false, nullptr, nullptr);
    ClearJournal();
    return false;
  }
  if (Stop(MoveCopied)) return false;
  // The turning point: cut short before it, the copy is the tree to remove; after it, the old one
  // is.
  commit();
  if (Stop(MoveCommitted)) return false;
  // The copy has used up the flag; it is set again so that the hook is asked after the first
  // removal too.
  first = true;
  RemoveTree(from, false, &stop, &first);
  if (stop) return false;
  ClearJournal();
  return true;
}

void FinishStorageMove() {
  CString from = GetSettingText(kJournalFrom, u""), to = GetSettingText(kJournalTo, u"");
  if (from.IsEmpty() || to.IsEmpty()) return;
  ResetPathCache();
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  // The settings name the root that is whole: the other tree goes.
  if (IsSameRoot(root, to))
    RemoveTree(from + u"\\ChannelData", false, nullptr, nullptr);
  else if (IsSameRoot(root, from))
    RemoveTree(to + u"\\ChannelData", false, nullptr, nullptr);
  // If the root in force is neither of the two, no tree is removed, but the journal still goes.
  ClearJournal();
}
