// URL texts: entity decoding, form and path escaping, absolute links, local file names and file URLs.
#pragma once

#include "CString.h"

// One left-to-right pass over the HTML 4.01 named and numeric character references.
void ReplaceHTMLEntities(CString& text);
// Form value escaping: "%XX" for the reserved units up to 0xFF, a space becomes %20.
CString EscapeFormValue(const CString& text);
// A feed address or item id as one path piece: characters that would end or change the path are "%XX"
// (UTF-8 bytes above 0x7F), "/" and ":" stay; the dots of a "." or ".." segment become "%2E".
CString EscapePathValue(const CString& text);
CString MakeAbsoluteUrl(const CString& link, const CString& server, const CString& basePath);
CString UrlToFileName(const CString& url, int forceHtml);
CString UrlDirectory(const CString& url);
CString UrlLastSegment(const CString& url);
CString NormalizeUrlHost(const CString& url);
CString MakeOfflineUrl(const CString& folder, const CString& fileName);
CString MakeOfflineUrl(const CString& path);
// The URL for the run log: every address in it without its "user:password@" ("***@"), control characters
// escaped.
CString RedactUrlCredentials(const CString& url);
