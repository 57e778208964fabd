/*
 * Converts article records to and from a length-prefixed little-endian byte layout.
 * ParseRecordSpan checks one record's lengths and notes where its fields lie without copying text;
 * the decoding and comparing functions then read those positions from the same buffer, which must
 * still hold the same bytes. EncodeRecord appends the layout that ParseRecordSpan accepts, so the
 * two have to change together. Stored texts end at their first zero unit or at the end of their
 * field, and that end is found by a scan routine picked once for the processor.
 */
#include "ArticleRecord.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "ArticleRecordFormat.h"

static_assert(std::endian::native == std::endian::little, "the article file's texts are copied as UTF-16LE");

const WCHAR ErrorArticleLink[] = u"http://127.0.0.1/lasterror";

CString CutArticleKey(const WCHAR* text) {
  if (!text) return CString();
  // Counting stops one past the limit, which is enough to tell that a text is too long without
  // walking all of it.
  int n = 0;
  while (text[n] && n <= ArticleKeyMaxChars) ++n;
  if (n <= ArticleKeyMaxChars) return CString(text, n);
  n = ArticleKeyMaxChars;
  // A cut right after a high surrogate would leave half a character, so that unit is dropped too
  // and the key is one unit shorter than the limit.
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return CString(text, n);
}

namespace {

// The sign matters: stored lengths of 32768 and above come out negative, which is how
// ParseRecordSpan recognizes and rejects them.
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

// Size of a text as PutText writes it, terminator included: "ab" takes 6 bytes and an empty text
// 2. The stored length fields rely on both functions agreeing.
size_t TextBytes(const CString& text) { return 2 * (static_cast<size_t>(text.GetLength()) + 1); }

// The scans below give the number of units of p before the first zero unit (units when there is none). With
// kCopy they copy the units to out on the way, in whole blocks: out may receive units past the zero, never more
// than units.

template <bool kCopy>
size_t ScanUnitsPlain(uint8_t* out, const uint8_t* p, size_t units) {
  for (size_t i = 0; i < units; ++i) {
    // Both bytes must be zero, since a Latin letter such as "A" (41 00) has a zero high byte.
    // Reading by bytes also lets p have any alignment.
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) return i;
    if constexpr (kCopy) {
      out[2 * i] = p[2 * i];
      out[2 * i + 1] = p[2 * i + 1];
    }
  }
  return units;
}

#if defined(__SSE2__)
// Blocks of 8 units from unit i on; the last block overlaps the one before it instead of a unit-by-unit tail (its
// units before the end of that block are known not to be zero). At least 8 units.
template <bool kCopy>
inline size_t ScanBlocks8(uint8_t* out, const uint8_t* p, size_t i, size_t units) {
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    // With 11 units the first block covers 0 to 7; then i = 8 is pulled back to 3 and the last
    // block covers 3 to 10, so no access passes the end.
    if (i + 8 > units) i = units - 8;
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), a);
    // The comparison sets two mask bits per zero unit, hence the division by 2: a zero in unit 3
    // sets bits 6 and 7, and 6 / 2 = 3.
    if (uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, zero))))
      return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
    i += 8;
    if (i >= units) return units;
  }
}

template <bool kCopy>
size_t ScanUnitsSse2(uint8_t* out, const uint8_t* p, size_t units) {
  // Fewer than 8 units must go to the plain scan, because units - 8 in ScanBlocks8 would wrap
  // around.
  return units < 8 ? ScanUnitsPlain<kCopy>(out, p, units) : ScanBlocks8<kCopy>(out, p, 0, units);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Set only where the AVX2 variant is compiled. Its target attribute enables those instructions for
// that function alone, so it may be called only after the processor check in ChooseScan.
#define TARVEL_SCAN_AVX2 1
// Blocks of 32 units for processors that have 32-byte registers, the rest as above.
template <bool kCopy>
__attribute__((target("avx2"))) size_t ScanUnitsAvx2(uint8_t* out, const uint8_t* p, size_t units) {
  if (units < 8) return ScanUnitsPlain<kCopy>(out, p, units);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= units; i += 32) {
    // Near the end of the data the prefetch address lies beyond it; a prefetch is only a hint and
    // does not fault there.
    const uint8_t* from = p + 2 * i;
    // The hardware's stream prefetch comes too late for a buffer just filled by the read.
    _mm_prefetch(reinterpret_cast<const char*>(from + 2048), _MM_HINT_T0);
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    if constexpr (kCopy) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), b);
    }
    __m256i za = _mm256_cmpeq_epi16(a, zero);
    __m256i zb = _mm256_cmpeq_epi16(b, zero);
    if (_mm256_movemask_epi8(_mm256_or_si256(za, zb))) {
      // The casts to uint32_t keep a negative mask of the first half from spreading ones into the
      // second half's bits. A zero in unit 20 is unit 4 of b, so bit 32 + 8 = 40 is the lowest
      // set, and 40 / 2 = 20.
      uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(za)) |
                      static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(zb))) << 32;
      return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
    }
  }
  return i < units ? ScanBlocks8<kCopy>(out, p, i, units) : units;
}
#endif

