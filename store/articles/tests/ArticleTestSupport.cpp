/*
 * Builds article records in memory, encodes them into raw file bytes, and reads files back either
 * as bytes or as the records a CRSSBinFile walk yields. Writing bypasses CRSSBinFile, so a test
 * can lay down deleted or undated records exactly as it wants them, while ReadAllLive goes through
 * the class and shows what a reader would see. A static object settles the settings folder before
 * any test runs, unless an environment variable marks the process as a child.
 */
#include "ArticleTestSupport.h"

#include <cstdlib>
#include <optional>

#include "ArticleRecordFormat.h"
#include "CRSSBinFile.h"
#include "TestSettings.h"

namespace {

// The registry of these tests lives in a folder of their own, never in the user's; a child of a test uses its
// parent's folder.
std::optional<ScopedConfigHome> g_configHome = getenv("TARVEL_ARTICLES_KILL_CHILD")
                                                  ? std::optional<ScopedConfigHome>()
                                                  : std::optional<ScopedConfigHome>(std::in_place);

}  // namespace

void PrintTo(const CString& text, std::ostream* out) {
  *out << '"';
  int n = text.GetLength();
  for (int i = 0; i < n && i < 200; ++i) {
    WCHAR c = text[i];
    if (c >= 0x20 && c < 0x7F)
      *out << static_cast<char>(c);
    else
      *out << "\\u" << std::hex << static_cast<int>(c) << std::dec;
  }
  if (n > 200) *out << "...(" << n << " units)";
  *out << '"';
}

void SetSettingDword(const WCHAR* name, DWORD value) { PutSettingDword(name, value); }

void DeleteSetting(const WCHAR* name) { RemoveSetting(name); }

// A file that cannot be opened gives an empty vector, just as an empty file does; pair it with
// ExistsNative where the difference matters.
std::vector<uint8_t> ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteNative(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Append mode creates a missing file but leaves the content of an existing one alone.
void TouchNative(const std::string& path) { std::ofstream out(path, std::ios::binary | std::ios::app); }

bool ExistsNative(const std::string& path) {
  std::error_code ignored;
  // The status is that of a link itself, so a link whose target is gone still counts as existing.
  // A failed lookup gives false instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

ArticleRecord Article(const char* title, const char* link, const char* date, DWORD readFlag, DWORD type,
                      const char* description, const char* page, const char* id) {
  ArticleRecord record;
  record.title = title;
  record.link = link;
  record.date = date;
  record.readFlag = readFlag;
  record.type = type;
  record.description = description;
  record.pageFileName = page;
  record.id = id;
  return record;
}

std::vector<uint8_t> RecordBytes(const ArticleRecord& record) {
  std::vector<uint8_t> bytes;
  EncodeRecord(record, bytes);
  return bytes;
}

void WriteRecords(const std::string& nativePath, const std::vector<ArticleRecord>& records) {
  std::vector<uint8_t> bytes;
  // Each call appends to the same buffer, so the records lie back to back in the order given.
  for (const ArticleRecord& record : records) EncodeRecord(record, bytes);
  WriteNative(nativePath, bytes);
}

std::vector<ArticleRecord> ReadAllLive(const CString& path, bool load) {
  CRSSBinFile file(1);
  // The fresh object makes the result come from the file as it is now, not from a copy that
  // another object loaded earlier.
  file.Open(path, 0, load ? 1 : 0);
  file.Reset();
  std::vector<ArticleRecord> records;
  while (file.MoveNext()) {
    ArticleRecord record;
    record.title = file.title;
    record.link = file.link;
    record.id = file.id;
    record.date = file.date;
    record.readFlag = file.ReadFlag;
    record.type = file.Type;
    record.description = file.description;
    record.pageFileName = file.pageFileName;
    records.push_back(record);
  }
  return records;
}

std::vector<CString> LinksOf(const std::vector<ArticleRecord>& records) {
  std::vector<CString> links;
  for (const ArticleRecord& record : records) links.push_back(record.link);
  return links;
}
