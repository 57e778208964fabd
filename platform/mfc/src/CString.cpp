/*
 * Keeps WCHAR text in counted blocks that copies share until one of them is changed. m_pszData
 * points at the characters, and GetData reaches the Data header with the count, length and
 * capacity. A change first calls PrepareWrite, which gives the string a block of its own, then
 * writes, then calls SetLength if the length changed. Assign and Append do this for most callers
 * and accept text from the string's own buffer. Empty strings share one static block, so they
 * allocate nothing. Lengths and positions count WCHAR units.
 */
#include "CString.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <new>
#include <string>

#include "CStringText.h"

namespace {

// Shared by all strings and atomic, so it can be set while another thread loads a string.
std::atomic<CString::ResourceLoader> g_resourceLoader{nullptr};

int Length(const WCHAR* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

bool InSet(WCHAR ch, const WCHAR* set) {
  if (!set) return false;
  for (; *set; ++set)
    if (*set == ch) return true;
  return false;
}

// The unused second parameter gives this the signature that TrimLeftWhere and TrimRightWhere take.
bool IsSpace(WCHAR ch, const WCHAR*) { return cstring_text::IsSpace(ch); }
// one points to a single character, not to a terminated set.
bool IsChar(WCHAR ch, const WCHAR* one) { return ch == *one; }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// The shared empty text: zero bytes from the start, never changed and never counted.
CString::Data* CString::EmptyData() {
  // The extra WCHAR is the terminator, and the alignment lets the bytes be read as a Data header.
  alignas(Data) static unsigned char storage[sizeof(Data) + sizeof(WCHAR)] = {};
  return reinterpret_cast<Data*>(storage);
}

CString::CString() : m_pszData(EmptyData()->Chars()) {}

CString::CString(const CString& other) : m_pszData(other.m_pszData) {
  Data* d = GetData();
  // Relaxed order is enough for adding a reference, since other already holds one and keeps the
  // block alive.
  if (!IsSharedEmpty(d)) d->refs.fetch_add(1, std::memory_order_relaxed);
}

// The source is left as a valid empty string, so its destructor frees nothing.
CString::CString(CString&& other) noexcept : m_pszData(other.m_pszData) { other.m_pszData = EmptyData()->Chars(); }

CString::CString(const WCHAR* text) : CString() { Assign(text, Length(text)); }

CString::CString(const WCHAR* text, int length) : CString() {
  if (!text || length < 0) length = 0;
  Assign(text, length);
}

CString::CString(const char* text) : CString() {
  if (!text) return;
  std::u16string wide = cstring_text::FromUtf8(text, std::strlen(text));
  Assign(wide.data(), static_cast<int>(wide.size()));
}

CString::CString(const char* text, int length) : CString() {
  if (!text || length <= 0) return;
  // length counts bytes of the source, while the string's length is that of the converted text and
  // may be smaller.
  std::u16string wide = cstring_text::FromUtf8(text, static_cast<size_t>(length));
  Assign(wide.data(), static_cast<int>(wide.size()));
}

CString::CString(WCHAR ch, int repeat) : CString() {
  if (repeat <= 0) return;
  PrepareWrite(repeat);
  for (int i = 0; i < repeat; ++i) m_pszData[i] = ch;
  SetLength(repeat);
}

CString::~CString() { Release(); }

void CString::Release() {
  Data* d = GetData();
  // The owner that takes the count from 1 to 0 frees the block. The acquire-release order makes
  // the other owners' earlier use of the block finish before that.
  if (!IsSharedEmpty(d) && d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(d);
  m_pszData = EmptyData()->Chars();
}

// Makes the buffer this string's own, with room for capacity characters and a terminator, keeping
// text and length. Pointers into the old buffer may be dangling afterwards. It must come before
// any write to m_pszData, or copies sharing the block would change too.
void CString::PrepareWrite(int capacity) {
  Data* d = GetData();
  bool shared = IsSharedEmpty(d) || d->refs.load(std::memory_order_acquire) != 1;
  if (!shared && d->capacity >= capacity) return;
  int length = d->length;
  int newCapacity = capacity;
  // Growing an unshared block adds at least half, so repeated appends rarely reallocate: at
  // capacity 10, a request for 12 gives 15. A shared block is copied at the size asked for.
  if (!shared && capacity > d->capacity) newCapacity = std::max(capacity, d->capacity + d->capacity / 2);
  if (newCapacity < length) newCapacity = length;
  // Raw memory holds header and text in one block, so the atomic count has to be constructed in
  // place. The one extra character is for the terminator.
  Data* fresh = static_cast<Data*>(::operator new(sizeof(Data) + (static_cast<size_t>(newCapacity) + 1) * sizeof(WCHAR)));
  new (&fresh->refs) std::atomic<int>(1);
  fresh->length = length;
  fresh->capacity = newCapacity;
  std::memcpy(fresh->Chars(), m_pszData, (static_cast<size_t>(length) + 1) * sizeof(WCHAR));
  // The old block is dropped after its text has been copied, as this may be the last reference to
  // it.
  Release();
  m_pszData = fresh->Chars();
}

void CString::SetLength(int length) {
  Data* d = GetData();
  // The static empty block must never be written, not even its terminator.
  if (IsSharedEmpty(d)) return;
  d->length = length;
  m_pszData[length] = 0;
}

void CString::Assign(const WCHAR* text, int length) {
  if (length <= 0) {
    Empty();
    return;
  }
  // text may point into this string's own buffer.
  Data* d = GetData();
  // The buffer is reused in place when no copy shares it and the text fits; memmove allows for
  // overlap.
  if (!IsSharedEmpty(d) && d->refs.load(std::memory_order_acquire) == 1 && d->capacity >= length) {
    std::memmove(m_pszData, text, static_cast<size_t>(length) * sizeof(WCHAR));
    SetLength(length);
    return;
  }
  // Otherwise a new block is filled before the old one is released, so text is still readable if
  // it lies in the old one.
  CString copy;
  copy.PrepareWrite(length);
  std::memcpy(copy.m_pszData, text, static_cast<size_t>(length) * sizeof(WCHAR));
  copy.SetLength(length);
  *this = std::move(copy);
}

CString& CString::operator=(const CString& other) {
  // Strings already sharing a block need no work, which covers self-assignment too.
  if (m_pszData != other.m_pszData) {
    CString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    Release();
    m_pszData = other.m_pszData;
    other.m_pszData = EmptyData()->Chars();
  }
  return *this;
}

CString& CString::operator=(const WCHAR* text) {
  Assign(text, Length(text));
  return *this;
}

CString& CString::operator=(const char* text) { return *this = CString(text); }

CString& CString::operator=(WCHAR ch) {
  Assign(&ch, 1);
  return *this;
}

void CString::Append(const WCHAR* text, int length) {
  if (!text || length <= 0) return;
  int old = GetLength();
  // text may lie in our own buffer, which PrepareWrite may free: keep it alive then.
  Data* d = GetData();
  // Addresses are compared as integers, because ordering pointers into different arrays is
  // unspecified.
  auto at = reinterpret_cast<uintptr_t>(text), begin = reinterpret_cast<uintptr_t>(m_pszData);
  bool inside = at >= begin && at <= begin + static_cast<uintptr_t>(d->capacity) * sizeof(WCHAR);
  CString keep;
  // The extra reference also makes the block count as shared, so PrepareWrite copies it and text
  // stays valid until the move below.
  if (inside) keep = *this;
  PrepareWrite(old + length);
  std::memmove(m_pszData + old, text, static_cast<size_t>(length) * sizeof(WCHAR));
  SetLength(old + length);
}

CString& CString::operator+=(const CString& other) {
  Append(other.m_pszData, other.GetLength());
  return *this;
}

CString& CString::operator+=(const WCHAR* text) {
  Append(text, Length(text));
  return *this;
}

CString& CString::operator+=(const char* text) { return *this += CString(text); }

CString& CString::operator+=(WCHAR ch) {
  Append(&ch, 1);
  return *this;
}

// The buffer goes as well as the text, so space from Preallocate is lost.
void CString::Empty() { Release(); }

WCHAR CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return m_pszData[index];
}

void CString::SetAt(int index, WCHAR ch) {
  if (index < 0 || index >= GetLength()) return;
  // Detaches from copies first, so that they keep the old character.
  PrepareWrite(GetLength());
  m_pszData[index] = ch;
}

void CString::SetString(const WCHAR* text) { *this = text; }

void CString::SetString(const WCHAR* text, int length) { *this = CString(text, length); }

// Compares code unit values up to the first zero and returns -1, 0 or 1. Null counts as the empty
// text.
int CString::Compare(const WCHAR* text) const {
  if (!text) text = u"";
  const WCHAR* a = m_pszData;
  while (*a && *a == *text) ++a, ++text;
  return Sign(static_cast<int>(*a) - static_cast<int>(*text));
}

int CString::CompareNoCase(const WCHAR* text) const {
  if (!text) text = u"";
  const WCHAR* a = m_pszData;
  for (;; ++a, ++text) {
    int x = cstring_text::ToLower(*a), y = cstring_text::ToLower(*text);
    // Stops at the first difference, or when both texts end together: then x equals y and both are
    // 0.
    if (x != y || !x) return Sign(x - y);
  }
}

// No locale order is applied: collation is the plain code unit comparison.
int CString::Collate(const WCHAR* text) const { return Compare(text); }

int CString::CollateNoCase(const WCHAR* text) const { return CompareNoCase(text); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Out-of-range values are clipped, not refused: on "abcd", Mid(2, 9) gives "cd" and Mid(7, 1)
// gives an empty string. Asking for the whole text shares the block instead of copying it.
CString CString::Mid(int first, int count) const {
  int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  if (first == 0 && count == length) return *this;
  return CString(m_pszData + first, count);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return Mid(length - count, count);
}

// A null set contains nothing, so this gives an empty string while SpanExcluding gives the text up
// to its first zero.
CString CString::SpanIncluding(const WCHAR* set) const {
  int n = 0;
  while (m_pszData[n] && InSet(m_pszData[n], set)) ++n;
  return Left(n);
}

CString CString::SpanExcluding(const WCHAR* set) const {
  int n = 0;
  while (m_pszData[n] && !InSet(m_pszData[n], set)) ++n;
  return Left(n);
}

// start carries the position between calls and becomes -1 when no token is left. On "a,,b" with
// "," the calls from 0 give "a" with start 2, then "b" with start 5, then an empty string with -1.
// Runs of delimiters are skipped, so no empty tokens come out.
CString CString::Tokenize(const WCHAR* delimiters, int& start) const {
  int length = GetLength();
  if (start >= 0 && start < length) {
    if (!delimiters || !*delimiters) {
      CString rest = Mid(start);
      // Past the end, so the next call reports that nothing is left.
      start = length + 1;
      return rest;
    }
    int from = start;
    while (from < length && InSet(m_pszData[from], delimiters)) ++from;
    if (from < length) {
      int until = from;
      while (until < length && !InSet(m_pszData[until], delimiters)) ++until;
      start = until + 1;
      return Mid(from, until - from);
    }
  }
  start = -1;
  return CString();
}

int CString::Find(WCHAR ch, int start) const {
  int length = GetLength();
  if (start < 0 || start >= length) return -1;
  for (int i = start; i < length; ++i)
    if (m_pszData[i] == ch) return i;
  return -1;
}

// Empty text is found at start, even when start equals the length.
int CString::Find(const WCHAR* text, int start) const {
  int length = GetLength();
  if (!text || start < 0 || start > length) return -1;
  int n = Length(text);
  for (int i = start; i + n <= length; ++i)
    if (std::memcmp(m_pszData + i, text, static_cast<size_t>(n) * sizeof(WCHAR)) == 0) return i;
  return -1;
}

int CString::ReverseFind(WCHAR ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pszData[i] == ch) return i;
  return -1;
}

int CString::FindOneOf(const WCHAR* set) const {
  for (int i = 0; m_pszData[i]; ++i)
    if (InSet(m_pszData[i], set)) return i;
  return -1;
}

int CString::Replace(WCHAR oldChar, WCHAR newChar) {
  int count = 0;
  int length = GetLength();
  for (int i = 0; i < length; ++i) {
    if (m_pszData[i] != oldChar) continue;
    // Detaches at the first match, so a string without oldChar keeps sharing its block.
    if (count++ == 0) PrepareWrite(length);
    m_pszData[i] = newChar;
  }
  return count;
}

// Scans left to right and does not look at replaced text again: in "aaa", replacing "aa" by "b"
// gives "ba" and returns 1. The result is built apart, so either argument may point into this
// string.
int CString::Replace(const WCHAR* oldText, const WCHAR* newText) {
  int oldLength = Length(oldText);
  if (oldLength == 0) return 0;
  int newLength = Length(newText);
  int length = GetLength();
  int count = 0;
  std::u16string out;
  int i = 0;
  while (i < length) {
    if (i + oldLength <= length &&
        std::memcmp(m_pszData + i, oldText, static_cast<size_t>(oldLength) * sizeof(WCHAR)) == 0) {
      out.append(newText ? newText : u"", static_cast<size_t>(newLength));
      i += oldLength;
      ++count;
    } else {
      out.push_back(m_pszData[i++]);
    }
  }
  if (count) Assign(out.data(), static_cast<int>(out.size()));
  return count;
}

int CString::Remove(WCHAR ch) {
  int length = GetLength();
  if (Find(ch) < 0) return 0;
  PrepareWrite(length);
  int out = 0;
  // Compacts in place: out never passes i, so no character is overwritten before it is read.
  for (int i = 0; i < length; ++i)
    if (m_pszData[i] != ch) m_pszData[out++] = m_pszData[i];
  SetLength(out);
  return length - out;
}

int CString::Insert(int index, WCHAR ch) {
  WCHAR text[2] = {ch, 0};
  return Insert(index, text);
}

// An index out of range is moved to the nearer end. The new text is put together in a separate
// string, so text may be part of this one. Returns the new length.
int CString::Insert(int index, const WCHAR* text) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (index > length) index = length;
  int n = Length(text);
  if (n == 0) return length;
  CString inserted = Left(index);
  inserted.Append(text, n);
  inserted.Append(m_pszData + index, length - index);
  *this = std::move(inserted);
  return GetLength();
}

int CString::Delete(int index, int count) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (count <= 0 || index >= length) return length;
  if (count > length - index) count = length - index;
  PrepareWrite(length);
  // Closes the gap: for "abcdef" with index 1 and count 2, three characters move down to give
  // "adef", and 4 is returned.
  std::memmove(m_pszData + index, m_pszData + index + count,
               static_cast<size_t>(length - index - count) * sizeof(WCHAR));
  SetLength(length - count);
  return length - count;
}

