#include "CRSSBinFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AppFolder.h"
#include "ArticleFiles.h"
#include "ArticleRecordFormat.h"
#include "ExclusiveFile.h"
#include "FeedDates.h"
#include "ReplacementFile.h"
#include "RunLog.h"

namespace {

constexpr int kDefaultArticlesNumber = 50;
constexpr int kMaxArticlesNumber = 500;
// Appends gather records into blocks of this size.
constexpr size_t kBatchBytes = 32768;
// Index entries: dates of at most 30 characters, links of at most 259.
constexpr int kIndexDateMaxChars = 30;
constexpr int kIndexLinkMaxChars = 259;

int ClampArticlesNumber(int n) { return std::clamp(n, 1, kMaxArticlesNumber); }

// The setting within 1..500, or ArticlesNumberUnknown when the settings cannot be read.
int ReadArticlesNumberSetting() {
  DWORD value = kDefaultArticlesNumber;
  if (!ReadSettingDword(u"ArticlesNumber", kDefaultArticlesNumber, value)) {
    WriteRunLog(u"CRSSBinFile: the settings cannot be read; no article is purged.");
    return CRSSBinFile::ArticlesNumberUnknown;
  }
  return ClampArticlesNumber(static_cast<int>(value));
}

bool IsErrorArticle(const uint8_t* data, const RecordSpan& span) {
  return (span.type & ArticleKindMask) == ArticleKindError ||
         FieldEquals(data, span.linkPos, span.linkBytes, CString(ErrorArticleLink));
}

std::u16string Units(const CString& text) {
  return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool IsDatedEntry(const CString& date, const CString& link) {
  return !date.IsEmpty() && date.GetLength() <= kIndexDateMaxChars && !link.IsEmpty() &&
         link.GetLength() <= kIndexLinkMaxChars;
}

// The live records of data, in file order, up to the first damaged one.
std::vector<RecordSpan> LiveRecords(const ByteBuffer& data) {
  std::vector<RecordSpan> live;
  RecordSpan span;
  for (size_t offset = 0; ParseRecordSpan(data.data(), data.size(), offset, span); offset += span.size)
    if (IsLiveArticleType(span.type)) live.push_back(span);
  return live;
}

ArticleRecord MakeRecord(const WCHAR* title, const WCHAR* link, const WCHAR* id, const WCHAR* date, DWORD readFlag,
                         DWORD type, const WCHAR* description, const WCHAR* pageFileName) {
  ArticleRecord record;
  record.title = title ? title : u"";
  record.link = link ? link : u"";
  record.id = id ? id : u"";
  record.date = date ? date : u"";
  record.readFlag = readFlag;
  record.type = type;
  record.description = description ? description : u"";
  record.pageFileName = pageFileName ? pageFileName : u"";
  return record;
}

// A ReadFlag change that the file allows; 9999 turns 0 into 1 and from then on stands for 1.
bool ReadFlagChangeDue(DWORD stored, DWORD& value, DWORD& written) {
  if (value == ReadFlagFullTextArrived) {
    if (stored != ReadFlagUnread) return false;
    value = ReadFlagUnreadFullText;
    written = value;
    return true;
  }
  if (stored == value) return false;
  bool allowed = (stored == 0 && value == 2) || (stored == 2 && value == 0) || (stored == 1 && value == 3) ||
                 (stored == 3 && value == 1);
  written = value;
  return allowed;
}

// The buffer of the last loaded copy a thread dropped, kept for the next object of that thread: objects live for
// one task, and a fresh buffer of the file's size costs a page fault per page at every open.
constexpr size_t kSpareCopyMaxBytes = 8u << 20;
struct SpareCopy {
  ByteBuffer buffer;
  ~SpareCopy();
};
thread_local SpareCopy t_spareCopy;
// Set once the thread's spare is gone (an object destroyed late in the thread's end then frees its own buffer).
thread_local bool t_spareGone = false;
SpareCopy::~SpareCopy() { t_spareGone = true; }

void ParkCopy(ByteBuffer& copy) {
  if (!t_spareGone && copy.capacity() > t_spareCopy.buffer.capacity() && copy.capacity() <= kSpareCopyMaxBytes)
    copy.swap(t_spareCopy.buffer);
  copy.clear();
  copy.shrink_to_fit();
}

void TakeSpareCopy(ByteBuffer& copy) {
  if (!t_spareGone && copy.capacity() < t_spareCopy.buffer.capacity()) copy.swap(t_spareCopy.buffer);
}

}  // namespace

CRSSBinFile::CRSSBinFile(int readLimit) {
  if (readLimit) ArticlesNumber = ReadArticlesNumberSetting();
}

CRSSBinFile::CRSSBinFile(int, int, int readLimit) : CRSSBinFile(readLimit) {}

CRSSBinFile::~CRSSBinFile() {
  DropLoaded();
  if (!m_pending.empty())
    WriteRunLogF(u"CRSSBinFile: %d pending records not written - %s", static_cast<int>(m_pending.size()),
                 m_path.GetString());
}

void CRSSBinFile::ClearCurrent() {
  title.Empty();
  link.Empty();
  date.Empty();
  description.Empty();
  ReadFlag = 0;
  Type = 0;
  pageFileName.Empty();
  id.Empty();
}

void CRSSBinFile::SetCurrent(const uint8_t* data, const RecordSpan& span) {
  Type = span.type;
  ReadFlag = span.readFlag;
  AssignFieldText(title, data, span.titlePos, span.titleBytes);
  AssignFieldText(link, data, span.linkPos, span.linkBytes);
  AssignFieldText(id, data, span.idPos, span.idBytes);
  AssignFieldText(date, data, span.datePos, span.dateBytes);
  AssignFieldText(description, data, span.descriptionPos, span.descriptionBytes);
  AssignFieldText(pageFileName, data, span.pagePos, 2 * ArticlePageNameUnits);
}

void CRSSBinFile::DropLoaded() {
  ParkCopy(m_copy);
  m_loaded = false;
  m_cursorNumber = -1;
  m_cursorOffset = 0;
}

void CRSSBinFile::SetCursor(int number, const RecordSpan& span) {
  m_cursorNumber = number;
  m_cursorOffset = span.offset;
  m_cursorSize = span.size;
}

void CRSSBinFile::ReloadIfLoaded() {
  if (m_loaded) LoadAll();
}

bool CRSSBinFile::ReadFileNow(ByteBuffer& out) {
  HANDLE file = OpenAndReadWhole(m_path, GENERIC_READ, OPEN_EXISTING, out);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void CRSSBinFile::Open(const WCHAR* path, int buildIndex, int load) {
  CString newPath(path ? path : u"");
  if (newPath != m_path) {
    m_links.clear();
    m_titles.clear();
    m_ids.clear();
    m_lookupBuilt = false;
    m_lookupError = ERROR_SUCCESS;
  }
  m_path = newPath;
  DropLoaded();
  if (load) LoadAll();
  if (buildIndex && !m_path.IsEmpty()) BuildDateIndex();
}

CString CRSSBinFile::GetPath() const { return m_path; }

int CRSSBinFile::LoadAll() {
  DropLoaded();
  TakeSpareCopy(m_copy);
  if (!ReadFileNow(m_copy)) {
    DropLoaded();
    return 0;
  }
  m_loaded = true;
  return 1;
}

int CRSSBinFile::Reset() {
  ClearCurrent();
  currentRecord = -1;
  return 1;
}

int CRSSBinFile::FindLiveRecord(const ByteBuffer& data, size_t from, int fromNumber, int n, RecordSpan& span) const {
  int number = fromNumber;
  for (size_t at = from; ParseRecordSpan(data.data(), data.size(), at, span); at += span.size) {
    if (!IsLiveArticleType(span.type)) continue;
    if (number == n) return 1;
    ++number;
  }
  return 0;
}

int CRSSBinFile::ReadRecord(int n) {
  if (n < 0) {
    ClearCurrent();
    return 0;
  }
  ByteBuffer scratch;
  const ByteBuffer* data = &m_copy;
  if (!m_loaded) {
    if (!ReadFileNow(scratch)) {
      ClearCurrent();
      return 0;
    }
    data = &scratch;
  }
  // In the loaded copy the walk goes on from the record last read: the next one starts where it ends.
  size_t from = 0;
  int fromNumber = 0;
  if (m_loaded && m_cursorNumber >= 0 && m_cursorNumber <= n) {
    from = m_cursorNumber < n ? m_cursorOffset + m_cursorSize : m_cursorOffset;
    fromNumber = m_cursorNumber < n ? m_cursorNumber + 1 : m_cursorNumber;
  }
  RecordSpan span;
  if (!FindLiveRecord(*data, from, fromNumber, n, span)) {
    ClearCurrent();
    return 0;
  }
  SetCurrent(data->data(), span);
  if (m_loaded) SetCursor(n, span);
  return 1;
}

int CRSSBinFile::MoveNext() {
  if (ReadRecord(currentRecord + 1)) {
    ++currentRecord;
    return 1;
  }
  ReadRecord(currentRecord);
  return 0;
}

int CRSSBinFile::FindItem(const WCHAR* linkText, const WCHAR* titleText) {
  CString key = CutArticleKey(linkText);
  CString wantedTitle(titleText ? titleText : u"");
  ByteBuffer scratch;
  const ByteBuffer* data = &m_copy;
  if (!m_loaded) data = ReadFileNow(scratch) ? &scratch : nullptr;
  if (data) {
    RecordSpan span;
    int number = 0;
    for (size_t at = 0; ParseRecordSpan(data->data(), data->size(), at, span); at += span.size) {
      if (!IsLiveArticleType(span.type)) continue;
      if (FieldEquals(data->data(), span.linkPos, span.linkBytes, key) ||
          (!wantedTitle.IsEmpty() && FieldEquals(data->data(), span.titlePos, span.titleBytes, wantedTitle))) {
        SetCurrent(data->data(), span);
        currentRecord = number;
        if (m_loaded) SetCursor(number, span);
        return 1;
      }
      ++number;
    }
  }
  ReadRecord(currentRecord);
  return 0;
}

void CRSSBinFile::BuildLookupLists() {
  m_links.clear();
  m_titles.clear();
  m_ids.clear();
  m_lookupBuilt = true;
  m_lookupError = ERROR_SUCCESS;
  ByteBuffer scratch;
  const ByteBuffer* data = &m_copy;
  if (!m_loaded) {
    if (!ReadFileNow(scratch)) {
      // No file knows nothing; a file that cannot be read is not taken for an empty one.
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        m_lookupError = error ? error : ERROR_READ_FAULT;
        WriteRunLogF(u"CRSSBinFile: cannot read the article file (error %u) - %s",
                     static_cast<unsigned>(m_lookupError), m_path.GetString());
      }
      return;
    }
    data = &scratch;
  }
  for (const RecordSpan& span : LiveRecords(*data)) {
    const uint8_t* d = data->data();
    m_links.insert(Units(FieldText(d, span.linkPos, span.linkBytes)));
    m_titles.insert(Units(FieldText(d, span.titlePos, span.titleBytes)));
    m_ids.insert(Units(span.idBytes ? FieldText(d, span.idPos, span.idBytes) : CString()));
  }
}

int CRSSBinFile::IsKnownItem(const WCHAR* linkText, const WCHAR* titleText, const WCHAR* idText) {
  if (!m_lookupBuilt) BuildLookupLists();
  if (m_lookupError != ERROR_SUCCESS) {
    SetLastError(m_lookupError);
    return -1;
  }
  CString key = CutArticleKey(idText);
  if (!key.IsEmpty()) return m_ids.count(Units(key)) ? 1 : 0;
  if (!m_links.count(Units(CutArticleKey(linkText)))) return 0;
  if (titleText && titleText[0] && !m_titles.count(std::u16string(titleText))) return 0;
  return 1;
}

void CRSSBinFile::AddPendingItem(const WCHAR* titleText, const WCHAR* linkText, const WCHAR* idText,
                                 const WCHAR* dateText, DWORD readFlag, DWORD type, const WCHAR* descriptionText,
                                 const WCHAR* pageFileText) {
  m_pending.push_back(
      MakeRecord(titleText, linkText, idText, dateText, readFlag, type, descriptionText, pageFileText));
}

namespace {

// The record as the file stores it: keys cut, the date normalised and cut, the page name cut when encoded.
ArticleRecord StoredForm(const ArticleRecord& given) {
  ArticleRecord stored = given;
  stored.link = CutArticleKey(given.link);
  stored.id = CutArticleKey(given.id);
  WCHAR normalized[128] = {};
  if (NormalizeFeedDate(given.date, normalized)) {
    normalized[127] = 0;
    stored.date = normalized;
  }
  if (stored.date.GetLength() > ArticleDateMaxChars) stored.date = stored.date.Left(ArticleDateMaxChars);
  return stored;
}

// Keeps the bytes after the last whole record in a side file before a writer cuts them off.
bool SetAsideDamagedTail(const CString& path, const ByteBuffer& data, size_t wholeEnd) {
  if (wholeEnd >= data.size()) return true;
  CString sidePath = path + u".damaged";
  HANDLE side = CreateFile(sidePath, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (side == INVALID_HANDLE_VALUE) return false;
  bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  DWORD high = 0;
  DWORD low = GetFileSize(side, &high);
  uint64_t before = static_cast<uint64_t>(high) << 32 | low;
  bool ok = SeekFile(side, before) && WriteBytes(side, data.data() + wholeEnd, data.size() - wholeEnd);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  // A side file that could not take the bytes is left as it was (a new one is not left behind empty).
  if (!ok) TruncateFile(side, before);
  CloseHandle(side);
  if (!ok) {
    if (created) DeleteFile(sidePath);
    WriteRunLogF(u"CRSSBinFile: %d damaged bytes after the last whole record cannot be kept in %s; the file is not "
                 u"changed", static_cast<int>(data.size() - wholeEnd), sidePath.GetString());
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return false;
  }
  WriteRunLogF(u"CRSSBinFile: %d damaged bytes after the last whole record moved to %s", static_cast<int>(data.size() - wholeEnd),
               sidePath.GetString());
  return true;
}

}  // namespace

int CRSSBinFile::AppendRecords(const std::vector<ArticleRecord>& records) {
  ByteBuffer data;
  HANDLE file = OpenAndReadWhole(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, data);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Records appended after a damaged one could never be read: the damaged bytes go to a side file first.
  size_t end = WholeRecordsEnd(data.data(), data.size());
  if (end < data.size() && (!SetAsideDamagedTail(m_path, data, end) || !TruncateFile(file, end))) {
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return 0;
  }
  bool ok = SeekFile(file, end);
  std::vector<uint8_t> batch;
  batch.reserve(kBatchBytes);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; ok && i < records.size(); ++i) {
    bytes.clear();
    if (!EncodeRecord(StoredForm(records[i]), bytes)) {
      ok = false;
      break;
    }
    if (batch.size() + bytes.size() >= kBatchBytes) {
      ok = WriteBytes(file, batch.data(), batch.size());
      batch.clear();
    }
    if (!ok) break;
    if (bytes.size() >= kBatchBytes)
      ok = WriteBytes(file, bytes.data(), bytes.size());
    else
      batch.insert(batch.end(), bytes.begin(), bytes.end());
  }
  if (ok && !batch.empty()) ok = WriteBytes(file, batch.data(), batch.size());
  // A failed append leaves the file as it was, and the caller learns why (the cut back would reset it).
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!ok) TruncateFile(file, end);
  CloseHandle(file);
  if (!ok) SetLastError(error ? error : ERROR_WRITE_FAULT);
  return ok ? 1 : 0;
}