using ScanFunction = size_t (*)(uint8_t*, const uint8_t*, size_t);

// The copying and the searching form are chosen by the same rule: AVX2 if the running processor
// has it, else SSE2 if compiled in, else the plain loop.
template <bool kCopy>
ScanFunction ChooseScan() {
#if defined(TARVEL_SCAN_AVX2)
  if (__builtin_cpu_supports("avx2")) return ScanUnitsAvx2<kCopy>;
#endif
#if defined(__SSE2__)
  return ScanUnitsSse2<kCopy>;
#else
  return ScanUnitsPlain<kCopy>;
#endif
}

size_t ScanUnits(const uint8_t* p, size_t units) {
  // The choice is made on the first call and kept. The null output passed below is never touched,
  // because this form is built with kCopy false.
  static const ScanFunction scan = ChooseScan<false>();
  return scan(nullptr, p, units);
}

size_t CopyUnits(uint8_t* out, const uint8_t* p, size_t units) {
  static const ScanFunction copy = ChooseScan<true>();
  return copy(out, p, units);
}

// Number of units before the first zero unit of a field (all of them when it holds none).
size_t FieldUnits(const uint8_t* data, size_t pos, size_t bytes) { return ScanUnits(data + pos, bytes / 2); }

}  // namespace

bool ParseRecordSpan(const uint8_t* data, size_t size, size_t offset, RecordSpan& span) {
  // The offset is compared first so that size - offset cannot wrap. The stored record length does
  // not count its own 4 bytes, which is why 4 more are subtracted in the next check.
  if (offset > size || size - offset < 8) return false;
  uint32_t recordLength = ReadLe32(data + offset);
  if (recordLength < static_cast<uint32_t>(ArticleRecordFixedBytes) || recordLength > size - offset - 4) return false;
  size_t end = offset + 4 + recordLength;
  size_t p = offset + 4;
  // p moves only over bytes already known to be in the record, so it never passes end and the
  // subtraction cannot wrap.
  auto room = [&](size_t n) { return end - p >= n; };
  // A text field of the given length at the current place; false when it runs past the record.
  auto text = [&](size_t bytes, size_t& pos, size_t& length) {
    if (!room(bytes)) return false;
    pos = p;
    length = bytes;
    p += bytes;
    return true;
  };

  // The span is filled in as parsing goes on, so after a false return its contents are partly set
  // and must not be used.
  span.offset = offset;
  span.size = 4 + static_cast<size_t>(recordLength);
  span.typePos = p;
  span.type = ReadLe32(data + p);
  size_t title = ReadLe32(data + p + 4);
  p += 8;
  if (!text(title, span.titlePos, span.titleBytes) || !room(4)) return false;
  // Both 16-bit lengths stand before both texts, unlike the other texts, whose lengths directly
  // precede them or the read flag's neighbour.
  int linkBytes = ReadLe16Signed(data + p);
  int idBytes = ReadLe16Signed(data + p + 2);
  p += 4;
  if (linkBytes < 0 || idBytes < 0) return false;
  if (!text(static_cast<size_t>(linkBytes), span.linkPos, span.linkBytes) ||
      !text(static_cast<size_t>(idBytes), span.idPos, span.idBytes) || !room(4))
    return false;
  size_t date = ReadLe32(data + p);
  p += 4;
  if (!text(date, span.datePos, span.dateBytes) || !room(8)) return false;
  span.readFlagPos = p;
  span.readFlag = ReadLe32(data + p);
  size_t description = ReadLe32(data + p + 4);
  p += 8;
  if (!text(description, span.descriptionPos, span.descriptionBytes)) return false;
  if (!room(2 * ArticlePageNameUnits)) return false;
  span.pagePos = p;
  p += 2 * ArticlePageNameUnits;
  // The fields must use up the record exactly; leftover bytes mean the lengths disagree, and the
  // record is rejected.
  return p == end;
}

