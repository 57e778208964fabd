#include "ArticleRecord.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ArticleRecordFormat.h"
#include "CRSSBinFile.h"

static_assert(std::endian::native == std::endian::little, "the article file's texts are copied as UTF-16LE");

const WCHAR ErrorArticleLink[] = u"http://127.0.0.1/lasterror";

CString CutArticleKey(const WCHAR* text) {
  if (!text) return CString();
  int n = 0;
  while (text[n] && n <= ArticleKeyMaxChars) ++n;
  if (n <= ArticleKeyMaxChars) return CString(text, n);
  n = ArticleKeyMaxChars;
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return CString(text, n);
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

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

namespace {

int16_t ReadLe16Signed(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  WriteLe32(b, value);
  out.insert(out.end(), b, b + 4);
}

void PutText(std::vector<uint8_t>& out, const CString& text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.GetString());
  out.insert(out.end(), p, p + 2 * static_cast<size_t>(text.GetLength()));
  out.push_back(0);
  out.push_back(0);
}

size_t TextBytes(const CString& text) { return 2 * (static_cast<size_t>(text.GetLength()) + 1); }

// Number of units before the first zero unit of a field.
size_t FieldUnits(const uint8_t* data, size_t pos, size_t bytes) {
  size_t units = bytes / 2;
  const uint8_t* p = data + pos;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= units; i += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero))) break;
  }
#endif
  for (; i + 4 <= units; i += 4) {
    uint64_t word;
    std::memcpy(&word, p + 2 * i, 8);
    if ((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) break;
  }
  for (; i < units; ++i)
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) return i;
  return units;
}

}  // namespace

bool ParseRecordSpan(const uint8_t* data, size_t size, size_t offset, RecordSpan& span) {
  if (offset > size || size - offset < 8) return false;
  uint32_t recordLength = ReadLe32(data + offset);
  if (recordLength < static_cast<uint32_t>(ArticleRecordFixedBytes) || recordLength > size - offset - 4) return false;
  size_t end = offset + 4 + recordLength;
  size_t p = offset + 4;
  auto room = [&](size_t n) { return end - p >= n; };

  span.offset = offset;
  span.size = 4 + static_cast<size_t>(recordLength);
  span.typePos = p;
  span.type = ReadLe32(data + p);
  p += 4;
  size_t title = ReadLe32(data + p);
  p += 4;
  if (!room(title)) return false;
  span.titlePos = p;
  span.titleBytes = title;
  p += title;
  if (!room(4)) return false;
  int linkBytes = ReadLe16Signed(data + p);
  int idBytes = ReadLe16Signed(data + p + 2);
  p += 4;
  if (linkBytes < 0 || idBytes < 0) return false;
  if (!room(static_cast<size_t>(linkBytes))) return false;
  span.linkPos = p;
  span.linkBytes = static_cast<size_t>(linkBytes);
  p += span.linkBytes;
  if (!room(static_cast<size_t>(idBytes))) return false;
  span.idPos = p;
  span.idBytes = static_cast<size_t>(idBytes);
  p += span.idBytes;
  if (!room(4)) return false;
  size_t date = ReadLe32(data + p);
  p += 4;
  if (!room(date)) return false;
  span.datePos = p;
  span.dateBytes = date;
  p += date;
  if (!room(8)) return false;
  span.readFlagPos = p;
  span.readFlag = ReadLe32(data + p);
  p += 4;
  size_t description = ReadLe32(data + p);
  p += 4;
  if (!room(description)) return false;
  span.descriptionPos = p;
  span.descriptionBytes = description;
  p += description;
  if (!room(2 * ArticlePageNameUnits)) return false;
  span.pagePos = p;
  p += 2 * ArticlePageNameUnits;
  return p == end;
}

size_t WholeRecordsEnd(const uint8_t* data, size_t size) {
  size_t offset = 0;
  RecordSpan span;
  while (ParseRecordSpan(data, size, offset, span)) offset += span.size;
  return offset;
}

