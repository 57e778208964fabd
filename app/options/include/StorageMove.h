// Moving the data root's "ChannelData" tree to a new root under a journal, so that a kill at any point leaves
// one whole root that the settings name. The journal (old and new root) lives in the settings key.
#pragma once

#include <afx.h>

#include <functional>

enum StorageMovePhase { MoveCopying, MoveCopied, MoveCommitted, MoveRemoving };

// Test hook: called at each phase (MoveCopying after the first file); true stops the move there as a kill would.
void SetStorageMovePhaseHook(std::function<bool(StorageMovePhase)> hook);
// Test hook of the file layer: true makes the copy of that file fail.
void SetStorageCopyFault(std::function<bool(const CString& from)> fault);
// The list file the channel store holds (its path); none: the old root's "ChannelData\Channels.opml".
void SetChannelListFileQuery(std::function<CString()> query);

// True when the root's "ChannelData" holds a channel list, a channel folder or a .tpl file.
bool ChannelDataInUse(const CString& root);
// Same folder once mapped: case is ignored, as are trailing backslashes.
bool IsSameRoot(const CString& a, const CString& b);
// Journal, copy, commit (writes the settings that name the new root), removal of the old tree. On a failure
// before the commit the copy is removed, the old root kept whole, and error says what failed.
bool MoveDataRoot(const CString& oldRoot, const CString& newRoot, const std::function<void()>& commit, CString* error);
// At start, before the first load: a journal left by a kill is finished (the settings name the new root: the old
// tree goes) or undone (the copy goes).
void FinishStorageMove();