int CRSSBinFile::SaveBufToFile() {
  WriteRunLogF(u"SaveBufToFile() open file - %s", m_path.GetString());
  int result = AppendRecords(m_pending);
  // After a failure the file is as it was (and may still be held): the copy stays as it is.
  if (result) {
    m_pending.clear();
    ReloadIfLoaded();
  }
  return result;
}

int CRSSBinFile::AddChannelItem(const WCHAR* titleText, const WCHAR* linkText, const WCHAR* idText,
                                const WCHAR* dateText, DWORD readFlag, DWORD type, const WCHAR* descriptionText,
                                const WCHAR* pageFileText) {
  WriteRunLogF(u"AddChannelItem() open file - %s", m_path.GetString());
  std::vector<ArticleRecord> one{
      MakeRecord(titleText, linkText, idText, dateText, readFlag, type, descriptionText, pageFileText)};
  const ArticleRecord& record = one[0];
  int result = AppendRecords(one);
  if (result) ReloadIfLoaded();
  if (result && m_indexBuilt) {
    ArticleRecord stored = StoredForm(record);
    if ((stored.type & ArticleKindMask) != ArticleKindError && stored.link != ErrorArticleLink) {
      AddToDateIndex(stored.date, stored.link);
      if (GetDateIndexCount() > ClampArticlesNumber(ArticlesNumber)) DeleteOldest(0);
    }
  }
  return result;
}