CString& CString::MakeUpper() {
  int length = GetLength();
  if (length) PrepareWrite(length);
  for (int i = 0; i < length; ++i) m_pszData[i] = cstring_text::ToUpper(m_pszData[i]);
  return *this;
}

CString& CString::MakeLower() {
  int length = GetLength();
  if (length) PrepareWrite(length);
  for (int i = 0; i < length; ++i) m_pszData[i] = cstring_text::ToLower(m_pszData[i]);
  return *this;
}

CString& CString::MakeReverse() {
  int length = GetLength();
  if (length < 2) return *this;
  PrepareWrite(length);
  for (int i = 0, j = length - 1; i < j; ++i, --j) std::swap(m_pszData[i], m_pszData[j]);
  return *this;
}

CString& CString::TrimLeftWhere(bool (*test)(WCHAR, const WCHAR*), const WCHAR* set) {
  int n = 0;
  while (m_pszData[n] && test(m_pszData[n], set)) ++n;
  if (n) Delete(0, n);
  return *this;
}

CString& CString::TrimRightWhere(bool (*test)(WCHAR, const WCHAR*), const WCHAR* set) {
  int length = GetLength();
  int end = length;
  while (end > 0 && test(m_pszData[end - 1], set)) --end;
  if (end != length) {
    PrepareWrite(length);
    SetLength(end);
  }
  return *this;
}

