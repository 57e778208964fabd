// The article file of one channel ("\ChNNN\ChNNN.bin"): a plain sequence of ArticleRecord with no header.
//
// Objects are short-lived: make one for a task, Open, work, destroy. Every operation opens the file exclusively and
// closes it before it returns; when another object holds the file, the operation waits for it (about two seconds,
// reopening at each try) and then reports failure. Links and ids are cut to ArticleKeyMaxChars characters when
// written and when looked up.
#pragma once

#include <afx.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ArticleRecord.h"
#include "ByteBuffer.h"

struct RecordSpan;

// A record waiting in the object to be appended by SaveBufToFile.
using PendingArticle = ArticleRecord;

class CRSSBinFile {
public:
  // readLimit nonzero: ArticlesNumber is Settings "ArticlesNumber" (default 50), kept within 1..500, or
  // ArticlesNumberUnknown when the settings cannot be read; else 0.
  explicit CRSSBinFile(int readLimit = 1);
  // The first two numbers are not used.
  CRSSBinFile(int unused1, int unused2, int readLimit);
  virtual ~CRSSBinFile();
  CRSSBinFile(const CRSSBinFile&) = delete;
  CRSSBinFile& operator=(const CRSSBinFile&) = delete;

  // Sets the path and drops the loaded copy; load reads the whole file into memory (later reads use the copy);
  // buildIndex builds the date index of the purge.
  void Open(const WCHAR* path, int buildIndex, int load);
  CString GetPath() const;
  // (Re)reads the whole file into the loaded copy; 0 (and no copy) when it can't be read.
  int LoadAll();
  int IsLoaded() const { return m_loaded ? 1 : 0; }

  // Current record: none, fields emptied. Returns 1.
  int Reset();
  // Live record n (counting from 0) into the current fields; 0 and emptied fields when there is none.
  // The current record number is not changed.
  int ReadRecord(int n);
  // The next live record becomes current; 0 at the end (the current record is read again).
  int MoveNext();
  // The first live record whose link equals link, or whose title equals a non-empty title, becomes current.
  int FindItem(const WCHAR* link, const WCHAR* title);
  // With a non-empty id: whether a live record has that id; otherwise whether a live record has the link and,
  // for a non-empty title, a live record has the title. The lists are built at the first call (or by
  // BuildLookupLists) and kept until the path changes. -1 (GetLastError tells why) when the file exists but could
  // not be read when the lists were built; the call does not read it again.
  int IsKnownItem(const WCHAR* link, const WCHAR* title, const WCHAR* id);
  void BuildLookupLists();

  // Queues a record for SaveBufToFile.
  void AddPendingItem(const WCHAR* title, const WCHAR* link, const WCHAR* id, const WCHAR* date, DWORD readFlag,
                      DWORD type, const WCHAR* description, const WCHAR* pageFileName);
  int GetPendingCount() const { return static_cast<int>(m_pending.size()); }
  // Appends the queued records in queue order (the file is created when missing). 1 when all were written; 0 when
  // the file could not be opened or written, and then the file is as before and the records stay queued.
  int SaveBufToFile();
  // Appends one record; with the date index built it also keeps the channel within ArticlesNumber.
  int AddChannelItem(const WCHAR* title, const WCHAR* link, const WCHAR* id, const WCHAR* date, DWORD readFlag,
                     DWORD type, const WCHAR* description, const WCHAR* pageFileName);

  // Sets "Type" or "ReadFlag" of every live record with that link (an empty link means the records with an empty
  // link, never all of them). ReadFlag changes only 0<->2 and 1<->3; 9999 turns 0 into 1. Type changes whenever it
  // differs. 1 when any record changed. Afterwards the current record is none and a loaded copy is read again.
  int SetIntValue(const WCHAR* link, const WCHAR* name, DWORD value);
  // The same for every live record of the file (the mark-all commands).
  int SetIntValueAll(const WCHAR* name, DWORD value);
  // Marks read every live record whose link is one of links, keeping the full-text mark (0 becomes 2, 1 becomes 3),
  // in one pass over the file. 1 when any record changed.
  int MarkLinksRead(const std::vector<CString>& links);

