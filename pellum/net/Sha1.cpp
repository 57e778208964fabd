#include "Sha1.h"

namespace {

DWORD Rotate(DWORD value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void ProcessBlock(Sha1Context* context) {
  static const DWORD kRound[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
  DWORD words[80];
  for (int t = 0; t < 16; ++t)
    words[t] = (DWORD(context->block[t * 4]) << 24) | (DWORD(context->block[t * 4 + 1]) << 16) |
               (DWORD(context->block[t * 4 + 2]) << 8) | DWORD(context->block[t * 4 + 3]);
  for (int t = 16; t < 80; ++t) words[t] = Rotate(words[t - 3] ^ words[t - 8] ^ words[t - 14] ^ words[t - 16], 1);
  DWORD a = context->hash[0], b = context->hash[1], c = context->hash[2], d = context->hash[3], e = context->hash[4];
  for (int t = 0; t < 80; ++t) {
    DWORD f;
    if (t < 20) f = (b & c) | (~b & d);
    else if (t < 40) f = b ^ c ^ d;
    else if (t < 60) f = (b & c) | (b & d) | (c & d);
    else f = b ^ c ^ d;
    DWORD next = Rotate(a, 5) + f + e + words[t] + kRound[t / 20];
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = next;
  }
  context->hash[0] += a;
  context->hash[1] += b;
  context->hash[2] += c;
  context->hash[3] += d;
  context->hash[4] += e;
  context->blockIndex = 0;
}

void PadMessage(Sha1Context* context) {
  context->block[context->blockIndex++] = 0x80;
  if (context->blockIndex > 56) {
    while (context->blockIndex < 64) context->block[context->blockIndex++] = 0;
    ProcessBlock(context);
  }
  while (context->blockIndex < 56) context->block[context->blockIndex++] = 0;
  for (int i = 0; i < 4; ++i) {
    context->block[56 + i] = static_cast<BYTE>(context->lengthHigh >> (24 - 8 * i));
    context->block[60 + i] = static_cast<BYTE>(context->lengthLow >> (24 - 8 * i));
  }
  ProcessBlock(context);
}

int AddByte(Sha1Context* context, BYTE byte) {
  context->block[context->blockIndex++] = byte;
  context->lengthLow += 8;
  if (context->lengthLow == 0 && ++context->lengthHigh == 0) context->corrupted = 1;  // longer than 2^64 - 1 bits
  if (context->blockIndex == 64) ProcessBlock(context);
  return context->corrupted;
}

}  // namespace

int Sha1Reset(Sha1Context* context) {
  if (!context) return shaNull;
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->blockIndex = 0;
  context->hash[0] = 0x67452301;
  context->hash[1] = 0xEFCDAB89;
  context->hash[2] = 0x98BADCFE;
  context->hash[3] = 0x10325476;
  context->hash[4] = 0xC3D2E1F0;
  context->computed = 0;
  context->corrupted = 0;
  return shaSuccess;
}

int Sha1InputBytes(Sha1Context* context, const BYTE* bytes, unsigned int count) {
  if (count == 0) return shaSuccess;
  if (!context || !bytes) return shaNull;
  if (context->computed) context->corrupted = shaStateError;
  if (context->corrupted) return context->corrupted;
  for (unsigned int i = 0; i < count && !context->corrupted; ++i) AddByte(context, bytes[i]);
  return context->corrupted ? shaNull : shaSuccess;
}

int Sha1Input(Sha1Context* context, const WCHAR* units, unsigned int count) {
  if (count == 0) return shaSuccess;
  if (!context || !units) return shaNull;
  if (context->computed) context->corrupted = shaStateError;
  if (context->corrupted) return context->corrupted;
  for (unsigned int i = 0; i < count && !context->corrupted; ++i) AddByte(context, static_cast<BYTE>(units[i] & 0xFF));
  return context->corrupted ? shaNull : shaSuccess;
}

int Sha1Result(Sha1Context* context, BYTE digest[20]) {
  if (!context || !digest) return shaNull;
  if (context->corrupted) return context->corrupted;
  if (!context->computed) {
    PadMessage(context);
    for (int i = 0; i < 64; ++i) context->block[i] = 0;
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
  }
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<BYTE>(context->hash[i >> 2] >> (8 * (3 - (i & 3))));
  return shaSuccess;
}