// The right end goes first, so TrimLeft has fewer characters to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const WCHAR* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeftWhere(IsSpace, nullptr); }
CString& CString::TrimLeft(WCHAR ch) { return TrimLeftWhere(IsChar, &ch); }
CString& CString::TrimLeft(const WCHAR* set) { return TrimLeftWhere(InSet, set); }
CString& CString::TrimRight() { return TrimRightWhere(IsSpace, nullptr); }
CString& CString::TrimRight(WCHAR ch) { return TrimRightWhere(IsChar, &ch); }
CString& CString::TrimRight(const WCHAR* set) { return TrimRightWhere(InSet, set); }

// The arguments must match format in number and type, since nothing here can check them.
void CString::FormatList(bool append, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  PutFormatted(append, format, args);
  va_end(args);
}

void CString::FormatV(const WCHAR* format, va_list args) { PutFormatted(false, format, args); }

void CString::AppendFormatV(const WCHAR* format, va_list args) { PutFormatted(true, format, args); }

// The text is made first: an argument may be this string's own text.
void CString::PutFormatted(bool append, const WCHAR* format, va_list args) {
  std::u16string out;
  cstring_text::FormatV(out, format ? format : u"", args);
  if (append) Append(out.data(), static_cast<int>(out.size()));
  else Assign(out.data(), static_cast<int>(out.size()));
}

