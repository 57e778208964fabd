// Pictures of an item's text: where a source address stands in a tag, and the local file name's extension.
#pragma once

#include <afx.h>

// The value of the next picture source at or after from in the text: the "src=" of an "<img" tag (both without
// regard to case). The value runs from valueStart to valueEnd (quotes included): a quoted value to its closing
// quote, a bare one to the nearest blank, tab, line end or ">". false when no further source exists.
bool FindPictureSource(const CString& text, int from, int& valueStart, int& valueEnd);
// The address inside a source value: without its quotes, its character references decoded, trimmed.
CString PictureAddress(const WCHAR* value, int length);
// The extension of the local file: from the last "." of the address's path (before "?", "#", "%" and "&"), one to
// four letters or digits, lower-cased; anything else, and the extensions the store uses for its own files, ".img".
CString PictureExtension(const CString& address);
// A field of a "|"-joined picture job with its "|" percent-encoded.
CString EncodeJobField(const CString& field);
