/*
 * Converts, copies and clears VARIANT values. VariantChangeType first resolves a by-reference
 * source, then either copies a value of the same type or sends it to ToLong, ToBool, ToText or
 * NumberOf. NumberOf is the common step: it turns the numeric types and decimal text into a
 * double, from which the other helpers continue. Results are built in a local VARIANT and moved
 * into the destination at the end, so a failed conversion leaves the destination alone and source
 * and destination may be the same object.
 */
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WideString.h"
#include "oaidl.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

// Decimal text with blanks around it: sign, digits, an optional fraction and exponent.
HRESULT NumberFromText(BSTR text, double* out) {
  const UINT length = SysStringLen(text);
  UINT i = 0;
  UINT end = length;
  while (i < end && IsBlank(text[i])) {
    ++i;
  }
  while (end > i && IsBlank(text[end - 1])) {
    --end;
  }
  std::string narrow;
  bool digits = false;
  UINT j = i;
  if (j < end && (text[j] == u'+' || text[j] == u'-')) {
    narrow += char(text[j++]);
  }
  for (; j < end && text[j] >= u'0' && text[j] <= u'9'; ++j) {
    narrow += char(text[j]);
    digits = true;
  }
  if (j < end && text[j] == u'.') {
    narrow += '.';
    for (++j; j < end && text[j] >= u'0' && text[j] <= u'9'; ++j) {
      narrow += char(text[j]);
      digits = true;
    }
  }
  if (digits && j < end && (text[j] == u'e' || text[j] == u'E')) {
    std::string exponent = "e";
    UINT k = j + 1;
    if (k < end && (text[k] == u'+' || text[k] == u'-')) {
      exponent += char(text[k++]);
    }
    bool expDigits = false;
    for (; k < end && text[k] >= u'0' && text[k] <= u'9'; ++k) {
      exponent += char(text[k]);
      expDigits = true;
    }
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are type mismatches
    // and not the number 1.
    if (!expDigits) {
      return DISP_E_TYPEMISMATCH;
    }
    narrow += exponent;
    j = k;
  }
  // Everything up to the trailing blanks must have been used: "12x" stops at index 2 while end is
  // 3. Empty and blank texts fail for want of a digit.
  if (!digits || j != end) {
    return DISP_E_TYPEMISMATCH;
  }
  errno = 0;
  const double value = std::strtod(narrow.c_str(), nullptr);
  // strtod may report ERANGE for results that are too small as well, so only an infinite one is an
  // overflow: "1e999" fails, while "1e-999" is accepted as a value at or near zero.
  if (errno == ERANGE && std::isinf(value)) {
    return DISP_E_OVERFLOW;
  }
  *out = value;
  return S_OK;
}

HRESULT NumberOf(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_I1: *out = v.cVal; return S_OK;
    case VT_UI1: *out = v.bVal; return S_OK;
    case VT_I2: *out = v.iVal; return S_OK;
    case VT_UI2: *out = v.uiVal; return S_OK;
    case VT_I4: case VT_INT: *out = v.lVal; return S_OK;
    case VT_UI4: case VT_UINT: *out = v.ulVal; return S_OK;
    // A double holds 53 significant bits, so 64-bit integers beyond 2^53 may be rounded here.
    // ToText therefore handles VT_I8 and VT_UI8 itself.
    case VT_I8: *out = double(v.llVal); return S_OK;
    case VT_UI8: *out = double(v.ullVal); return S_OK;
    case VT_R4: *out = v.fltVal; return S_OK;
    case VT_R8: case VT_DATE: *out = v.dblVal; return S_OK;
    // Any nonzero flag counts as true and gives -1, the numeric value of VARIANT_TRUE.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: return NumberFromText(v.bstrVal, out);
    // These types are known but have no number, which is a different error from the unknown types
    // below.
    case VT_NULL: case VT_DISPATCH: case VT_UNKNOWN: case VT_ERROR: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
  }
}

// The list matches the cases that NumberOf names. A type added to one belongs in the other too,
// since VariantChangeType rejects whatever is missing here before it tries a conversion.
bool IsKnownType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_INT:
    case VT_UI4: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL:
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_ERROR:
      return true;
    default:
      return false;
  }
}

// Up to 15 significant digits, as the platform writes doubles.
std::u16string TextOfDouble(double value) {
  char buffer[40];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. The G format also
  // drops trailing zeros and switches to an exponent for large values, so 1e21 becomes 1E+21.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::u16string out;
  for (const char* p = buffer; *p; ++p) {
    out += char16_t(*p);
  }
  return out;
}

std::u16string TextOfInteger(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", value);
  std::u16string out;
  for (const char* p = buffer; *p; ++p) {
    out += char16_t(*p);
  }
  return out;
}