size_t WholeRecordsEnd(const uint8_t* data, size_t size) {
  // Stops at the first record that does not parse and returns its offset, so a truncated last
  // record is left out. The result equals size when all the data is whole records, and 0 for empty
  // data.
  size_t offset = 0;
  RecordSpan span;
  while (ParseRecordSpan(data, size, offset, span)) offset += span.size;
  return offset;
}

CString FieldText(const uint8_t* data, size_t pos, size_t bytes) {
  // The length is counted before allocating, so the string gets just what it needs even when the
  // field has much padding. An odd last byte is ignored.
  size_t units = FieldUnits(data, pos, bytes);
  if (units == 0) return CString();
  CString text;
  WCHAR* buffer = text.GetBuffer(static_cast<int>(units));
  std::memcpy(buffer, data + pos, 2 * units);
  text.ReleaseBufferSetLength(static_cast<int>(units));
  return text;
}

void AssignFieldText(CString& target, const uint8_t* data, size_t pos, size_t bytes) {
  // Room is requested for the whole field, not just the text, because CopyUnits stores full blocks
  // and may write units past the terminator. The string's length is then set to the real text.
  size_t units = bytes / 2;
  const uint8_t* p = data + pos;
  if (units == 0 || (p[0] == 0 && p[1] == 0)) {
    target.Empty();
    return;
  }
  // One pass: the text is copied and searched for its terminator at once.
  WCHAR* buffer = target.GetBuffer(static_cast<int>(units));
  size_t length = CopyUnits(reinterpret_cast<uint8_t*>(buffer), p, units);
  target.ReleaseBufferSetLength(static_cast<int>(length));
}

bool FieldEquals(const uint8_t* data, size_t pos, size_t bytes, const CString& text) {
  size_t units = FieldUnits(data, pos, bytes);
  // Comparing lengths first avoids most byte comparisons and keeps memcmp within both texts.
  if (units != static_cast<size_t>(text.GetLength())) return false;
  return units == 0 || std::memcmp(data + pos, text.GetString(), 2 * units) == 0;
}

CString DecodeLink(const uint8_t* data, const RecordSpan& span) {
  return FieldText(data, span.linkPos, span.linkBytes);
}

// Expects a span that ParseRecordSpan accepted for this same data; no bounds are checked again
// here.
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
  // An empty id is stored as length 0 with no terminator, while the other empty texts still take 2
  // bytes.
  size_t i = record.id.IsEmpty() ? 0 : TextBytes(record.id);
  size_t d = TextBytes(record.date);
  size_t s = TextBytes(record.description);
  // These lengths are read back as signed 16-bit values. The longest link or id that fits has
  // 16382 characters: 2 * 16383 = 32766 bytes. Both refusals come before the first write, so out
  // is unchanged on false.
  if (l >= 32768 || i >= 32768) return false;
  // Besides the five texts, the record holds 24 bytes of numbers and the page name field.
  // ArticleRecordFixedBytes must equal that sum, or ParseRecordSpan will not end exactly at the
  // record's end.
  uint64_t length = static_cast<uint64_t>(ArticleRecordFixedBytes) + t + l + i + d + s;
  // The limit leaves room for the 4-byte length field, so the full record size still fits in 32
  // bits.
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
  // A longer page name is cut without an error. The zeros added below fill the field to its fixed
  // width, which carries no length of its own.
  if (pageUnits > ArticlePageNameMaxChars) pageUnits = ArticlePageNameMaxChars;
  const uint8_t* page = reinterpret_cast<const uint8_t*>(record.pageFileName.GetString());
  out.insert(out.end(), page, page + 2 * pageUnits);
  out.insert(out.end(), 2 * (ArticlePageNameUnits - pageUnits), 0);
  return true;
}
