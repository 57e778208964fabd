// Web addresses met in feeds: relative references resolved against a base, and the parts the parser looks at.
#pragma once

#include <afx.h>

// The reference resolved against the base (the rules of RFC 3986, section 5.2); an absolute reference, or an empty or
// relative base, gives the reference as it stands.
CString ResolveFeedUrl(const CString& base, const CString& reference);
// The scheme in lower case ("http"), empty when the text has none.
CString UrlScheme(const CString& url);
// Whether the address's scheme is http or https (without regard to case).
bool IsWebAddress(const CString& address);