  // With a loaded copy held: rewrites the file as it is now, without the records whose Type is 0x80000000; the
  // new contents go to a temporary file that replaces the old one, so a failed write leaves the old file.
  // The loaded copy then holds the compacted file. 1 when the file was rewritten or had nothing to drop; 0 when no
  // copy is held or the file could not be read or replaced.
  int SaveToDisk();

  // Date index: the channel's live articles (not the error article), oldest first; articles whose date is empty or
  // longer than 30 characters, or whose link is empty or 260 characters or longer, count as the oldest.
  // 1 when the entry was placed by its date, 0 when it was placed among the oldest.
  int AddToDateIndex(const WCHAR* date, const WCHAR* link);
  int GetDateIndexCount() const { return static_cast<int>(m_index.size()); }
  CString GetDateIndexLink(int i) const;
  // Keeps the newest ArticlesNumber articles of the file as it is now (the index must have been built by Open) and
  // deletes the older ones with their files; with oldestOnly only the oldest of them. 1 when articles were deleted;
  // 0 when none was beyond the limit, the limit is ArticlesNumberUnknown, or the file could not be changed.
  int DeleteOldest(int oldestOnly);
  // Deletes the article's own files (its page, the pictures named after the page's base, the pictures its text
  // names that no other live article names) and marks every live record with that link deleted. 1 when a record
  // changed; 0 when no live record has the link or the file could not be changed. The error article has no files.
  int DeleteArticle(const WCHAR* link);

  // The current record; callers read the current article through these.
  CString title;
  CString link;
  CString date;
  CString description;
  DWORD ReadFlag = 0;
  DWORD Type = 0;
  CString pageFileName;
  CString id;
  int currentRecord = -1;
  int ArticlesNumber = 0;
  static constexpr int ArticlesNumberUnknown = INT_MIN;

private:
  struct IndexEntry {
    std::u16string date;
    CString link;
    bool dated = false;
  };

  void ClearCurrent();
  void SetCurrent(const uint8_t* data, const RecordSpan& span);
  void DropLoaded();
  void ReloadIfLoaded();
  bool ReadFileNow(ByteBuffer& out);
  // Live record n, counting from the record at from, whose live number is fromNumber.
  int FindLiveRecord(const ByteBuffer& data, size_t from, int fromNumber, int n, RecordSpan& span) const;
  void SetCursor(int number, const RecordSpan& span);
  // The records with the link key, or one of keys, or all; alternative is a second ReadFlag value for a record
  // that value does not change (the same value for none).
  int ApplyIntValue(const CString* key, const std::unordered_set<std::u16string>* keys, const WCHAR* name,
                    DWORD value, DWORD alternative);
  int AppendRecords(const std::vector<ArticleRecord>& records);
  void BuildDateIndex();
  void InsertIndexEntry(IndexEntry entry);
  int DeleteRecords(std::vector<IndexEntry> victims, bool oldestOnly);

  std::vector<PendingArticle> m_pending;
  std::unordered_set<std::u16string> m_links;
  std::unordered_set<std::u16string> m_titles;
  std::unordered_set<std::u16string> m_ids;
  bool m_lookupBuilt = false;
  DWORD m_lookupError = ERROR_SUCCESS;
  ByteBuffer m_copy;
  bool m_loaded = false;
  // Where the walk of the loaded copy last stood: live record number, its offset and size.
  int m_cursorNumber = -1;
  size_t m_cursorOffset = 0;
  size_t m_cursorSize = 0;
  std::vector<IndexEntry> m_index;
  int m_undatedCount = 0;
  int m_indexBuilt = 0;
  CString m_path;
};

// CRSSBinFile::SetIntValue with the names "Type" and "ReadFlag".
int SetArticleType(CRSSBinFile* file, const WCHAR* link, DWORD value);
int SetArticleReadFlag(CRSSBinFile* file, const WCHAR* link, DWORD value);
int SetArticleType(CRSSBinFile& file, const WCHAR* link, DWORD value);
int SetArticleReadFlag(CRSSBinFile& file, const WCHAR* link, DWORD value);
