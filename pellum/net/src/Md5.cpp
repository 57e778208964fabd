/*
 * Wraps OpenSSL's MD5 behind an opaque context and builds the two hashes of HTTP Digest
 * authentication on it. ComputeDigestHA1 runs first, and its 32 hex characters are the key input
 * of ComputeDigestResponse. Intermediate hashes are fed on as lowercase hex text, not as raw
 * bytes, because the scheme is defined that way.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // the one-shot MD5_* calls need no allocation
#include "Md5.h"

#include <openssl/md5.h>
#include <strings.h>

#include <cstring>

// State casts the raw buffer to MD5_CTX, so the build must stop if the library's structure
// outgrows it or needs stricter alignment.
static_assert(sizeof(MD5_CTX) <= sizeof(Md5Context::state) && alignof(MD5_CTX) <= 8);

namespace {

MD5_CTX* State(Md5Context* context) { return reinterpret_cast<MD5_CTX*>(context->state); }

void HashText(Md5Context& context, const char* text) {
  // A null text adds nothing, just like an empty one, while the colons around it are still hashed.
  if (text) Md5Update(&context, text, std::strlen(text));
}

}  // namespace

void Md5Init(Md5Context* context) { MD5_Init(State(context)); }

void Md5Update(Md5Context* context, const void* bytes, size_t length) { MD5_Update(State(context), bytes, length); }

void Md5Final(BYTE digest[16], Md5Context* context) {
  MD5_Final(digest, State(context));
  // Leaves the context unusable until the next Md5Init, which is why the digest functions call it
  // before each hash.
  std::memset(context, 0, sizeof *context);
}

void HashToHex(const unsigned char digest[16], char text[33]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xA7 gives "a7".
    text[i * 2] = kHex[digest[i] >> 4];
    text[i * 2 + 1] = kHex[digest[i] & 15];
  }
  text[32] = 0;
}

void ComputeDigestHA1(const char* algorithm, const char* user, const char* realm, const char* password,
                      const char* nonce, const char* clientNonce, char ha1[33]) {
  Md5Context context;
  BYTE digest[16];
  Md5Init(&context);
  HashText(context, user);
  HashText(context, ":");
  HashText(context, realm);
  HashText(context, ":");
  HashText(context, password);
  Md5Final(digest, &context);
  HashToHex(digest, ha1);
  // The session variant hashes the first result again with both nonces; a null or different
  // algorithm keeps the plain user:realm:password hash.
  if (algorithm && strcasecmp(algorithm, "md5-sess") == 0) {
    Md5Init(&context);
    Md5Update(&context, ha1, 32);
    HashText(context, ":");
    HashText(context, nonce);
    HashText(context, ":");
    HashText(context, clientNonce);
    Md5Final(digest, &context);
    HashToHex(digest, ha1);
  }
}

void ComputeDigestResponse(const char ha1[33], const char* nonce, const char* nonceCount, const char* clientNonce,
                           const char* qop, const char* method, const char* uri, const char* entityHash,
                           char response[33]) {
  Md5Context context;
  BYTE digest[16];
  char ha2[33];
  Md5Init(&context);
  HashText(context, method);
  HashText(context, ":");
  HashText(context, uri);
  // With auth-int the entity hash joins the second hash, which ties the response to the body as
  // well.
  if (qop && strcasecmp(qop, "auth-int") == 0) {
    HashText(context, ":");
    HashText(context, entityHash);
  }
  Md5Final(digest, &context);
  HashToHex(digest, ha2);
  Md5Init(&context);
  Md5Update(&context, ha1, 32);
  HashText(context, ":");
  HashText(context, nonce);
  HashText(context, ":");
  // With qop "auth" the input is HA1:nonce:count:clientNonce:auth:HA2; a null or empty qop gives
  // the older form HA1:nonce:HA2.
  if (qop && *qop) {
    HashText(context, nonceCount);
    HashText(context, ":");
    HashText(context, clientNonce);
    HashText(context, ":");
    HashText(context, qop);
    HashText(context, ":");
  }
  Md5Update(&context, ha2, 32);
  Md5Final(digest, &context);
  HashToHex(digest, response);
}
