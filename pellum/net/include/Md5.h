// MD5 (RFC 1321) and the digests of HTTP Digest authentication (RFC 2617).
#pragma once

#include <windows.h>

// The state of an OpenSSL MD5 computation.
struct Md5Context {
  alignas(8) BYTE state[96];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* bytes, size_t length);
void Md5Final(BYTE digest[16], Md5Context* context);

// 32 lower-case hex digits, high nibble first, and a terminating zero.
void HashToHex(const unsigned char digest[16], char text[33]);

// HA1 = MD5(user:realm:password), for "md5-sess" MD5(HA1hex:nonce:cnonce). Out: 32 hex digits and a zero.
void ComputeDigestHA1(const char* algorithm, const char* user, const char* realm, const char* password,
                      const char* nonce, const char* clientNonce, char ha1[33]);
// RFC 2617 request-digest; qop empty or null: MD5(HA1:nonce:HA2). entityHash is the body's hex MD5 for "auth-int".
void ComputeDigestResponse(const char ha1[33], const char* nonce, const char* nonceCount, const char* clientNonce,
                           const char* qop, const char* method, const char* uri, const char* entityHash,
                           char response[33]);
