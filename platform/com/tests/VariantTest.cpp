/*
 * Checks VARIANT conversions to integer, text and double, along with copying and ownership. Small
 * helpers build the inputs, and two tables run them through VariantChangeType, comparing the
 * result code and the value. The last test covers conversion in place, a by-reference source and
 * the independence of a copied string.
 */
#include <gtest/gtest.h>

#include <string>

#include "objbase.h"

namespace {

// The returned VARIANT owns its string, so the test has to clear it or convert it in place.
VARIANT Text(const char16_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

VARIANT Number(double d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = d;
  return v;
}

// Sets only the type and leaves the value zero, so VT_DISPATCH stands for a null interface and 99
// for a type the conversion does not know.
VARIANT OfType(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

VARIANT Bool(bool b) {
  VARIANT v = OfType(VT_BOOL);
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

}  // namespace

// The halves 2.5, 3.5 and -2.5 give 2, 4 and -2, which tells rounding to even apart from rounding
// away from zero. The limits are tried at the largest value and one step outside each end.
TEST(VariantChangeType, ToLong) {
  struct Case {
    const char* name;
    VARIANT in;
    HRESULT hr;
    LONG out;
  };
  Case cases[] = {
      {"2.5 to even", Number(2.5), S_OK, 2},
      {"3.5 to even", Number(3.5), S_OK, 4},
      {"-2.5 to even", Number(-2.5), S_OK, -2},
      {"2.6", Number(2.6), S_OK, 3},
      {"largest", Number(2147483647.0), S_OK, 2147483647},
      {"beyond", Number(2147483648.0), DISP_E_OVERFLOW, 0},
      {"below", Number(-2147483649.0), DISP_E_OVERFLOW, 0},
      {"text", Text(u"12"), S_OK, 12},
      {"text with blanks", Text(u"  -7\t"), S_OK, -7},
      {"text with fraction", Text(u"4.5"), S_OK, 4},
      {"text with exponent", Text(u"1e3"), S_OK, 1000},
      {"text and letters", Text(u"12x"), DISP_E_TYPEMISMATCH, 0},
      {"empty text", Text(u""), DISP_E_TYPEMISMATCH, 0},
      {"blank text", Text(u"  "), DISP_E_TYPEMISMATCH, 0},
      {"text beyond", Text(u"9999999999"), DISP_E_OVERFLOW, 0},
      {"empty", OfType(VT_EMPTY), S_OK, 0},
      {"null", OfType(VT_NULL), DISP_E_TYPEMISMATCH, 0},
      {"object", OfType(VT_DISPATCH), DISP_E_TYPEMISMATCH, 0},
      {"true", Bool(true), S_OK, -1},
      {"unknown type", OfType(99), DISP_E_BADVARTYPE, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT out;
    // The destination must be valid before the call, because a successful conversion clears it
    // before storing the result.
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.in, 0, VT_I4), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, VT_I4);
      EXPECT_EQ(out.lVal, c.out);
    } else {
      // Still empty after a failure, which shows that the destination was not touched.
      EXPECT_EQ(out.vt, VT_EMPTY);
    }
    VariantClear(&out);
    if (c.in.vt != VT_DISPATCH) {
      VariantClear(&c.in);
    }
  }
}

TEST(VariantChangeType, ToText) {
  struct Case {
    const char* name;
    VARIANT in;
    USHORT flags;
    HRESULT hr;
    std::u16string out;
  };
  // This input is built by hand because the integer needs its own type; Number would make a double
  // and take another path through the text conversion.
  VARIANT i4 = OfType(VT_I4);
  i4.lVal = -42;
  Case cases[] = {
      {"integer", i4, 0, S_OK, u"-42"},
      {"whole double", Number(3), 0, S_OK, u"3"},
      {"fraction", Number(2.5), 0, S_OK, u"2.5"},
      {"fifteen digits", Number(0.1 + 0.2), 0, S_OK, u"0.3"},
      {"large", Number(1e21), 0, S_OK, u"1E+21"},
      {"empty", OfType(VT_EMPTY), 0, S_OK, u""},
      {"bool", Bool(true), 0, S_OK, u"-1"},
      {"alpha bool", Bool(false), VARIANT_ALPHABOOL, S_OK, u"False"},
      {"null", OfType(VT_NULL), 0, DISP_E_TYPEMISMATCH, u""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.in, c.flags, VT_BSTR), c.hr);
    if (c.hr == S_OK) {
      ASSERT_EQ(out.vt, VT_BSTR);
      // The stored length is passed explicitly, so the whole string is compared and not just the
      // part before a zero character.
      EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), c.out);
    }
    // Only the output owns a string in this table; the inputs are numbers, flags, empty or null
    // and need no clearing.
    VariantClear(&out);
  }
}

TEST(VariantChangeType, InPlaceAndFromReference) {
  VARIANT v = Text(u" 15 ");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the text is freed (the sanitizer checks)
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 15);

  BSTR held = SysAllocString(u"8");
  // The VARIANT holds the address of held and not the string itself, so the conversion has to read
  // through that pointer.
  VARIANT ref = OfType(VT_BSTR | VT_BYREF);
  ref.pbstrVal = &held;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 8.0);
  // Converting from a reference takes no ownership, so the test still frees the string itself.
  SysFreeString(held);

  VARIANT copy;
  VariantInit(&copy);
  VARIANT text = Text(u"abc");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  // The source is cleared first, so the comparison below passes only if the copy has its own
  // block.
  VariantClear(&text);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"abc");
  VariantClear(&copy);
}
