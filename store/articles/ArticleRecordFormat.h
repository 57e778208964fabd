// Reading and writing the bytes of one ArticleRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ArticleRecord.h"

// Where the fields of one whole record lie in a byte buffer.
struct RecordSpan {
  size_t offset = 0;  // of the length word
  size_t size = 0;    // 4 + record length
  DWORD type = 0;
  DWORD readFlag = 0;
  size_t typePos = 0, readFlagPos = 0;
  size_t titlePos = 0, titleBytes = 0;
  size_t linkPos = 0, linkBytes = 0;
  size_t idPos = 0, idBytes = 0;
  size_t datePos = 0, dateBytes = 0;
  size_t descriptionPos = 0, descriptionBytes = 0;
  size_t pagePos = 0;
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

uint32_t ReadLe32(const uint8_t* p);
void WriteLe32(uint8_t* p, uint32_t value);
