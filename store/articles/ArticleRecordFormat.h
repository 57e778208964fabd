// Reading and writing the bytes of one ArticleRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ArticleRecord.h"

// Where the fields of one whole record lie in a byte buffer. Filled by ParseRecordSpan (left uninitialised before,
// since the walk makes one per record).
struct RecordSpan {
  size_t offset;  // of the length word
  size_t size;    // 4 + record length
  DWORD type;
  DWORD readFlag;
  size_t typePos, readFlagPos;
  size_t titlePos, titleBytes;
  size_t linkPos, linkBytes;
  size_t idPos, idBytes;
  size_t datePos, dateBytes;
  size_t descriptionPos, descriptionBytes;
  size_t pagePos;
};

// Parses the record at offset. False when fewer than 8 bytes remain, or when a length is negative, runs past the
// record or the data, or the fields do not add up to the record length: the record is damaged.
bool ParseRecordSpan(const uint8_t* data, size_t size, size_t offset, RecordSpan& span);

// The offset after the last whole record from the start: where a reader stops.
size_t WholeRecordsEnd(const uint8_t* data, size_t size);

// Text of a field up to its first zero unit.
CString FieldText(const uint8_t* data, size_t pos, size_t bytes);
// The same into target, reusing its buffer when it holds the only reference.
void AssignFieldText(CString& target, const uint8_t* data, size_t pos, size_t bytes);
// Whether the field's text equals text (exact, case-sensitive).
bool FieldEquals(const uint8_t* data, size_t pos, size_t bytes, const CString& text);
void DecodeRecord(const uint8_t* data, const RecordSpan& span, ArticleRecord& out);
CString DecodeLink(const uint8_t* data, const RecordSpan& span);

// Appends the record's bytes as given (link, id, date and page name already in their stored form: the page name
// is cut to 39 characters here). False when the record would not fit its 32-bit length.
bool EncodeRecord(const ArticleRecord& record, std::vector<uint8_t>& out);

// The file is little-endian, as is every machine the programs run on (checked where records are encoded).
inline uint32_t ReadLe32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}
inline void WriteLe32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }
