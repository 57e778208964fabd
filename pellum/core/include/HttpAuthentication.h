// The Basic and Digest (RFC 2617) answers to an HTTP challenge, as pure functions.
#pragma once

#include "CString.h"

struct AuthChallenge {
  CString scheme;
  CString realm, domain, nonce, opaque, stale, algorithm, qop;
};

// Reads "Scheme name=value, name="value", ..." into challenge: the scheme and the parameters it names are set, the
// others keep their values. False when it does not parse (the parameters read up to there are set).
bool ParseChallenge(const CString& text, AuthChallenge& challenge);

// "Basic " and the Base64 of user:password.
CString BasicAuthorization(const CString& user, const CString& password);

// The quality of protection answered to an offered list: its only entry, else the first "auth" or "auth-int",
// else the last entry; empty when none is offered.
CString ChooseQop(const CString& offered);

// The Digest answer for request method, uri and body (the body counts for "auth-int") with nonce count nc and
// client nonce cnonce.
CString DigestAuthorization(const AuthChallenge& challenge, int nc, const CString& cnonce, const CString& method,
                            const CString& uri, const CString& body, const CString& user, const CString& password);