HRESULT ToText(const VARIANT& v, USHORT flags, BSTR* out) {
  std::u16string text;
  switch (v.vt) {
    case VT_BSTR:
      *out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
      return *out ? S_OK : E_OUTOFMEMORY;
    case VT_EMPTY: break;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) {
        text = v.boolVal ? u"True" : u"False";
      } else {
        text = v.boolVal ? u"-1" : u"0";
      }
      break;
    case VT_R4: case VT_R8: case VT_DATE: {
      double d;
      // NumberOf cannot fail for these three types, so its result is not checked.
      NumberOf(v, &d);
      text = TextOfDouble(d);
      break;
    }
    case VT_UI8: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(v.ullVal));
      for (const char* p = buffer; *p; ++p) {
        text += char16_t(*p);
      }
      break;
    }
    case VT_I8: text = TextOfInteger(v.llVal); break;
    default: {
      double d;
      // The types that get a number here are integers of at most 32 bits, which a double holds
      // exactly, so the cast below loses nothing. Null, error and interface values leave with
      // NumberOf's error.
      const HRESULT hr = NumberOf(v, &d);
      if (FAILED(hr)) {
        return hr;
      }
      text = TextOfInteger(static_cast<long long>(d));
    }
  }
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ToBool(const VARIANT& v, VARIANT_BOOL* out) {
  if (v.vt == VT_BSTR) {
    const UINT n = SysStringLen(v.bstrVal);
    // A null string is replaced by an empty literal, because a u16string must not be built from a
    // null pointer.
    std::u16string text(v.bstrVal ? v.bstrVal : u"", n);
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    text = text.substr(first);
    if (_wcsicmp(text.c_str(), u"True") == 0) {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (_wcsicmp(text.c_str(), u"False") == 0) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
  }
  // Text that is neither word is tried as a number, so "2" gives true and "0" gives false, while
  // "yes" fails with a type mismatch.
  double d;
  const HRESULT hr = NumberOf(v, &d);
  if (FAILED(hr)) {
    return hr;
  }
  *out = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToLong(const VARIANT& v, LONG* out) {
  double d;
  const HRESULT hr = NumberOf(v, &d);
  if (FAILED(hr)) {
    return hr;
  }
  // NaN compares false with both limits below, so it would pass the range check and reach a cast
  // with no defined result.
  if (std::isnan(d)) {
    return DISP_E_OVERFLOW;
  }
  // nearbyint follows the thread's rounding mode, so the mode is set to nearest for this one call
  // and then put back for the caller.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(d);  // half to even
  std::fesetround(mode);
  // The range is checked after rounding: 2147483647.4 rounds down and fits, while 2147483647.5
  // rounds to 2147483648 and overflows.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) {
    return DISP_E_OVERFLOW;
  }
  *out = static_cast<LONG>(rounded);
  return S_OK;
}

}  // namespace

// Overwrites the value without releasing anything, so a VARIANT that owns a string or interface
// goes through VariantClear instead.
void VariantInit(VARIANTARG* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) {
    return E_INVALIDARG;
  }
  // A by-reference type carries the VT_BYREF bit and matches no case here, so what it points at
  // stays with its owner.
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH: case VT_UNKNOWN:
      if (v->punkVal) {
        v->punkVal->Release();
      }
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) {
    return E_INVALIDARG;
  }
  if (dest == src) {
    return S_OK;
  }
  // The plain copy is enough for numbers and by-reference pointers. A string then gets its own
  // block and an interface one more reference, so both VARIANTs can be cleared independently.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) {
      return E_OUTOFMEMORY;
    }
  } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
    src->punkVal->AddRef();
  }
  // Clearing comes last: a failed allocation leaves dest intact, and an object whose only
  // reference was in dest survives being copied onto it. dest must already hold a valid VARIANT.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) {
    return E_INVALIDARG;
  }
  // This copy borrows the string or interface from src without owning it, so value is never
  // cleared in this function.
  VARIANT value = *src;
  if (value.vt & VT_BYREF) {
    const VARTYPE base = VARTYPE(value.vt & ~VT_BYREF);
    if (!value.byref) {
      return E_INVALIDARG;
    }
    // This wipes the pointer held in value, which is why the cases below read through src.
    VariantInit(&value);
    switch (base) {
      case VT_I4: value.lVal = *src->plVal; break;
      case VT_R8: value.dblVal = *src->pdblVal; break;
      case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
      case VT_BOOL: value.boolVal = *src->pboolVal; break;
      // The whole inner VARIANT is taken with its own type. Only one level is followed: an inner
      // by-reference type still has the VT_BYREF bit and fails the known-type check.
      case VT_VARIANT: value = *src->pvarVal; break;
      default: return DISP_E_BADVARTYPE;
    }
    if (base != VT_VARIANT) {
      value.vt = base;
    }
  }
  if (!IsKnownType(value.vt)) {
    return DISP_E_BADVARTYPE;
  }
  if (value.vt == vt) {
    VARIANT copy;
    VariantInit(&copy);
    // The duplicate is finished before dest is cleared, because dest may be src and clearing it
    // would free the string that value borrows.
    const HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) {
      return hr;
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
  }
  VARIANT out;
  VariantInit(&out);
  HRESULT hr;
  switch (vt) {
    case VT_EMPTY: hr = S_OK; break;
    case VT_NULL: hr = DISP_E_TYPEMISMATCH; break;
    case VT_I4: case VT_INT: hr = ToLong(value, &out.lVal); break;
    case VT_R8: hr = NumberOf(value, &out.dblVal); break;
    case VT_BOOL: hr = ToBool(value, &out.boolVal); break;
    case VT_BSTR: hr = ToText(value, flags, &out.bstrVal); break;
    default: return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) {
    return hr;
  }
  out.vt = vt;
  // By now the conversion has read all it needs, so clearing dest is possible even when it is the
  // source: text " 15 " has already become 15 when its string is freed.
  VariantClear(dest);
  *dest = out;
  return S_OK;
}
