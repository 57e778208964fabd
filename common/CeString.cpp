/*
 * Keeps a non-empty text in one heap block behind a reference count and a length, with m_text
 * pointing at the characters so that it reads as a plain terminated string. Empty strings point at
 * one static buffer, which is recognised by its address and never counted or freed. SetText
 * overwrites m_text without releasing it, so Assign sets the old text aside first and releases it
 * after the copy.
 */
#include "CeString.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Two 32-bit counts before the text, as (length + 5) wide characters in one block.
struct BufferHeader {
  std::atomic<int32_t> refCount;
  int32_t length;
};
static_assert(sizeof(BufferHeader) == 4 * sizeof(WCHAR), "header occupies four wide characters");

struct EmptyBuffer {
  BufferHeader header;
  WCHAR text[1];
};
EmptyBuffer g_emptyCeStringBuffer = {{0, 0}, {0}};

WCHAR* EmptyText() { return g_emptyCeStringBuffer.text; }

BufferHeader* HeaderOf(WCHAR* text) {
  return reinterpret_cast<BufferHeader*>(reinterpret_cast<char*>(text) - sizeof(BufferHeader));
}

}  // namespace

CeString::CeString() : m_text(EmptyText()) {}

CeString::~CeString() { Release(); }

bool CeString::IsSharedEmpty() const { return m_text == EmptyText(); }

int CeString::GetLength() const { return IsSharedEmpty() ? 0 : HeaderOf(m_text)->length; }

static void ReleaseText(WCHAR* text) {
  if (text == EmptyText()) return;
  BufferHeader* header = HeaderOf(text);
  // fetch_sub returns the count before the subtraction: the last holder gets 1, and 1 - 1 < 1
  // frees the block.
  if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) {
    header->~BufferHeader();
    ::operator delete[](static_cast<void*>(header));
  }
}

void CeString::Release() {
  ReleaseText(m_text);
  m_text = EmptyText();
}

int CeString::SetText(const WCHAR* source, int count) {
  if (!source) {
    m_text = EmptyText();
    return 0;
  }
  if (count == -1) {
    count = 0;
    while (source[count]) ++count;
  }
  if (count <= 0) {
    m_text = EmptyText();
    return 0;
  }
  // Four of the five extra characters hold the header and one the terminator: "abc" takes 8
  // characters, 16 bytes.
  void* block = ::operator new[](sizeof(WCHAR) * (static_cast<size_t>(count) + 5), std::nothrow);
  if (!block) {
    m_text = EmptyText();
    return 0;
  }
  BufferHeader* header = new (block) BufferHeader;
  header->refCount.store(1, std::memory_order_relaxed);
  header->length = count;
  WCHAR* text = reinterpret_cast<WCHAR*>(header + 1);
  std::memcpy(text, source, sizeof(WCHAR) * count);
  text[count] = 0;
  m_text = text;
  return count;
}

CeString& CeString::Assign(const WCHAR* source) {
  // Copy before releasing, so that the object's own text can be assigned again.
  WCHAR* old = m_text;
  m_text = EmptyText();
  SetText(source, -1);
  ReleaseText(old);
  return *this;
}