int CRSSBinFile::SetIntValue(const WCHAR* linkText, const WCHAR* name, DWORD value) {
  CString key = CutArticleKey(linkText);
  return ApplyIntValue(&key, nullptr, name, value, value);
}

int CRSSBinFile::SetIntValueAll(const WCHAR* name, DWORD value) {
  return ApplyIntValue(nullptr, nullptr, name, value, value);
}

int CRSSBinFile::MarkLinksRead(const std::vector<CString>& links) {
  if (links.empty()) return 0;
  std::unordered_set<std::u16string> keys;
  for (const CString& link : links) keys.insert(Units(CutArticleKey(link)));
  return ApplyIntValue(nullptr, &keys, u"ReadFlag", ReadFlagRead, ReadFlagReadFullText);
}

int CRSSBinFile::ApplyIntValue(const CString* key, const std::unordered_set<std::u16string>* keys, const WCHAR* name,
                               DWORD value, DWORD alternative) {
  Reset();
  CString field(name ? name : u"");
  bool isType = field == u"Type";
  bool isReadFlag = field == u"ReadFlag";
  int changed = 0;
  ByteBuffer data;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (isType || isReadFlag) file = OpenAndReadWhole(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, data);
  if (file != INVALID_HANDLE_VALUE) {
    // Each sweep changes every due record; a 9999 that became 1 starts a new sweep from the first record.
    bool sweep = true;
    bool failed = false;
    while (sweep && !failed) {
      sweep = false;
      RecordSpan span;
      for (size_t at = 0; !failed && ParseRecordSpan(data.data(), data.size(), at, span); at += span.size) {
        if (!IsLiveArticleType(span.type)) continue;
        if (key && !FieldEquals(data.data(), span.linkPos, span.linkBytes, *key)) continue;
        if (keys && !keys->count(Units(FieldText(data.data(), span.linkPos, span.linkBytes)))) continue;
        size_t position = isType ? span.typePos : span.readFlagPos;
        DWORD stored = ReadLe32(data.data() + position);
        DWORD written = value;
        bool due;
        if (isType) {
          due = stored != value;
        } else {
          bool arrived = value == ReadFlagFullTextArrived;
          due = ReadFlagChangeDue(stored, value, written);
          if (due && arrived) sweep = true;
          // The second value applies to a record the first does not change.
          if (!due && alternative != value) due = ReadFlagChangeDue(stored, alternative, written);
        }
        if (!due) continue;
        if (!changed) WriteRunLogF(u"SetIntValue() open file - %s", m_path.GetString());
        uint8_t bytes[4];
        WriteLe32(bytes, written);
        if (!SeekFile(file, position) || !WriteBytes(file, bytes, 4)) {
          failed = true;
          break;
        }
        WriteLe32(data.data() + position, written);
        changed = 1;
        if (sweep) break;
      }
    }
    CloseHandle(file);
    // What was read, with the changes written, is the file as it is now.
    if (m_loaded) {
      m_copy.swap(data);
      m_cursorNumber = -1;
    }
  }
  ReadRecord(currentRecord);
  return changed;
}

