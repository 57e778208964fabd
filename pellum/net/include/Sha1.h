// SHA-1 (RFC 3174) over the low byte of each UTF-16 code unit.
#pragma once

#include <windows.h>

enum { shaSuccess = 0, shaNull = 1, shaInputTooLong = 2, shaStateError = 3 };

struct Sha1Context {
  DWORD lengthLow;  // message length in bits
  DWORD lengthHigh;
  int computed;
  int corrupted;
  BYTE digest[20];
  alignas(8) BYTE state[96];  // the OpenSSL SHA-1 computation
};

int Sha1Reset(Sha1Context* context);
int Sha1Input(Sha1Context* context, const WCHAR* units, unsigned int count);
int Sha1InputBytes(Sha1Context* context, const BYTE* bytes, unsigned int count);
int Sha1Result(Sha1Context* context, BYTE digest[20]);
