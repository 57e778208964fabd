/*
 * Helpers for text and addresses: conversion to narrow strings, IPv4 lookup, and masking of text
 * bound for the log. The two string functions return arrays that the caller must release with
 * delete[]; they give an empty string, not null, for empty input.
 */
#include "NetText.h"

#include <winsock2.h>

#include <cstring>

#include "RunLog.h"

char* ToNarrowString(const CString& text, UINT codePage) {
  int length = text.GetLength();
  // The first pass just measures. The explicit length leaves the terminator out of the count, so
  // it is added by hand below.
  int bytes = length > 0 ? WideCharToMultiByte(codePage, 0, text.GetString(), length, nullptr, 0, nullptr, nullptr) : 0;
  if (bytes < 0) bytes = 0;
  char* out = new char[bytes + 1];
  if (bytes > 0) WideCharToMultiByte(codePage, 0, text.GetString(), length, out, bytes, nullptr, nullptr);
  out[bytes] = 0;
  return out;
}

char* DuplicateString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  char* out = new char[length + 1];
  if (length) std::memcpy(out, text, length);
  out[length] = 0;
  return out;
}

// Tries dotted notation before a name lookup and returns the address in network order, or
// INADDR_NONE if both fail.
ULONG LookupAddress(const char* host) {
  WriteRunLog(u"LookupAddress()");
  ULONG address = inet_addr(host);
  if (address == INADDR_NONE) {
    hostent* entry = gethostbyname(host);
    if (entry && entry->h_addrtype == AF_INET && entry->h_addr_list && entry->h_addr_list[0])
      std::memcpy(&address, entry->h_addr_list[0], sizeof address);
  }
  WriteRunLogF(u"%08x", static_cast<unsigned int>(address));
  return address;
}

CString WithoutUrlCredentials(const CString& text) {
  CString out;
  int start = 0;
  for (;;) {
    int scheme = text.Find(u"://", start);
    if (scheme < 0) break;
    int authority = scheme + 3;
    int end = authority;
    while (end < text.GetLength() && text[end] != '/' && text[end] != '?' && text[end] != '#' && text[end] != ' ' &&
           text[end] != '\t')
      ++end;
    int at = -1;
    for (int i = authority; i < end; ++i)
      if (text[i] == '@') at = i;
    out += text.Mid(start, authority - start);
    if (at >= 0) {
      out += u"***";
      out += text.Mid(at, end - at);
    } else {
      out += text.Mid(authority, end - authority);
    }
    // Goes on after this authority, so further URLs in the same text are masked too.
    start = end;
  }
  out += text.Mid(start);
  return out;
}

CString ForRunLog(const CString& text) {
  CString masked = WithoutUrlCredentials(text);
  CString out;
  for (int i = 0; i < masked.GetLength(); ++i) {
    WCHAR c = masked[i];
    // A line feed comes out as \x0A, which keeps one entry on one line of the log.
    if (c < 0x20 || c == 0x7F) {
      out.AppendFormat(u"\\x%02X", static_cast<unsigned>(c));
    } else {
      out += c;
    }
  }
  return out;
}
