/*
 * Converts text and VARIANT values to Duktape values and back. PushVariant and GetVariant choose
 * the form by type and leave strings to PushText and GetText. The functions work on the Duktape
 * value stack and can throw Duktape errors, so they belong inside a protected call.
 */
#include "DukText.h"

#include <cmath>
#include <vector>

namespace tarvel::script {

// The first pass counts the bytes and the second fills a buffer of exactly that size, so both must
// split the ranges alike. U+05D0 becomes D7 90. Surrogates are not joined: each half takes three
// bytes.
void PushText(duk_context* ctx, const WCHAR* text, size_t length) {
  size_t bytes = 0;
  for (size_t i = 0; i < length; ++i) {
    bytes += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
  }
  std::string buffer(bytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(buffer.data());
  unsigned char* p = out;
  for (size_t i = 0; i < length; ++i) {
    const unsigned u = text[i];
    if (u < 0x80) {
      *p++ = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<unsigned char>(0xC0 | (u >> 6));
      *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      *p++ = static_cast<unsigned char>(0xE0 | (u >> 12));
      *p++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
  }
  duk_push_lstring(ctx, buffer.data(), buffer.size());
}

std::u16string GetText(duk_context* ctx, duk_idx_t index) {
  duk_size_t size = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(duk_to_lstring(ctx, index, &size));
  std::u16string out(size, u'\0');  // never more units than bytes
  char16_t* o = out.data();
  for (size_t i = 0; i < size;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      *o++ = char16_t(c);
      i += 1;
      continue;
    }
    // True when byte k after the current one exists and is a continuation byte. A cut or broken
    // sequence thus falls to the last branch, which writes U+FFFD and moves on by one byte.
    auto cont = [&](size_t k) { return i + k < size && (p[i + k] & 0xC0) == 0x80; };
    if ((c & 0xE0) == 0xC0 && cont(1)) {
      *o++ = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      *o++ = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
    } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      // Four-byte input becomes a surrogate pair: for U+1F600 the rest is 0xF600, which gives D83D
      // and DE00.
      const unsigned cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *o++ = u'\uFFFD';
      }
      i += 4;
    } else {
      *o++ = u'\uFFFD';
      i += 1;
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}

void PushVariant(duk_context* ctx, const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: duk_push_undefined(ctx); return;
    case VT_NULL: duk_push_null(ctx); return;
    case VT_BOOL: duk_push_boolean(ctx, value.boolVal != 0); return;
    case VT_BSTR: PushText(ctx, value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal)); return;
    case VT_I4: case VT_INT: duk_push_int(ctx, value.lVal); return;
    // Other types go through a double; `number` then holds no memory, so it needs no VariantClear.
    default: {
      VARIANT number;
      VariantInit(&number);
      if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8))) {
        duk_push_number(ctx, number.dblVal);
      } else {
        duk_push_undefined(ctx);
      }
    }
  }
}

void GetVariant(duk_context* ctx, duk_idx_t index, VARIANT* out) {
  VariantInit(out);
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return;
    case DUK_TYPE_NULL:
      out->vt = VT_NULL;
      return;
    case DUK_TYPE_BOOLEAN:
      out->vt = VT_BOOL;
      out->boolVal = duk_get_boolean(ctx, index) ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case DUK_TYPE_NUMBER: {
      const double d = duk_get_number(ctx, index);
      // Whole numbers in the 32-bit range become VT_I4: 3 does, while 3.5 and 2147483648 stay
      // doubles. NaN fails the floor comparison, and minus zero is kept as a double because an
      // integer would lose its sign.
      if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d))) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(d);
      } else {
        out->vt = VT_R8;
        out->dblVal = d;
      }
      return;
    }
    case DUK_TYPE_STRING: {
      const std::u16string text = GetText(ctx, index);
      out->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
      if (!out->bstrVal) {
        duk_error(ctx, DUK_ERR_ERROR, "alloc failed");
      }
      // The type is set only once the string exists, so after a failed allocation `out` is still
      // VT_EMPTY and can be cleared.
      out->vt = VT_BSTR;
      return;
    }
    default:
      duk_type_error(ctx, "argument %d: an object is not accepted", int(index) + 1);
  }
}

}  // namespace tarvel::script