int CRSSBinFile::SaveToDisk() {
  if (!m_loaded) return 0;
  WriteRunLogF(u"SaveToDisk() open file - %s", m_path.GetString());
  ByteBuffer data;
  HANDLE file = OpenAndReadWhole(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, data);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Compacted in place: the kept records move down over the dropped ones.
  RecordSpan span;
  size_t at = 0;
  size_t kept = 0;
  bool dropped = false;
  for (; ParseRecordSpan(data.data(), data.size(), at, span); at += span.size) {
    if (span.type == ArticleTypeDeleted) {
      dropped = true;
      continue;
    }
    if (kept != at) std::memmove(data.data() + kept, data.data() + at, span.size);
    kept += span.size;
  }
  bool damaged = at < data.size();
  if (!dropped && !damaged) {
    CloseHandle(file);
    m_copy.swap(data);
    m_cursorNumber = -1;
    return 1;
  }
  if (damaged && !SetAsideDamagedTail(m_path, data, at)) {
    CloseHandle(file);
    return 0;
  }
  data.resize(kept);
  // The new contents replace the file in one rename, made while the file and the temporary are still held.
  ReplacementFile out(m_path);
  bool ok = out.Create() && out.Write(data.data(), data.size()) && out.Commit();
  CloseHandle(file);
  if (!ok) {
    WriteRunLogF(u"CRSSBinFile: compaction not saved (error %u) - %s", static_cast<unsigned>(out.Error()),
                 m_path.GetString());
    SetLastError(out.Error());
    return 0;
  }
  m_copy.swap(data);
  m_cursorNumber = -1;
  return 1;
}