CString FieldText(const uint8_t* data, size_t pos, size_t bytes) {
  size_t units = FieldUnits(data, pos, bytes);
  if (units == 0) return CString();
  CString text;
  WCHAR* buffer = text.GetBuffer(static_cast<int>(units));
  std::memcpy(buffer, data + pos, 2 * units);
  text.ReleaseBufferSetLength(static_cast<int>(units));
  return text;
}

void AssignFieldText(CString& target, const uint8_t* data, size_t pos, size_t bytes) {
  size_t units = bytes / 2;
  if (units == 0 || (data[pos] == 0 && data[pos + 1] == 0)) {
    target.Empty();
    return;
  }
  // One pass: each block is copied and tested for the terminator at once.
  WCHAR* buffer = target.GetBuffer(static_cast<int>(units));
  uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
  const uint8_t* p = data + pos;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= units; i += 8) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), block);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero))) break;
  }
#endif
  for (; i < units; ++i) {
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) break;
    out[2 * i] = p[2 * i];
    out[2 * i + 1] = p[2 * i + 1];
  }
  target.ReleaseBufferSetLength(static_cast<int>(i));
}

bool FieldEquals(const uint8_t* data, size_t pos, size_t bytes, const CString& text) {
  size_t units = FieldUnits(data, pos, bytes);
  if (units != static_cast<size_t>(text.GetLength())) return false;
  return units == 0 || std::memcmp(data + pos, text.GetString(), 2 * units) == 0;
}

CString DecodeLink(const uint8_t* data, const RecordSpan& span) {
  return FieldText(data, span.linkPos, span.linkBytes);
}

void DecodeRecord(const uint8_t* data, const RecordSpan& span, ArticleRecord& out) {
  out.type = span.type;
  out.readFlag = span.readFlag;
  out.title = FieldText(data, span.titlePos, span.titleBytes);
  out.link = FieldText(data, span.linkPos, span.linkBytes);
  out.id = span.idBytes ? FieldText(data, span.idPos, span.idBytes) : CString();
  out.date = FieldText(data, span.datePos, span.dateBytes);
  out.description = FieldText(data, span.descriptionPos, span.descriptionBytes);
  out.pageFileName = FieldText(data, span.pagePos, 2 * ArticlePageNameUnits);
}

bool EncodeRecord(const ArticleRecord& record, std::vector<uint8_t>& out) {
  size_t t = TextBytes(record.title);
  size_t l = TextBytes(record.link);
  size_t i = record.id.IsEmpty() ? 0 : TextBytes(record.id);
  size_t d = TextBytes(record.date);
  size_t s = TextBytes(record.description);
  if (l >= 32768 || i >= 32768) return false;
  uint64_t length = static_cast<uint64_t>(ArticleRecordFixedBytes) + t + l + i + d + s;
  if (length > 0xFFFFFFFBull) return false;
  out.reserve(out.size() + 4 + static_cast<size_t>(length));
  PutLe32(out, static_cast<uint32_t>(length));
  PutLe32(out, record.type);
  PutLe32(out, static_cast<uint32_t>(t));
  PutText(out, record.title);
  PutLe16(out, static_cast<uint16_t>(l));
  PutLe16(out, static_cast<uint16_t>(i));
  PutText(out, record.link);
  if (i) PutText(out, record.id);
  PutLe32(out, static_cast<uint32_t>(d));
  PutText(out, record.date);
  PutLe32(out, record.readFlag);
  PutLe32(out, static_cast<uint32_t>(s));
  PutText(out, record.description);
  int pageUnits = record.pageFileName.GetLength();
  if (pageUnits > ArticlePageNameMaxChars) pageUnits = ArticlePageNameMaxChars;
  const uint8_t* page = reinterpret_cast<const uint8_t*>(record.pageFileName.GetString());
  out.insert(out.end(), page, page + 2 * pageUnits);
  out.insert(out.end(), 2 * (ArticlePageNameUnits - pageUnits), 0);
  return true;
}
