// The bytes of a feed document before the XML parser sees them.
#pragma once

#include <cstddef>
#include <string>

// TinyXML drops a "&" that starts no XML reference ("AT&T", and the named references such as "&eacute;" that RSS
// 0.91 takes from its document type). Such a "&" is written as "&amp;" so that it stays in the text, where the
// feed's own decoding meets it. CDATA sections, comments, processing instructions and the document type are left
// as they are, and so are documents in encodings whose bytes are not ASCII-compatible (UTF-16, UTF-32, ISO-2022).
// Returns false, leaving out untouched, when nothing needs changing.
bool RepairStrayAmpersands(const char* data, size_t length, std::string& out);