int CRSSBinFile::AddToDateIndex(const WCHAR* dateText, const WCHAR* linkText) {
  IndexEntry entry;
  CString entryDate(dateText ? dateText : u"");
  entry.link = linkText ? linkText : u"";
  entry.dated = IsDatedEntry(entryDate, entry.link);
  entry.date = Units(entryDate);
  bool dated = entry.dated;
  InsertIndexEntry(std::move(entry));
  return dated ? 1 : 0;
}

void CRSSBinFile::InsertIndexEntry(IndexEntry entry) {
  // Undated entries first, in the order they came; then the dated ones, each after the equal dates before it.
  if (!entry.dated) {
    m_index.insert(m_index.begin() + m_undatedCount, std::move(entry));
    ++m_undatedCount;
    return;
  }
  auto position = std::upper_bound(m_index.begin() + m_undatedCount, m_index.end(), entry,
                                   [](const IndexEntry& a, const IndexEntry& b) { return a.date < b.date; });
  m_index.insert(position, std::move(entry));
}

CString CRSSBinFile::GetDateIndexLink(int i) const {
  if (i < 0 || i >= static_cast<int>(m_index.size())) return CString();
  return m_index[static_cast<size_t>(i)].link;
}

void CRSSBinFile::BuildDateIndex() {
  m_index.clear();
  m_undatedCount = 0;
  Reset();
  ByteBuffer scratch;
  const ByteBuffer* data = &m_copy;
  if (!m_loaded) data = ReadFileNow(scratch) ? &scratch : nullptr;
  int live = 0;
  if (data) {
    for (const RecordSpan& span : LiveRecords(*data)) {
      ++live;
      if (IsErrorArticle(data->data(), span)) continue;
      AddToDateIndex(FieldText(data->data(), span.datePos, span.dateBytes), DecodeLink(data->data(), span));
    }
  }
  if (live > 0 && ReadRecord(live - 1)) currentRecord = live - 1;
  m_indexBuilt = 1;
}

