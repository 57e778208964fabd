/*
 * Exercises the automation dispatch of CCmdTarget through a small class whose methods are listed
 * in a dispatch map. The Call helper plays the client: it packs the arguments for
 * IDispatch::Invoke and releases them afterwards. The tests check argument conversion, error
 * codes, reference counts and the listing of members.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "afxdisp.h"

namespace {

class CSample : public CCmdTarget {
public:
  CSample() { EnableAutomation(); }
  std::u16string last;

  BSTR Repeat(LPCTSTR text, long times) {
    std::u16string out;
    for (long i = 0; i < times; ++i) out += text;
    // The caller owns this string and frees it by clearing the result.
    return SysAllocStringLen(out.data(), UINT(out.size()));
  }
  long Twice(long n) { return 2 * n; }
  void Keep(LPCTSTR text) { last = text; }
  void Fail(long) { throw std::bad_alloc(); }

  DECLARE_DISPATCH_MAP()
};

// The VTS list of an entry has to match the parameters of its method. Mismatch breaks this on
// purpose, declaring text for the long that Twice takes, to test the refusal.
BEGIN_DISPATCH_MAP(CSample, CCmdTarget)
  DISP_FUNCTION_ID(CSample, "Repeat", 4, Repeat, VT_BSTR, VTS_BSTR VTS_I4)
  DISP_FUNCTION_ID(CSample, "Twice", 7, Twice, VT_I4, VTS_I4)
  DISP_FUNCTION_ID(CSample, "Keep", 9, Keep, VT_EMPTY, VTS_BSTR)
  DISP_FUNCTION_ID(CSample, "Fail", 11, Fail, VT_EMPTY, VTS_I4)
  DISP_FUNCTION_ID(CSample, "Mismatch", 12, Twice, VT_I4, VTS_BSTR)
END_DISPATCH_MAP()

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

// Calls with the arguments given first to last.
HRESULT Call(IDispatch* dispatch, DISPID id, std::vector<VARIANT> args, VARIANT* result, UINT* argError = nullptr,
             EXCEPINFO* exception = nullptr) {
  // Invoke takes its arguments last to first, so error index 0 means the last one given.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, result,
                                      exception, argError);
  // Frees the strings made by Text; Invoke does not take them over.
  for (VARIANT& v : reversed) VariantClear(&v);
  return hr;
}

}  // namespace

TEST(CCmdTarget, InvokesByIdWithCoercedArguments) {
  CSample sample;
  IDispatch* dispatch = sample.GetIDispatch(FALSE);
  ASSERT_NE(dispatch, nullptr);
  EXPECT_EQ(CCmdTarget::FromIDispatch(dispatch), &sample);
  VARIANT result;
  ASSERT_EQ(Call(dispatch, 4, {Text(u"ab"), Number(2.5)}, &result), S_OK);  // 2.5 to even: 2
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(result.bstrVal), u"abab");
  VariantClear(&result);
  ASSERT_EQ(Call(dispatch, 7, {Text(u" 21 ")}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 42);
  // Keep returns nothing, so the result must come back as VT_EMPTY and not stay at the earlier
  // VT_I4.
  ASSERT_EQ(Call(dispatch, 9, {Number(3.5)}, &result), S_OK);
  EXPECT_EQ(sample.last, u"3.5");
  EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(CCmdTarget, RefusesWrongCallsAndTurnsExceptionsIntoErrors) {
  CSample sample;
  IDispatch* dispatch = sample.GetIDispatch(FALSE);
  VARIANT result;
  // 99 is no valid index here, so reading 0 afterwards proves that Invoke wrote it.
  UINT argError = 99;
  EXPECT_EQ(Call(dispatch, 4, {Text(u"ab"), Text(u"12x")}, &result, &argError), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);  // the last argument lies first
  // 3000000000 exceeds the largest 32-bit signed value, 2147483647.
  EXPECT_EQ(Call(dispatch, 7, {Number(3e9)}, &result), DISP_E_OVERFLOW);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  EXPECT_EQ(Call(dispatch, 7, {null}, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(dispatch, 4, {Text(u"ab")}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(dispatch, 7, {Number(1), Number(2)}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(dispatch, 5, {}, &result), DISP_E_MEMBERNOTFOUND);
  // The number 1 could be converted to text, so the refusal comes from the entry's own mismatch
  // with Twice.
  EXPECT_EQ(Call(dispatch, 12, {Number(1)}, &result), DISP_E_TYPEMISMATCH);
  EXCEPINFO exception{};
  EXPECT_EQ(Call(dispatch, 11, {Number(1)}, &result, nullptr, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(std::u16string(exception.bstrDescription), u"Out of memory");
  // The caller of Invoke owns the strings in EXCEPINFO.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
}

TEST(CCmdTarget, ListsItsMembersByNameAndId) {
  CSample sample;
  IDispatch* dispatch = sample.GetIDispatch(TRUE);
  void* ex = nullptr;
  ASSERT_EQ(dispatch->QueryInterface(IID_IDispatchEx, &ex), S_OK);
  auto* members = static_cast<IDispatchEx*>(ex);
  std::u16string names;
  DISPID id = DISPID_STARTENUM;
  while (members->GetNextDispID(fdexEnumAll, id, &id) == S_OK) {
    BSTR name = nullptr;
    ASSERT_EQ(members->GetMemberName(id, &name), S_OK);
    names += name;
    // Only the last digit is shown, so 11 reads as 1 and 12 as 2.
    names += u"=" + std::u16string(1, char16_t(u'0' + id % 10)) + u" ";
    SysFreeString(name);
  }
  EXPECT_EQ(names, u"Repeat=4 Twice=7 Keep=9 Fail=1 Mismatch=2 ");
  EXPECT_EQ(id, DISPID_UNKNOWN);
  UINT count = 9;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // The lower-case spelling must still find Twice, as name lookup ignores case.
  LPOLESTR name = const_cast<LPOLESTR>(u"twice");
  DISPID found = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &found), S_OK);
  EXPECT_EQ(found, 7);
  members->Release();
  EXPECT_EQ(dispatch->Release(), 1u);  // the creator's count remains
}
