/*
 * Builds, measures and frees length-prefixed strings on the C heap. Creation goes through
 * AllocBytes, which returns a pointer just past the prefix. BlockOf steps back over that prefix,
 * so freeing and measuring work only on pointers to the start of such a text.
 */
#include <cstdlib>
#include <cstring>

#include "WideString.h"
#include "oleauto.h"

namespace {

// The block: a 32-bit byte length, the text, two zero bytes.
BSTR AllocBytes(const void* bytes, UINT length) {
  if (length > 0x7FFFFFF0u) {
    return nullptr;
  }
  // The last byte serves odd byte lengths: with 3 bytes of text, zeros at offsets 3 to 5 still
  // leave one whole zero character at offset 4.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + length + sizeof(OLECHAR) + 1));
  if (!block) {
    return nullptr;
  }
  const uint32_t prefix = length;
  std::memcpy(block, &prefix, sizeof prefix);
  unsigned char* text = block + sizeof(uint32_t);
  if (bytes) {
    std::memcpy(text, bytes, length);
  } else {
    std::memset(text, 0, length);
  }
  std::memset(text + length, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(text);
}

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t); }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) {
    return nullptr;
  }
  return SysAllocStringLen(text, UINT(wcslen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Checked before doubling, because 0x80000001 characters would wrap to 2 bytes.
  if (length > 0x3FFFFFF0u) {
    return nullptr;
  }
  return AllocBytes(text, length * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocBytes(bytes, length); }

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (!target) {
    return FALSE;
  }
  // The new string is made before the old one is freed, so text may point into *target and a
  // failure leaves *target as it was.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) {
    return FALSE;
  }
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  return SysReAllocStringLen(target, text, text ? UINT(wcslen(text)) : 0);
}

void SysFreeString(BSTR text) {
  if (text) {
    std::free(BlockOf(text));
  }
}

UINT SysStringByteLen(BSTR text) {
  if (!text) {
    return 0;
  }
  uint32_t prefix;
  std::memcpy(&prefix, BlockOf(text), sizeof prefix);
  return prefix;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / UINT(sizeof(OLECHAR)); }

// malloc(0) may return null, so one byte is requested and null means failure only.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
