#include "Md5.h"

#include <strings.h>

#include <cstring>

namespace {

const DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                        14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

DWORD Rotate(DWORD value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void Transform(DWORD state[4], const BYTE block[64]) {
  DWORD words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = DWORD(block[i * 4]) | (DWORD(block[i * 4 + 1]) << 8) | (DWORD(block[i * 4 + 2]) << 16) |
               (DWORD(block[i * 4 + 3]) << 24);
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    DWORD f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    DWORD next = d;
    d = c;
    c = b;
    b = b + Rotate(a + f + kSine[i] + words[g], kShift[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void HashText(Md5Context& context, const char* text) {
  if (text) Md5Update(&context, text, std::strlen(text));
}

}  // namespace

void Md5Init(Md5Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->bitCount = 0;
}

void Md5Update(Md5Context* context, const void* bytes, size_t length) {
  const BYTE* input = static_cast<const BYTE*>(bytes);
  size_t used = static_cast<size_t>((context->bitCount >> 3) & 63);
  context->bitCount += static_cast<ULONGLONG>(length) << 3;
  while (length > 0) {
    size_t take = 64 - used < length ? 64 - used : length;
    std::memcpy(context->block + used, input, take);
    used += take;
    input += take;
    length -= take;
    if (used == 64) {
      Transform(context->state, context->block);
      used = 0;
    }
  }
}

void Md5Final(BYTE digest[16], Md5Context* context) {
  ULONGLONG bits = context->bitCount;
  static const BYTE kPadding[64] = {0x80};
  size_t used = static_cast<size_t>((bits >> 3) & 63);
  Md5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  BYTE trailer[8];
  for (int i = 0; i < 8; ++i) trailer[i] = static_cast<BYTE>(bits >> (8 * i));
  Md5Update(context, trailer, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<BYTE>(context->state[i] >> (8 * k));
  std::memset(context, 0, sizeof *context);
}

void HashToHex(const unsigned char digest[16], char text[33]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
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
