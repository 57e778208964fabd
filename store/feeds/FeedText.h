// Feed texts on their way into stored HTML.
#pragma once

#include <afx.h>

#include <cstddef>
#include <string>

// "&", "<", ">", '"' and "'" as character references, so that a text shows as written.
CString EscapeHtml(const CString& text);
// "&", "<", ">" and '"' of UTF-8 text as character references.
std::string EscapeHtmlUtf8(const std::string& text);
// The character references of an item's text decoded, except those of the markup-significant characters
// (&lt; &gt; &amp; &quot; &apos; and their numeric forms), which stay as written so that escaped text stays text.
CString DecodeFeedEntities(const CString& text);
// DecodeFeedEntities of the UTF-8 text read as Utf8ToWide reads it, in one pass.
CString DecodeFeedText(const char* text, size_t length);
// UTF-8 bytes of a document text as a wide string, as CTiXML::ToWide reads them (bad sequences become U+FFFD,
// code points above U+FFFF surrogate pairs).
CString Utf8ToWide(const char* text, size_t length);
// A 32-bit FNV-1a hash of the text's UTF-16 units.
unsigned int FeedTextHash(const CString& text);
