/*
 * Drives the JScript engine through its COM interfaces, as a host program would. The fixture
 * creates the engine and gives it a site and one named item, "Code"; Run then parses a text,
 * connects the engine and calls the script's Entry function. Outcomes are read in three places:
 * the text Run returns, the log of the host object and the errors the site recorded. Time limits
 * use the platform clock, which a test can fix and advance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "activscp.h"
#include "afxdisp.h"

namespace {

// The named item: a few members of each kind.
class CHostObject : public CCmdTarget {
public:
  // Has to happen before GetIDispatch, which the fixture calls while it builds the site.
  CHostObject() { EnableAutomation(); }
  std::u16string log;
  // Other threads poll this flag to learn that the script has started; log itself has no
  // protection against concurrent use.
  std::atomic<bool> logged{false};

  // Copies by the BSTR's own length, so a NUL inside the text survives.
  BSTR Echo(BSTR text) { return SysAllocStringLen(text, SysStringLen(text)); }
  // Counts UTF-16 units, so one character outside the basic plane counts as 2.
  long Length(LPCTSTR text) { return long(std::u16string(text).size()); }
  long Twice(long n) { return 2 * n; }
  void Log(LPCTSTR text) {
    log += text;
    log += u";";
    // Set last, so a thread that sees the flag also finds the log entry complete.
    logged = true;
  }
  // The exception must reach the script as an ordinary error that it can catch.
  BSTR Fail(LPCTSTR) { throw std::runtime_error("host failure"); }

  DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CHostObject, CCmdTarget)
  DISP_FUNCTION_ID(CHostObject, "Echo", 1, Echo, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION_ID(CHostObject, "Length", 2, Length, VT_I4, VTS_BSTR)
  DISP_FUNCTION_ID(CHostObject, "Twice", 3, Twice, VT_I4, VTS_I4)
  DISP_FUNCTION_ID(CHostObject, "Log", 4, Log, VT_EMPTY, VTS_BSTR)
  DISP_FUNCTION_ID(CHostObject, "Fail", 5, Fail, VT_BSTR, VTS_BSTR)
END_DISPATCH_MAP()

// A site that records errors and stops scripts once the platform clock passes its deadline.
class CTestSite final : public IActiveScriptSite, public IActiveScriptSiteInterruptPoll {
public:
  explicit CTestSite(IDispatch* item) : m_item(item) {}
  std::vector<std::u16string> errors;
  std::vector<std::u16string> lines;
  // The largest value, so without a deadline set by the test QueryContinue keeps answering S_OK.
  ULONGLONG deadline = ~0ull;  // platform ticks

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScriptSite)) {
      *object = static_cast<IActiveScriptSite*>(this);
    } else if (IsEqualIID(riid, IID_IActiveScriptSiteInterruptPoll)) {
      *object = static_cast<IActiveScriptSiteInterruptPoll*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
  // Never deletes: the site is a member of the fixture. The count starts at 0 and therefore shows
  // only the references others hold.
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--m_refs); }
  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR, DWORD, IUnknown** item, ITypeInfo** info) override {
    if (info) *info = nullptr;
    // The caller receives its own reference and has to release it.
    m_item->AddRef();
    *item = m_item;
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO info{};
    error->GetExceptionInfo(&info);
    errors.push_back(info.bstrDescription ? info.bstrDescription : u"");
    // The record holds copies made for this call, so they are freed here once the text is stored.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    BSTR line = nullptr;
    error->GetSourceLineText(&line);
    lines.push_back(line ? line : u"");
    SysFreeString(line);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return E_NOTIMPL; }
  STDMETHODIMP OnLeaveScript() override { return E_NOTIMPL; }
  // S_FALSE asks the engine to stop; the tick equal to the deadline already counts as past it.
  STDMETHODIMP QueryContinue() override { return PlatformClock::Ticks() >= deadline ? S_FALSE : S_OK; }

  LONG Refs() const { return m_refs; }

private:
  std::atomic<LONG> m_refs{0};
  IDispatch* m_item;
};

class JScriptEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"JScript", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                               reinterpret_cast<void**>(&engine)),
              S_OK);
    ASSERT_EQ(engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parser)), S_OK);
    ASSERT_EQ(engine->SetScriptSite(&site), S_OK);
    // SCRIPTITEM_GLOBALMEMBERS lets scripts write Echo(...) as well as Code.Echo(...).
    ASSERT_EQ(engine->AddNamedItem(u"Code", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE | SCRIPTITEM_GLOBALMEMBERS),
              S_OK);
    ASSERT_EQ(parser->InitNew(), S_OK);
  }
  void TearDown() override {
    if (engine) {
      engine->Close();
      parser->Release();
      engine->Release();
    }
    // Checked after the engine's release, when a count above 0 would mean a site reference was not
    // given back.
    EXPECT_EQ(site.Refs(), 0);
    // A test may have fixed the clock; the next one must not inherit that.
    PlatformClock::UseReal();
    CoUninitialize();
  }

  // Parses and starts the text, then calls its function "Entry" and gives its result as text.
  std::u16string Run(const std::u16string& text) {
    // Zeroed so that freeing the strings is harmless when parsing leaves them untouched.
    EXCEPINFO exception{};
    // The result is not checked: a text that fails to compile defines no Entry and shows up below
    // as "<no entry>".
    parser->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    // Once this returns, the top level of the text has run and Entry can be looked up. Later calls
    // on the same engine find it already connected and replace Entry.
    engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    IDispatch* global = nullptr;
    if (FAILED(engine->GetScriptDispatch(nullptr, &global))) {
      return u"<no dispatch>";
    }
    LPOLESTR name = const_cast<LPOLESTR>(u"Entry");
    DISPID id;
    std::u16string out = u"<no entry>";
    if (SUCCEEDED(global->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      VARIANT result;
      VariantInit(&result);
      const HRESULT hr = global->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, &result,
                                        nullptr, nullptr);
      // Only a string counts as a result; a script returning a number gives "<not text>".
      if (SUCCEEDED(hr) && result.vt == VT_BSTR) {
        out = std::u16string(result.bstrVal, SysStringLen(result.bstrVal));
      } else {
        out = SUCCEEDED(hr) ? u"<not text>" : u"<failed>";
      }
      // Frees the result's string, which out has copied by now.
      VariantClear(&result);
    }
    global->Release();
    return out;
  }

  // Declared before the site, because members are built in this order and the site takes the
  // host's dispatch pointer.
  CHostObject host;
  CTestSite site{host.GetIDispatch(FALSE)};
  IActiveScript* engine = nullptr;
  IActiveScriptParse* parser = nullptr;
};

}  // namespace

TEST_F(JScriptEngineTest, MembersAreGlobalFunctionsAndMethodsOfTheItem) {
  // The strings come first, so the numbers are appended as text: "a" + "b" + 8 + 10 gives "ab810".
  EXPECT_EQ(Run(u"Log('top'); function Entry() { return Echo('a') + Code.Echo('b') + Twice(4) + Code.Twice('5'); }"),
            u"ab810");
  EXPECT_EQ(host.log, u"top;");
  EXPECT_TRUE(site.errors.empty());
}

TEST_F(JScriptEngineTest, TextCrossesAsUtf16Units) {
  // Echo's text is x, NUL, y and a surrogate pair, 5 units with code 0 at index 1. The pair makes
  // Length 2 and puts z at index 2. Doubled backslashes leave the escape to the script's parser,
  // while \U0001F600 is already converted by the C++ compiler.
  EXPECT_EQ(Run(u"function Entry() { var s = Echo('x\\u0000y\\uD83D\\uDE00'); "
                u"return s.length + ',' + s.charCodeAt(1) + ',' + Length('\\uD83D\\uDE00') + ',' + "
                u"'\U0001F600z'.indexOf('z') + ',' + Echo('\\u00e9\\u4e2d'); }"),
            u"5,0,2,2,\u00e9\u4e2d");
}

TEST_F(JScriptEngineTest, ArgumentsCoerceAsTheMembersWant) {
  // Halves round to the even neighbour: 2.5 becomes 2 and gives 4, 3.5 becomes 4 and gives 8.
  // Undefined turns into an empty text, and true into "-1", the number of VARIANT_TRUE.
  EXPECT_EQ(Run(u"function Entry() { return [Twice(2.5), Twice(3.5), Twice(' 7 '), Echo(2.5), Echo(undefined),"
                u" Echo(true)].join('|'); }"),
            u"4|8|14|2.5||-1");
  struct Case {
    const char16_t* call;
    const char16_t* error;
  };
  // 3e10 is a number but exceeds the 32-bit maximum of 2147483647, so its code differs from that
  // of '12x', which is no number at all.
  const Case cases[] = {
      {u"Twice('12x')", u"TypeError: argument 1: type mismatch (0x80020005)"},
      {u"Twice(3e10)", u"TypeError: argument 1: type mismatch (0x8002000a)"},
      {u"Echo(null)", u"TypeError: argument 1: type mismatch (0x80020005)"},
      {u"Echo({})", u"TypeError: argument 1: an object is not accepted"},
      {u"Echo()", u"TypeError: wrong number of arguments (0x8002000e)"},
      {u"Fail('x')", u"TypeError: host failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call, c.call + std::u16string(c.call).size()));
    // The script catches the error itself, so Run returns its text instead of "<failed>".
    const std::u16string script = u"function Entry() { try { " + std::u16string(c.call) +
                                  u"; return 'no error'; } catch (e) { return String(e); } }";
    EXPECT_EQ(Run(script), c.error);
  }
}

TEST_F(JScriptEngineTest, SyntaxErrorRunsNothingAndIsReported) {
  // The first line is valid by itself, so an empty log proves that the whole text is compiled
  // before any of it runs.
  EXPECT_EQ(Run(u"Log('ran');\nfunction Entry() { return 'x' +; }"), u"<no entry>");
  EXPECT_EQ(host.log, u"");
  ASSERT_EQ(site.errors.size(), 1u);
  EXPECT_NE(site.errors[0].find(u"SyntaxError"), std::u16string::npos);
  EXPECT_EQ(site.lines[0], u"function Entry() { return 'x' +; }");
}

TEST_F(JScriptEngineTest, TextsParsedBeforeAFaultyOneStillRun) {
  // Each text compiles on its own: the faulty second one is dropped, and the others keep their
  // order.
  EXPECT_EQ(parser->ParseScriptText(u"Log('first');", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(parser->ParseScriptText(u"Log(;", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr),
            OLESCRIPT_E_SYNTAX);
  EXPECT_EQ(Run(u"Log('third'); function Entry() { return 'entry'; }"), u"entry");
  EXPECT_EQ(host.log, u"first;third;");
  EXPECT_EQ(site.errors.size(), 1u);
}

TEST_F(JScriptEngineTest, ThrownErrorIsReported) {
  // Nothing in the script catches this, so the call fails and the error goes to the site.
  EXPECT_EQ(Run(u"function Entry() { throw new Error('stop'); }"), u"<failed>");
  ASSERT_EQ(site.errors.size(), 1u);
  EXPECT_EQ(site.errors[0], u"Error: stop");
}

TEST_F(JScriptEngineTest, EndlessLoopEndsWhenTheSiteSaysSo) {
  FILETIME now{};
  // The clock is fixed before the deadline is computed, so only the thread below moves time
  // towards it.
  PlatformClock::SetFixed(now);
  site.deadline = PlatformClock::Ticks() + 45000;
  std::atomic<bool> done{false};
  // Time stands still until the script has logged, so the deadline cannot pass before the loop.
  // The check of done lets the thread end even if the script never logs.
  std::thread clock([&] {
    while (!host.logged && !done) std::this_thread::yield();  // the script is in its loop
    while (!done) {
      // Steps of 1000 reach the deadline of 45000 after 45 rounds, without waiting that long in
      // real time.
      PlatformClock::Advance(1000);
      std::this_thread::yield();
    }
  });
  const std::u16string result =
      Run(u"function Entry() { Log('in'); try { for (;;) {} } catch (e) { for (;;) {} } }");
  // Must precede the join, since the thread runs until it sees this flag.
  done = true;
  clock.join();
  EXPECT_EQ(result, u"<failed>");
  ASSERT_EQ(site.errors.size(), 1u);
  // The catch block loops too, so this also shows that a script cannot outlast the timeout by
  // catching it.
  EXPECT_EQ(site.errors[0], u"RangeError: execution timeout");
}

TEST_F(JScriptEngineTest, InterruptFromAnotherThreadStopsTheScript) {
  std::thread stopper([&] {
    while (!host.logged) std::this_thread::yield();
    // Called while the main thread is still inside Run; the script ends with the same error as at
    // a deadline.
    engine->InterruptScriptThread(SCRIPTTHREADID_ALL, nullptr, 0);
  });
  EXPECT_EQ(Run(u"function Entry() { Log('in'); for (;;) {} }"), u"<failed>");
  stopper.join();
  ASSERT_EQ(site.errors.size(), 1u);
  EXPECT_EQ(site.errors[0], u"RangeError: execution timeout");
}

TEST_F(JScriptEngineTest, MemoryStopsAtTheCap) {
  // Twenty doublings take s to 1048576 characters. Adding i makes each element a new string of
  // over 1 MiB, so fewer than 256 fit under the cap; pushing s itself would only add references.
  EXPECT_EQ(Run(u"function Entry() { var s = 'x'; while (s.length < 1048576) s += s;"
                u" var a = []; for (var i = 0; ; ++i) a.push(s + i); }"),
            u"<failed>");
  ASSERT_EQ(site.errors.size(), 1u);
  EXPECT_EQ(site.errors[0], u"Error: alloc failed");
}

TEST_F(JScriptEngineTest, ScriptsSeeNoModulesFilesOrOutput) {
  // typeof gives "undefined" for an unknown name instead of throwing, so one call can test them
  // all. Code and Echo at the end show that real globals are found.
  EXPECT_EQ(Run(u"function Entry() { return [typeof require, typeof print, typeof alert, typeof module,"
                u" typeof exports, typeof process, typeof XMLHttpRequest, typeof Code, typeof Echo].join(); }"),
            u"undefined,undefined,undefined,undefined,undefined,undefined,undefined,object,function");
}
