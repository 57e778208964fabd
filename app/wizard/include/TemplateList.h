// The online catalogue's template list: one file name a line.
#pragma once

#include <afx.h>

#include <vector>

// The names of the list file, the last line first; line ends (LF or CRLF) are cut and empty lines skipped. An
// unreadable file gives an empty list. Lines are at most 1023 bytes; a longer one is read in pieces.
std::vector<CString> ReadTemplateList(const CString& path);
// Whether a listed name stays inside the templates folder: no slash, no backslash, no "..".
bool IsSafeTemplateName(const CString& name);
