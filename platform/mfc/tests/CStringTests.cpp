/*
 * Checks the sharing, editing, searching and formatting rules of CString, together with CList as a
 * container of strings. Results are mostly read through S, which copies the text by its stored
 * length, so a wrong length shows even if the characters are right. Much of it guards the shared
 * buffer: a change must detach a copy, direct writes must be closed by ReleaseBuffer, and an
 * argument may lie inside the string being changed.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <afx.h>

#include <string>
#include <thread>
#include <vector>

namespace {
std::u16string S(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }
}  // namespace

TEST(CString, CopiesShareUntilOneChanges) {
  CString a(u"shared text");
  CString b = a;
  EXPECT_EQ(a.GetString(), b.GetString());  // one buffer
  b.SetAt(0, u'S');
  EXPECT_NE(a.GetString(), b.GetString());
  EXPECT_EQ(S(a), u"shared text");
  EXPECT_EQ(S(b), u"Shared text");
  CString c = a;
  c += u"!";
  EXPECT_EQ(S(a), u"shared text");
  CString d = a;
  WCHAR* buffer = d.GetBuffer(40);
  buffer[0] = u'X';
  // GetBuffer gave d a private buffer with room for 40 characters. Called without a length,
  // ReleaseBuffer works it out from the text.
  d.ReleaseBuffer();
  EXPECT_EQ(S(a), u"shared text");
  EXPECT_EQ(S(d), u"Xhared text");
  a = a;  // self-assignment keeps the text
  // The source is the very buffer being grown, so its text must still be readable when it is
  // copied.
  a += a;  // appending itself
  EXPECT_EQ(S(a), u"shared textshared text");
}

TEST(CString, CopiesAcrossThreadsCountSafely) {
  CString original(u"counted across threads");
  std::vector<std::thread> threads;
  // Each thread captures its own CString, yet all of them share one buffer, so the threads contend
  // for its reference count. Every hundredth round also detaches a copy.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([original] {
      for (int i = 0; i < 20000; ++i) {
        CString copy = original;
        CString other(copy);
        if (i % 100 == 0) other.MakeUpper();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(S(original), u"counted across threads");
}

TEST(CString, Construction) {
  EXPECT_EQ(S(CString("caf\xC3\xA9 \xF0\x9F\x98\x80")), u"caf\u00e9 \U0001F600");  // UTF-8
  EXPECT_EQ(S(CString(u'x', 3)), u"xxx");
  EXPECT_EQ(S(CString(u'x', 0)), u"");
  EXPECT_EQ(S(CString(u"abcdef", 3)), u"abc");
  EXPECT_EQ(S(CString(static_cast<const WCHAR*>(nullptr))), u"");
  EXPECT_EQ(S(CString(u"abc", -1)), u"");
  CString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetString()[0], 0);
  s = "narrow";
  EXPECT_EQ(S(s), u"narrow");
}

TEST(CString, BufferProtocol) {
  CString s(u"abc");
  WCHAR* p = s.GetBuffer(10);
  // This overwrites the terminator, so the next line must write a new one for ReleaseBuffer to
  // find.
  p[3] = u'd';
  p[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"abcd");
  p = s.GetBuffer(10);
  p[0] = u'Z';
  s.ReleaseBuffer(2);
  EXPECT_EQ(S(s), u"Zb");
  p = s.GetBufferSetLength(5);
  p[2] = u'1';
  p[3] = u'2';
  p[4] = u'3';
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"Zb123");
  CString e;
  p = e.GetBuffer(0);
  EXPECT_EQ(p[0], 0);
  e.ReleaseBuffer();
  EXPECT_TRUE(e.IsEmpty());
  e.Preallocate(100);
  e += u"x";
  EXPECT_EQ(S(e), u"x");
}

TEST(CString, BufferSharedByACopyTakenBeforeRelease) {
  CString s(u"abcdef");
  WCHAR* p = s.GetBuffer(20);
  CString copy = s;  // shares the buffer
  // ReleaseBuffer finds this terminator and gives s length 2, while the copy must still report 6.
  p[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"ab");
  EXPECT_EQ(copy.GetLength(), 6);  // the copy keeps its own length
  s += u"++";
  EXPECT_EQ(S(s), u"ab++");
  EXPECT_EQ(copy.GetLength(), 6);

  // A buffer filled to the requested length without a terminator ends at the fill (a registry read of a string
  // stored without one).
  CString grown(u'x', 10);  // the buffer grows past the request
  CString stale(u"0123456789");
  stale.Delete(2, 8);  // old text lies behind the terminator
  CString empty;
  struct {
    CString* text;
    int fill;
  } cases[] = {{&grown, 12}, {&stale, 5}, {&empty, 3}};
  // Each fill writes exactly the requested count and no terminator. ReleaseBuffer must therefore
  // stop at 12, 5 and 3 and not run on into older text, such as the digits left behind in stale.
  for (const auto& c : cases) {
    p = c.text->GetBuffer(c.fill);
    for (int i = 0; i < c.fill; ++i) p[i] = u'a' + i;
    c.text->ReleaseBuffer();
    EXPECT_EQ(S(*c.text), std::u16string(u"abcdefghijkl").substr(0, c.fill));
  }
}

TEST(CString, FindMidAndFriends) {
  // The commas are at 1, 3 and 4, b at 2 and c at 5, with length 6. Empty text is found at start
  // 6, the end, while a start of 7 lies past it and gives -1.
  CString s(u"a,b,,c");
  struct {
    int got, want;
  } cases[] = {
      {s.Find(u','), 1},          {s.Find(u',', 2), 3},         {s.Find(u',', 6), -1},
      {s.Find(u',', -1), -1},     {s.Find(u",,"), 3},           {s.Find(u"", 6), 6},
      {s.Find(u"x"), -1},         {s.Find(u"c", 7), -1},        {s.ReverseFind(u','), 4},
      {s.ReverseFind(u'z'), -1},  {s.FindOneOf(u"cb"), 2},      {s.FindOneOf(u""), -1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

  EXPECT_EQ(S(s.Mid(2)), u"b,,c");
  EXPECT_EQ(S(s.Mid(2, 2)), u"b,");
  // A negative start counts as 0 and leaves the count at 2.
  EXPECT_EQ(S(s.Mid(-3, 2)), u"a,");
  EXPECT_EQ(S(s.Mid(4, 100)), u",c");
  EXPECT_EQ(S(s.Mid(10)), u"");
  EXPECT_EQ(S(s.Mid(1, -1)), u"");
  EXPECT_EQ(S(s.Left(100)), u"a,b,,c");
  EXPECT_EQ(S(s.Left(-1)), u"");
  EXPECT_EQ(S(s.Right(2)), u",c");
  EXPECT_EQ(S(s.Right(100)), u"a,b,,c");
  EXPECT_EQ(S(s.SpanIncluding(u"a,")), u"a,");
  EXPECT_EQ(S(s.SpanExcluding(u"b")), u"a,");

  std::vector<std::u16string> tokens;
  int pos = 0;
  // Tokenize moves pos past each token and skips the empty one between the two neighbouring
  // commas. It sets pos to -1 only when no token is left, so c is still pushed.
  for (CString t = s.Tokenize(u",", pos); pos != -1; t = s.Tokenize(u",", pos)) tokens.push_back(S(t));
  EXPECT_EQ(tokens, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  pos = 0;
  EXPECT_EQ(S(CString(u",,,").Tokenize(u",", pos)), u"");
  EXPECT_EQ(pos, -1);
}

TEST(CString, Editing) {
  CString s(u"one two one");
  EXPECT_EQ(s.Replace(u"one", u"three"), 2);
  EXPECT_EQ(S(s), u"three two three");
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Replace(u"e", nullptr), 4);
  EXPECT_EQ(S(s), u"thr two thr");
  EXPECT_EQ(s.Replace(u't', u'T'), 3);
  EXPECT_EQ(s.Remove(u'T'), 3);
  EXPECT_EQ(S(s), u"hr wo hr");
  EXPECT_EQ(s.Insert(0, u'<'), 9);
  EXPECT_EQ(s.Insert(100, u">"), 10);
  EXPECT_EQ(S(s), u"<hr wo hr>");
  // Removes hr and the space, leaving 10 - 3 = 7 characters; the next call is cut off at the end
  // and leaves 5.
  EXPECT_EQ(s.Delete(1, 3), 7);
  EXPECT_EQ(s.Delete(5, 100), 5);
  EXPECT_EQ(s.Delete(9), 5);
  EXPECT_EQ(S(s), u"<wo h");
  EXPECT_EQ(S(CString(u"\u00c9cole").MakeLower()), u"\u00e9cole");
  // The sharp s has no single-character capital in this mapping, so it stays and the length does
  // not change.
  EXPECT_EQ(S(CString(u"stra\u00dfe x").MakeUpper()), u"STRA\u00dfE X");
  EXPECT_EQ(S(CString(u"abc").MakeReverse()), u"cba");
  EXPECT_EQ(S(CString(u" \t x y \r\n").Trim()), u"x y");
  EXPECT_EQ(S(CString(u"xxaxx").Trim(u'x')), u"a");
  EXPECT_EQ(S(CString(u"-+a+-").TrimLeft(u"+-")), u"a+-");
  EXPECT_EQ(S(CString(u"-+a+-").TrimRight(u"+-")), u"-+a");
  EXPECT_EQ(S(CString(u"   ").Trim()), u"");
}

TEST(CString, CompareAndConcatenate) {
  CString a(u"Apple"), b(u"apple");
  EXPECT_LT(a.Compare(b), 0);
  EXPECT_EQ(a.CompareNoCase(b), 0);
  EXPECT_EQ(a.CompareNoCase(u"applf"), -1);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == u"Apple");
  EXPECT_TRUE(u"Apple" == a);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > u"Apple");
  EXPECT_EQ(S(a + b), u"Appleapple");
  EXPECT_EQ(S(a + u"!"), u"Apple!");
  EXPECT_EQ(S(u"<" + a), u"<Apple");
  EXPECT_EQ(S(a + u'.'), u"Apple.");
  EXPECT_EQ(S(u'.' + a), u".Apple");
  EXPECT_EQ(S(a + "\xC3\xA9"), u"Apple\u00e9");
  EXPECT_EQ(a[1], u'p');
  EXPECT_EQ(a[size_t(4)], u'e');
  EXPECT_EQ(a.GetAt(9), 0);
}

TEST(CString, Format) {
  CString s;
  s.Format(u"%s=%d [%5.1f] %S %08x %c%%", u"count", -42, 3.14159, "narrow", 0xBEEFu, u'Z');
  EXPECT_EQ(S(s), u"count=-42 [  3.1] narrow 0000beef Z%");
  s.AppendFormat(u" %ls", CString(u"more").GetString());
  EXPECT_EQ(S(s), u"count=-42 [  3.1] narrow 0000beef Z% more");
  std::u16string longText(5000, u'y');
  s.Format(u"<%s>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  CString name(u"feed");
  // The objects themselves go through the variable arguments. %-6s pads feed to six characters and
  // %.2s cuts xyz to xy.
  s.Format(u"[%s|%-6s|%.2s]", name, name, CString(u"xyz"));  // CString arguments are their texts
  EXPECT_EQ(S(s), u"[feed|feed  |xy]");
  CString self(u"abc");
  // The result must be complete before the old text is replaced, since both arguments point into
  // it.
  self.Format(u"%s%s", self.GetString(), self.GetString());  // the argument is the string itself
  EXPECT_EQ(S(self), u"abcabc");
}

TEST(CString, LoadStringUsesTheInstalledLoader) {
  CString s(u"kept");
  EXPECT_FALSE(s.LoadString(57344));
  EXPECT_EQ(S(s), u"kept");
  // The loader serves all CStrings, so the test removes it at the end to keep other tests
  // unaffected.
  CString::SetResourceLoader([](UINT id, CString& out) {
    if (id != 57344) return false;
    out = u"Tarvel Touch";
    return true;
  });
  EXPECT_TRUE(s.LoadString(57344));
  EXPECT_EQ(S(s), u"Tarvel Touch");
  EXPECT_FALSE(s.LoadString(1));
  CString::SetResourceLoader(nullptr);
}

TEST(CList, ListOfStrings) {
  CList<CString, CString&> list(10);
  CString a(u"a"), b(u"b"), c(u"c");
  list.AddTail(b);
  list.AddHead(a);
  POSITION last = list.AddTail(c);
  EXPECT_EQ(list.GetCount(), 3);
  std::u16string joined;
  for (POSITION pos = list.GetHeadPosition(); pos;) joined += S(list.GetNext(pos));
  EXPECT_EQ(joined, u"abc");
  POSITION found = list.Find(b);
  ASSERT_NE(found, nullptr);
  // The list goes from a b c to a b a c, and removing found leaves a a c. Index 1 then holds a,
  // and index 3 is past the end.
  list.InsertAfter(found, a);
  list.RemoveAt(found);
  EXPECT_EQ(S(list.GetAt(list.FindIndex(1))), u"a");
  EXPECT_EQ(list.FindIndex(3), nullptr);
  EXPECT_EQ(S(list.RemoveHead()), u"a");
  EXPECT_EQ(S(list.GetTail()), u"c");
  EXPECT_EQ(list.GetTailPosition(), last);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(CString, AppendingGrowsInPlace) {
  CString s;
  s += u'x';
  int moves = 0;
  for (int i = 0; i < 10000; ++i) {
    const WCHAR* before = s.GetString();
    s += u'x';
    if (s.GetString() != before) ++moves;
  }
  EXPECT_EQ(s.GetLength(), 10001);
  EXPECT_LT(moves, 40);  // geometric growth, not a copy per character
  // Appends the last 11 of 10001 characters; the source must survive if the buffer moves while
  // growing.
  s.Append(s.GetString() + 9990, 11);  // a part of itself
  EXPECT_EQ(s.GetLength(), 10012);
  EXPECT_EQ(s.Right(3), CString(u"xxx"));
}

// A program and a library each carry their own empty buffer; one module's empty string must never be freed by the
// other. The foreign buffer is laid out as a header of three 32-bit counts (all 0) and an empty text.
TEST(CString, AnotherModulesEmptyStringIsNeverFreed) {
  alignas(8) static unsigned char foreignEmpty[3 * sizeof(int) + sizeof(WCHAR)] = {};
  WCHAR* text = reinterpret_cast<WCHAR*>(foreignEmpty + 3 * sizeof(int));
  alignas(CString) unsigned char storage[sizeof(CString)];
  // Relies on a CString being just one pointer to its text, with the counts lying before that
  // text.
  std::memcpy(storage, &text, sizeof(text));
  CString& foreign = *reinterpret_cast<CString*>(storage);
  {
    CString copy(foreign);
    EXPECT_TRUE(copy.IsEmpty());
    copy += u"grows";
    EXPECT_EQ(CString(u"grows"), copy);
  }
  CString assigned;
  assigned = foreign;
  assigned.Empty();
  // The object sits in raw storage, so its destructor must be called by hand, and it must not free
  // the static buffer.
  foreign.~CString();
  EXPECT_EQ(foreignEmpty[0], 0);
}
