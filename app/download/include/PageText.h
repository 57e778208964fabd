// The text of a page file in the encoding it came in: a byte-order mark (UTF-8, UTF-16 either order), else UTF-8
// when the bytes are valid UTF-8, else ISO-8859-1, where every byte stands for itself. Written back in that
// encoding, the bytes of the untouched text stay as they were.
#pragma once

#include <afx.h>

#include <string>

enum class PageEncoding { Utf8, Utf8Mark, Utf16LE, Utf16BE, Latin1 };

CString DecodePageBytes(const std::string& bytes, PageEncoding& encoding);
// False when the text holds a character the encoding lacks.
bool EncodePageText(const CString& text, PageEncoding encoding, std::string& bytes);

// The whole file; false when it cannot be read.
bool ReadPageFile(const WCHAR* path, CString& text, PageEncoding& encoding);
// Written beside the page and renamed over it: a failure leaves the page as it was.
bool WritePageFile(const WCHAR* path, const CString& text, PageEncoding encoding);
