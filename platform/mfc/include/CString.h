// CString: a reference-counted, copy-on-write string of WCHAR (UTF-16 units).
//
// Copies share one buffer until one of them changes; the count is atomic, so copies may live on different threads
// (one CString object itself is not to be changed by two threads at once). Narrow texts (const char*) are UTF-8.
// Format and AppendFormat take CString arguments as their texts (the platform's habit of passing them to %s).
#pragma once

#include <atomic>

#include <concepts>
#include <cstdarg>

#include "WinTypes.h"

class CString {
public:
  CString();
  CString(const CString& other);
  CString(CString&& other) noexcept;
  CString(const WCHAR* text);
  CString(const WCHAR* text, int length);
  CString(const char* text);  // UTF-8
  CString(const char* text, int length);
  explicit CString(WCHAR ch, int repeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const WCHAR* text);
  CString& operator=(const char* text);
  CString& operator=(WCHAR ch);

  CString& operator+=(const CString& other);
  CString& operator+=(const WCHAR* text);
  CString& operator+=(const char* text);
  CString& operator+=(WCHAR ch);

  int GetLength() const { return GetData()->length; }
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();
  WCHAR GetAt(int index) const;  // 0 outside the text
  void SetAt(int index, WCHAR ch);  // ignored outside the text
  template <std::integral I>
  WCHAR operator[](I index) const { return GetAt(static_cast<int>(index)); }
  operator LPCTSTR() const { return m_pszData; }
  LPCTSTR GetString() const { return m_pszData; }
  void SetString(const WCHAR* text);
  void SetString(const WCHAR* text, int length);
  void Append(const WCHAR* text, int length);
  void AppendChar(WCHAR ch) { *this += ch; }

  int Compare(const WCHAR* text) const;
  int CompareNoCase(const WCHAR* text) const;
  int Collate(const WCHAR* text) const;
  int CollateNoCase(const WCHAR* text) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(const WCHAR* set) const;
  CString SpanExcluding(const WCHAR* set) const;
  // Next token after start, skipping leading delimiters; start moves past the token, -1 (and "") when none is left.
  CString Tokenize(const WCHAR* delimiters, int& start) const;

  int Find(WCHAR ch, int start = 0) const;
  int Find(const WCHAR* text, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  int FindOneOf(const WCHAR* set) const;

  int Replace(WCHAR oldChar, WCHAR newChar);  // number replaced
  int Replace(const WCHAR* oldText, const WCHAR* newText);
  int Remove(WCHAR ch);  // number removed
  int Insert(int index, WCHAR ch);  // new length
  int Insert(int index, const WCHAR* text);
  int Delete(int index, int count = 1);  // new length

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(WCHAR ch);
  CString& Trim(const WCHAR* set);
  CString& TrimLeft();
  CString& TrimLeft(WCHAR ch);
  CString& TrimLeft(const WCHAR* set);
  CString& TrimRight();
  CString& TrimRight(WCHAR ch);
  CString& TrimRight(const WCHAR* set);

  template <class... Args>
  void Format(const WCHAR* format, const Args&... args) { FormatList(false, format, PassArgument(args)...); }
  template <class... Args>
  void AppendFormat(const WCHAR* format, const Args&... args) { FormatList(true, format, PassArgument(args)...); }
  void FormatV(const WCHAR* format, va_list args);
  void AppendFormatV(const WCHAR* format, va_list args);

  // Writable buffer of at least minLength characters plus a terminator; the length stays until ReleaseBuffer.
  WCHAR* GetBuffer();
  WCHAR* GetBuffer(int minLength);
  WCHAR* GetBufferSetLength(int length);
  // newLength -1: the text ends at its first terminator (within the buffer).
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength);
  void Preallocate(int length);
  void FreeExtra() {}

  // String resource of the program; FALSE (and the string unchanged) when there is none.
  BOOL LoadString(UINT id);
  // The resource layer installs the loader; it returns false when the id is unknown.
  using ResourceLoader = bool (*)(UINT id, CString& out);
  static void SetResourceLoader(ResourceLoader loader);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const WCHAR* b);
  friend CString operator+(const WCHAR* a, const CString& b);
  friend CString operator+(const CString& a, WCHAR b);
  friend CString operator+(WCHAR a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);

private:
  template <class T>
  static const T& PassArgument(const T& value) { return value; }
  static LPCTSTR PassArgument(const CString& value) { return value.m_pszData; }
  void FormatList(bool append, const WCHAR* format, ...);
  void PutFormatted(bool append, const WCHAR* format, va_list args);

  // The header just before the text.
  struct Data {
    std::atomic<int> refs;
    int length;
    int capacity;
    WCHAR* Chars() { return reinterpret_cast<WCHAR*>(this + 1); }
  };
  // The empty buffer of any module (the programs and the library each carry one): its count stays 0, where a
  // buffer of the heap counts at least its one owner.
  static bool IsSharedEmpty(const Data* d) { return d->refs.load(std::memory_order_relaxed) == 0; }
  static Data* EmptyData();
  Data* GetData() const { return reinterpret_cast<Data*>(m_pszData) - 1; }
  void Release();
  void Assign(const WCHAR* text, int length);
  void PrepareWrite(int capacity);  // unique buffer holding at least capacity characters
  void SetLength(int length);
  CString& TrimLeftWhere(bool (*test)(WCHAR, const WCHAR*), const WCHAR* set);
  CString& TrimRightWhere(bool (*test)(WCHAR, const WCHAR*), const WCHAR* set);

  WCHAR* m_pszData;  // the text; its header lies just before it
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const WCHAR* b);
bool operator==(const WCHAR* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const WCHAR* b);
bool operator!=(const WCHAR* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const WCHAR* b);
bool operator<(const WCHAR* a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, const WCHAR* b);
bool operator>(const WCHAR* a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, const WCHAR* b);
bool operator<=(const WCHAR* a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, const WCHAR* b);
bool operator>=(const WCHAR* a, const CString& b);

typedef CString CStringW;
