// Text services: whole text files into wide buffers, UTF-8 of one unit, percent-encoding, HTML character
// references and JSON string values.
#pragma once

#include <afx.h>

enum ReadTextFileError {
  ReadTextFileCannotOpen = 1,
  ReadTextFileCannotMap = 2,
  ReadTextFileCannotView = 3,
  ReadTextFileTooLarge = 4,
  ReadTextFileConversionChanged = 5,
  ReadTextFileNoMemory = 6,
};

// Reads the whole file: UTF-16LE, UTF-16BE or UTF-8 by its byte-order mark, else in codePage. 1 on success with a
// malloc'ed buffer of exactly *count characters (no terminator; the caller frees it); 0 with *error on failure.
// An empty conversion succeeds with count 0 and leaves *buffer as it was.
int ReadTextFileW(const WCHAR* path, WCHAR** buffer, int* count, UINT codePage, int* error = nullptr);
// Bytes written (1 to 3), or -1 for the unit 0 (nothing written). A surrogate half is encoded by itself.
int EncodeUtf8Char(unsigned char* buffer, WCHAR unit);
// Letters and digits stay, white space becomes "+", every other UTF-8 byte "%XX".
CString UrlEncode(CString text);
// Decodes the character references (named, decimal, hexadecimal) in place.
// Where what (lower-case ASCII) starts in the first length units of s at or after from, ASCII case not counting;
// -1 when nowhere.
int FindNoCase(const WCHAR* s, int length, int from, const WCHAR* what);
inline int FindNoCase(const CString& text, const WCHAR* what, int from = 0) {
  return FindNoCase(text.GetString(), text.GetLength(), from, what);
}
// Every occurrence of what (lower-case ASCII) in text replaced by with, ASCII case not counting; the number replaced.
int ReplaceNoCase(CString& text, const WCHAR* what, const WCHAR* with);
void DecodeHtmlEntities(CString& text);
CString DecodeHtmlEntities(const CString& text);
// JSON string value to plain text in place: escapes, then tags removed, then character references decoded.
void UnescapeJsonText(CString& text);
