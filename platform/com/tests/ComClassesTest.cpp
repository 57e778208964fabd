/*
 * Exercises the class table and the per-thread COM state with a small reference-counted object.
 * Each test registers the class, creates it through CoCreateInstance and removes it again, because
 * the table outlives a single test. The expected results also cover refused interfaces,
 * aggregation and calls made while COM is not started.
 */
#include <gtest/gtest.h>

#include <thread>

#include "objbase.h"

namespace {

const CLSID kTestClass = {0x1d2e3f40, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The count starts at 1 for whoever calls new, and the object deletes itself when Release brings
// it to 0.
struct Counter final : IUnknown {
  LONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = --refs;
    // The count was saved in left beforehand, because refs is gone once the object is deleted.
    if (left == 0) {
      delete this;
    }
    return ULONG(left);
  }
};

// QueryInterface raises the count from 1 to 2 and Release drops it to 1, leaving the caller's
// reference. If the interface is refused, the same Release takes the count to 0 and frees the
// object.
HRESULT CreateCounter(REFIID riid, void** object) {
  Counter* counter = new Counter;
  const HRESULT hr = counter->QueryInterface(riid, object);
  counter->Release();
  return hr;
}

// Starts COM for the current scope. It expects S_OK, so COM must not already be started on the
// thread.
struct ComThread {
  ComThread() { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  ~ComThread() { CoUninitialize(); }
};

}  // namespace

TEST(ComClasses, CreatesRegisteredClassByProgramIdentifier) {
  ComThread com;
  tarvel::RegisterComClass(kTestClass, u"Tarvel.TestCounter", CreateCounter);
  CLSID clsid;
  // The different letter case shows that program identifiers are matched without regard to case.
  ASSERT_EQ(CLSIDFromProgID(u"tarvel.testcounter", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, kTestClass));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            S_OK);
  ASSERT_NE(unknown, nullptr);
  // A result of 0 shows that creation handed out exactly one reference.
  EXPECT_EQ(unknown->Release(), 0u);

  // Starts as a non-null pointer so that the check for null below proves the output was cleared.
  void* none = &clsid;
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CoCreateInstance(kTestClass, unknown, CLSCTX_INPROC_SERVER, IID_IUnknown, &none), CLASS_E_NOAGGREGATION);
  tarvel::UnregisterComClass(kTestClass);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(u"Tarvel.TestCounter", &clsid), CO_E_CLASSSTRING);
}

TEST(ComClasses, NeedsComStartedOnTheThreadAndOneModel) {
  tarvel::RegisterComClass(kTestClass, u"Tarvel.TestCounter", CreateCounter);
  // A new thread begins with a start count of zero, whatever the test runner's thread has done,
  // yet it sees the class registered outside it.
  std::thread([] {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    // Two starts were counted and the refused one was not, so this call leaves one and creation
    // still works. The second CoUninitialize brings the count to zero.
    CoUninitialize();
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
  }).join();
  tarvel::UnregisterComClass(kTestClass);
}