int CRSSBinFile::DeleteOldest(int oldestOnly) {
  if (!m_indexBuilt) return 0;
  std::vector<IndexEntry> none;
  return DeleteRecords(std::move(none), oldestOnly != 0) > 0 ? 1 : 0;
}

int CRSSBinFile::DeleteArticle(const WCHAR* linkText) {
  IndexEntry target;
  target.link = CutArticleKey(linkText);
  target.dated = false;
  std::vector<IndexEntry> victims;
  victims.push_back(std::move(target));
  int marked = DeleteRecords(std::move(victims), false);
  return marked > 0 ? 1 : 0;
}

// With victims given: every live record with the victim's link. Without: the purge, the oldest articles of the
// file beyond ArticlesNumber (only the oldest one with oldestOnly). Everything is chosen and marked under one
// exclusive open of the file as it is now; the files of the marked articles go afterwards.
// Returns the number of records marked: 0 when there was nothing to delete or the file could not be changed.
int CRSSBinFile::DeleteRecords(std::vector<IndexEntry> victims, bool oldestOnly) {
  bool purge = victims.empty();
  // A limit that could not be read decides nothing.
  if (purge && ArticlesNumber == ArticlesNumberUnknown) return 0;
  ByteBuffer data;
  HANDLE file = OpenAndReadWhole(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, data);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const uint8_t* d = data.data();
  std::vector<RecordSpan> live = LiveRecords(data);
  std::vector<char> chosen(live.size(), 0);
  bool any = false;
  if (purge) {
    // Oldest first: undated entries in file order, then by date, equal dates in file order.
    struct Order {
      bool dated;
      std::u16string date;
      size_t index;
    };
    std::vector<Order> order;
    for (size_t i = 0; i < live.size(); ++i) {
      if (IsErrorArticle(d, live[i])) continue;
      CString entryDate = FieldText(d, live[i].datePos, live[i].dateBytes);
      CString entryLink = DecodeLink(d, live[i]);
      order.push_back({IsDatedEntry(entryDate, entryLink), Units(entryDate), i});
    }
    std::stable_sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
      if (a.dated != b.dated) return !a.dated;
      return a.dated && a.date < b.date;
    });
    size_t keep = static_cast<size_t>(ClampArticlesNumber(ArticlesNumber));
    size_t surplus = order.size() > keep ? order.size() - keep : 0;
    if (oldestOnly && surplus > 1) surplus = 1;
    for (size_t i = 0; i < surplus; ++i) chosen[order[i].index] = 1;
    any = surplus > 0;
  } else {
    for (size_t i = 0; i < live.size(); ++i)
      for (const IndexEntry& victim : victims)
        if (FieldEquals(d, live[i].linkPos, live[i].linkBytes, victim.link)) {
          chosen[i] = 1;
          any = true;
        }
  }
  int marked = 0;
  std::vector<ArticleRecord> deleted, surviving;
  if (any) {
    WriteRunLogF(u"SetIntValue() open file - %s", m_path.GetString());
    uint8_t bytes[4];
    WriteLe32(bytes, ArticleTypeDeleted);
    for (size_t i = 0; i < live.size(); ++i) {
      ArticleRecord record;
      DecodeRecord(d, live[i], record);
      bool wasChosen = chosen[i] != 0;
      if (wasChosen) {
        if (SeekFile(file, live[i].typePos) && WriteBytes(file, bytes, 4)) {
          WriteLe32(data.data() + live[i].typePos, ArticleTypeDeleted);
          ++marked;
        } else {
          wasChosen = false;
        }
      }
      (wasChosen ? deleted : surviving).push_back(std::move(record));
    }
  }
  CloseHandle(file);
  if (any) {
    std::vector<ArticleRecord> withFiles;
    for (ArticleRecord& record : deleted)
      if (record.link != ErrorArticleLink && (record.type & ArticleKindMask) != ArticleKindError)
        withFiles.push_back(std::move(record));
    DeleteArticleFiles(m_path, withFiles, surviving);
  }
  if (m_indexBuilt && marked > 0) {
    // The index now holds the articles that stay.
    m_index.clear();
    m_undatedCount = 0;
    for (const ArticleRecord& record : surviving)
      if (record.link != ErrorArticleLink && (record.type & ArticleKindMask) != ArticleKindError)
        AddToDateIndex(record.date, record.link);
  }
  if (m_loaded) {
    m_copy.swap(data);
    m_cursorNumber = -1;
  }
  Reset();
  return marked;
}

int SetArticleType(CRSSBinFile* file, const WCHAR* link, DWORD value) {
  return file ? file->SetIntValue(link, u"Type", value) : 0;
}

int SetArticleReadFlag(CRSSBinFile* file, const WCHAR* link, DWORD value) {
  return file ? file->SetIntValue(link, u"ReadFlag", value) : 0;
}

int SetArticleType(CRSSBinFile& file, const WCHAR* link, DWORD value) { return file.SetIntValue(link, u"Type", value); }

int SetArticleReadFlag(CRSSBinFile& file, const WCHAR* link, DWORD value) {
  return file.SetIntValue(link, u"ReadFlag", value);
}