WCHAR* CString::GetBuffer() { return GetBuffer(GetLength()); }

// The pointer is good until the next change of the string. Writing through it does not update the
// length, so ReleaseBuffer must follow.
WCHAR* CString::GetBuffer(int minLength) {
  if (minLength < GetLength()) minLength = GetLength();
  if (minLength <= 0) minLength = 1;  // the empty string's buffer is shared and read-only
  PrepareWrite(minLength);
  // A buffer filled to minLength without a terminator still ends there on ReleaseBuffer().
  if (minLength > GetLength()) m_pszData[minLength] = 0;
  return m_pszData;
}

WCHAR* CString::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  GetBuffer(length);
  // The characters beyond the old text are left as they were, but terminated.
  SetLength(length);
  return m_pszData;
}

void CString::ReleaseBuffer(int newLength) {
  Data* d = GetData();
  if (IsSharedEmpty(d)) return;
  // A negative or too large length means that the text ends at its first zero, searched no further
  // than the capacity.
  if (newLength < 0 || newLength > d->capacity) {
    newLength = 0;
    while (newLength < d->capacity && m_pszData[newLength]) ++newLength;
  }
  // A copy taken since GetBuffer shares the buffer; it keeps its own length, this string gets its own buffer.
  if (d->refs.load(std::memory_order_acquire) != 1) {
    Assign(m_pszData, newLength);
    return;
  }
  SetLength(newLength);
}

