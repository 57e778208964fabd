// One record of a channel's article file "ChNNN.bin", its kinds, flags and limits.
//
// Layout (little-endian, texts UTF-16LE with a terminating zero unit, lengths in bytes with the terminator):
//   u32 record length (bytes after this word: 104 + T + L + I + D + S), u32 Type,
//   u32 T, title, i16 L, i16 I, link, id (absent when I is 0), u32 D, date, u32 ReadFlag,
//   u32 S, description, 80 bytes page file name (40 units, zero-filled).
#pragma once

#include <afx.h>

// The fixed link of a channel's error article.
extern const WCHAR ErrorArticleLink[];

// High 16 bits of Type: the record's kind.
constexpr DWORD ArticleKindMask = 0xFFFF0000u;
constexpr DWORD ArticleKindError = 0x00010000u;
constexpr DWORD ArticleKindDeleted = 0x80000000u;
// Low bits of Type: flags of an article.
constexpr DWORD ArticleFlagNone = 0;
constexpr DWORD ArticleFlagPreview = 1;
constexpr DWORD ArticleFlagFullText = 2;
// The value that deletion writes into Type.
constexpr DWORD ArticleTypeDeleted = 0x80000000u;

// ReadFlag values; ReadFlagFullTextArrived is never stored, it asks SetIntValue to turn 0 into 1.
constexpr DWORD ReadFlagUnread = 0;
constexpr DWORD ReadFlagUnreadFullText = 1;
constexpr DWORD ReadFlagRead = 2;
constexpr DWORD ReadFlagReadFullText = 3;
constexpr DWORD ReadFlagFullTextArrived = 9999;

// Fixed bytes of a record after its length word.
constexpr int ArticleRecordFixedBytes = 104;
// Link and id: their byte count with the terminator stays below 32768 (readers take it as a signed 16-bit number).
constexpr int ArticleKeyMaxChars = 16382;
// Stored date: at most 127 characters.
constexpr int ArticleDateMaxChars = 127;
// Page file name: 40 units on disk, at most 39 characters.
constexpr int ArticlePageNameUnits = 40;
constexpr int ArticlePageNameMaxChars = 39;

inline bool IsLiveArticleType(DWORD type) { return (type & ArticleKindMask) != ArticleKindDeleted; }

// A link or id as the file stores it and as every lookup compares it: cut to ArticleKeyMaxChars characters
// (one less when the cut would split a surrogate pair). Null gives an empty text.
CString CutArticleKey(const WCHAR* text);

struct ArticleRecord {
  CString title;
  CString link;
  CString id;
  CString date;
  DWORD readFlag = 0;
  DWORD type = 0;
  CString description;
  CString pageFileName;
};

