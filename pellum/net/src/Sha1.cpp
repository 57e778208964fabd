/*
 * Wraps OpenSSL's SHA-1 in a context with its own length count and error state. Sha1Reset must
 * come first, then input calls in any number, then Sha1Result. Once corrupted is set, input and
 * result calls keep failing until the next reset, except that input of zero length still succeeds.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // the one-shot SHA1_* calls need no allocation
#include "Sha1.h"

#include <openssl/sha.h>

#include <cstdint>

// State casts the raw buffer to SHA_CTX, so size and alignment are checked at build time.
static_assert(sizeof(SHA_CTX) <= sizeof(Sha1Context::state) && alignof(SHA_CTX) <= 8);

namespace {

SHA_CTX* State(Sha1Context* context) { return reinterpret_cast<SHA_CTX*>(context->state); }

// Counts count more bytes; a message longer than 2^64 - 1 bits corrupts the context.
bool CountBytes(Sha1Context* context, unsigned int count) {
  uint64_t bits = (uint64_t(context->lengthHigh) << 32) | context->lengthLow;
  uint64_t more = uint64_t(count) * 8;
  // Comparing with the room left avoids the sum itself, which would wrap around and go unnoticed.
  if (more > UINT64_MAX - bits) {
    context->corrupted = 1;
    return false;
  }
  bits += more;
  context->lengthLow = static_cast<DWORD>(bits);
  context->lengthHigh = static_cast<DWORD>(bits >> 32);
  return true;
}

int CheckInput(Sha1Context* context, const void* input, unsigned int count) {
  if (!context || !input) return shaNull;
  // Input after the result was taken is refused, because the hash has been finalized and cannot be
  // extended.
  if (context->computed) context->corrupted = shaStateError;
  if (context->corrupted) return context->corrupted;
  // The call that overflows reports shaNull; later ones report the stored corrupted value.
  return CountBytes(context, count) ? shaSuccess : shaNull;
}

}  // namespace

int Sha1Reset(Sha1Context* context) {
  if (!context) return shaNull;
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->computed = 0;
  context->corrupted = 0;
  SHA1_Init(State(context));
  return shaSuccess;
}

int Sha1InputBytes(Sha1Context* context, const BYTE* bytes, unsigned int count) {
  // Zero length is accepted before the pointers are looked at, so null is allowed here.
  if (count == 0) return shaSuccess;
  int result = CheckInput(context, bytes, count);
  if (result != shaSuccess) return result;
  SHA1_Update(State(context), bytes, count);
  return shaSuccess;
}

int Sha1Input(Sha1Context* context, const WCHAR* units, unsigned int count) {
  if (count == 0) return shaSuccess;
  int result = CheckInput(context, units, count);
  if (result != shaSuccess) return result;
  BYTE bytes[256];
  for (unsigned int done = 0; done < count;) {
    unsigned int n = count - done < sizeof bytes ? count - done : sizeof bytes;
    // Just the low byte of each unit is hashed, so U+0141 counts as 0x41. Units go through the
    // buffer in blocks: 300 of them make one of 256 and one of 44.
    for (unsigned int i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(units[done + i] & 0xFF);
    SHA1_Update(State(context), bytes, n);
    done += n;
  }
  return shaSuccess;
}

int Sha1Result(Sha1Context* context, BYTE digest[20]) {
  if (!context || !digest) return shaNull;
  if (context->corrupted) return context->corrupted;
  // Finalizes once and keeps the digest in the context, so a repeated call returns the same 20
  // bytes.
  if (!context->computed) {
    SHA1_Final(context->digest, State(context));
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
  }
  for (int i = 0; i < 20; ++i) digest[i] = context->digest[i];
  return shaSuccess;
}