// A negative length must become 0 here, as ReleaseBuffer would take it as a request to search for
// the end.
void CString::ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength < 0 ? 0 : newLength); }

void CString::Preallocate(int length) {
  if (length > GetLength()) PrepareWrite(length);
}

BOOL CString::LoadString(UINT id) {
  ResourceLoader loader = g_resourceLoader.load();
  if (!loader) return FALSE;
  // Loading into a separate string leaves this one unchanged when the loader fails.
  CString text;
  if (!loader(id, text)) return FALSE;
  *this = std::move(text);
  return TRUE;
}

void CString::SetResourceLoader(ResourceLoader loader) { g_resourceLoader.store(loader); }

namespace {

// a followed by b, as operator+ gives them.
template <class A, class B>
CString Joined(const A& a, const B& b) {
  CString r(a);
  r += b;
  return r;
}

}  // namespace

CString operator+(const CString& a, const CString& b) { return Joined(a, b); }
CString operator+(const CString& a, const WCHAR* b) { return Joined(a, b); }
CString operator+(const WCHAR* a, const CString& b) { return Joined(a, b); }
CString operator+(const CString& a, WCHAR b) { return Joined(a, b); }
CString operator+(WCHAR a, const CString& b) { return Joined(a, b); }
CString operator+(const CString& a, const char* b) { return Joined(a, b); }
CString operator+(const char* a, const CString& b) { return Joined(a, b); }

bool operator==(const CString& a, const CString& b) {
  // Comparing lengths first settles most unequal pairs without reading the text.
  return a.GetLength() == b.GetLength() && a.Compare(b) == 0;
}
bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const WCHAR* b) { return !(a == b); }
bool operator!=(const WCHAR* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, const WCHAR* b) { return a.Compare(b) < 0; }
// With the plain text on the left the operands are swapped, so the sign test is reversed: a < b
// holds when b.Compare(a) is positive.
bool operator<(const WCHAR* a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, const WCHAR* b) { return a.Compare(b) > 0; }
bool operator>(const WCHAR* a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, const WCHAR* b) { return a.Compare(b) <= 0; }
bool operator<=(const WCHAR* a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, const WCHAR* b) { return a.Compare(b) >= 0; }
bool operator>=(const WCHAR* a, const CString& b) { return b.Compare(a) <= 0; }
