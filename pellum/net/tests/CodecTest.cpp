/*
 * Checks the Base64, MD5, HTTP digest and SHA-1 code against published vectors and against itself.
 * Base64 and SHA-1 take 16-bit units and use the low byte of each, so Wide and Narrow carry byte
 * strings in and out. Md5Hex is first proved by the RFC 1321 suite and then serves to build the
 * expected digest values from their formulas.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base64.h"
#include "Md5.h"
#include "Sha1.h"
#include "Utf.h"

namespace {

// The view is made from the stored length and not up to a terminator, so a zero unit inside the
// text does not cut it short.
std::string Narrow(const CString& text) {
  return LowBytes(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

CString Wide(const std::string& text) {
  CString out;
  // The loop variable is unsigned because a signed char above 127 would be sign-extended, turning
  // byte 0x80 into unit 0xFF80.
  for (unsigned char c : text) out += static_cast<WCHAR>(c);
  return out;
}

std::string Md5Hex(const std::string& text) {
  Md5Context context;
  BYTE digest[16];
  Md5Init(&context);
  Md5Update(&context, text.data(), text.size());
  Md5Final(digest, &context);
  // 32 hex digits and the terminating zero.
  char hex[33];
  HashToHex(digest, hex);
  return hex;
}

std::string Hex(const BYTE* bytes, int count) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// Feeds the same text repeat times into one context, so a long message needs no long string.
std::string Sha1Hex(const std::string& text, int repeat = 1) {
  Sha1Context context;
  Sha1Reset(&context);
  CString wide = Wide(text);
  for (int i = 0; i < repeat; ++i) EXPECT_EQ(shaSuccess, Sha1Input(&context, wide.GetString(), wide.GetLength()));
  BYTE digest[20];
  EXPECT_EQ(shaSuccess, Sha1Result(&context, digest));
  return Hex(digest, 20);
}

}  // namespace

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  // Each pair is checked in both directions. The lengths cover all padding cases: one leftover
  // byte gives "==", two give "=", three give none.
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(encoded, Narrow(Base64Encode(Wide(plain)))) << plain;
    EXPECT_EQ(plain, Narrow(Base64Decode(Wide(encoded)))) << encoded;
  }
}

TEST(Base64Test, EncodesTheLowByteOfEachUnitAndAllByteValues) {
  CString text;
  text += static_cast<WCHAR>(0x4166);  // low byte 'f'
  EXPECT_EQ("Zg==", Narrow(Base64Encode(text)));
  std::string all;
  // All 256 values, zero included, must survive the round trip.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(all, Narrow(Base64Decode(Base64Encode(Wide(all)))));
  EXPECT_EQ("QWxhZGRpbjpvcGVuIHNlc2FtZQ==", Narrow(Base64Encode(u"Aladdin:open sesame")));
}

TEST(Base64Test, DecodeSkipsLineBreaksAndPaddingInside) {
  EXPECT_EQ("foobar", Narrow(Base64Decode(u"Zm9v\r\nYm=F\ny")));
  // The final "=" may be missing: three characters carry 18 bits, enough for the two bytes of
  // "fo".
  EXPECT_EQ("fo", Narrow(Base64Decode(u"Zm8")));
}

TEST(Md5Test, Rfc1321Suite) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, hex] : cases) EXPECT_EQ(hex, Md5Hex(text)) << text;
}

TEST(Md5Test, PiecesGiveTheSameDigestAsTheWhole) {
  std::string text(1000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  Md5Context context;
  Md5Init(&context);
  // 63 is one less than MD5's 64-byte block, so the block ends fall at a different place in each
  // piece; the last piece has 1000 - 15 * 63 = 55 bytes.
  for (size_t i = 0; i < text.size(); i += 63) Md5Update(&context, text.data() + i, std::min<size_t>(63, text.size() - i));
  BYTE digest[16];
  Md5Final(digest, &context);
  char hex[33];
  HashToHex(digest, hex);
  EXPECT_EQ(Md5Hex(text), hex);
}

TEST(Md5Test, HashToHexWritesHighNibbleFirst) {
  unsigned char digest[16] = {0xAB, 0x01};
  char hex[33];
  HashToHex(digest, hex);
  EXPECT_EQ("ab010000000000000000000000000000", std::string(hex));
}

TEST(DigestTest, Rfc2617Example) {
  // HA1 has to be computed first, since the response is a hash over it.
  char ha1[33], response[33];
  ComputeDigestHA1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                   "0a4f113b", ha1);
  ComputeDigestResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                        "/dir/index.html", "", response);
  EXPECT_EQ("6629fae49393a05397450978507c4ef1", std::string(response));
}

TEST(DigestTest, WithoutQopTheResponseIsHa1NonceHa2) {
  char ha1[33], response[33], ha2[33];
  // An empty algorithm name is treated as plain MD5, so the nonce plays no part in HA1.
  ComputeDigestHA1("", "user", "realm", "pw", "nonce", "", ha1);
  EXPECT_EQ(Md5Hex("user:realm:pw"), ha1);
  strcpy(ha2, Md5Hex("GET:/x").c_str());
  // With an empty qop the counter and the client nonce are passed in but left out of the hash.
  ComputeDigestResponse(ha1, "nonce", "00000001", "cn", "", "GET", "/x", "", response);
  EXPECT_EQ(Md5Hex(std::string(ha1) + ":nonce:" + ha2), response);
}

TEST(DigestTest, SessionAlgorithmAndAuthInt) {
  char ha1[33], response[33];
  // The session variant hashes again: the hex text of MD5("u:r:p"), then the nonce and the client
  // nonce.
  ComputeDigestHA1("MD5-sess", "u", "r", "p", "n", "c", ha1);
  EXPECT_EQ(Md5Hex(Md5Hex("u:r:p") + ":n:c"), ha1);
  std::string body = Md5Hex("");
  // auth-int adds the hash of the body to HA2, here that of an empty body.
  ComputeDigestResponse(ha1, "n", "00000001", "c", "auth-int", "POST", "/f", body.c_str(), response);
  EXPECT_EQ(Md5Hex(std::string(ha1) + ":n:00000001:c:auth-int:" + Md5Hex("POST:/f:" + body)), response);
}

TEST(Sha1Test, Fips180Examples) {
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Sha1Hex("abc"));
  EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1",
            Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
  // 1000 letters fed 1000 times make the standard's message of one million "a".
  EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", Sha1Hex(std::string(1000, 'a'), 1000));
  EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", Sha1Hex(""));
}

TEST(Sha1Test, ResultCodes) {
  Sha1Context context;
  BYTE first[20], again[20];
  EXPECT_EQ(shaNull, Sha1Reset(nullptr));
  Sha1Reset(&context);
  // A null input is refused but leaves the context usable, as the next call shows.
  EXPECT_EQ(shaNull, Sha1Input(&context, nullptr, 3));
  EXPECT_EQ(shaSuccess, Sha1Input(&context, u"abc", 3));
  EXPECT_EQ(shaSuccess, Sha1Result(&context, first));
  EXPECT_EQ(shaSuccess, Sha1Result(&context, again));  // may be read more than once
  EXPECT_EQ(Hex(first, 20), Hex(again, 20));
  // Input after the result is a state error, and it sticks: even Sha1Result, which worked twice,
  // fails from then on.
  EXPECT_EQ(shaStateError, Sha1Input(&context, u"d", 1));
  EXPECT_EQ(shaStateError, Sha1Result(&context, again));
  EXPECT_EQ(shaStateError, Sha1Input(&context, u"d", 1));
  // A unit above 255 counts with its low byte only.
  Sha1Context high;
  Sha1Reset(&high);
  // The low bytes are 0x61, 0x62 and 0x63, that is "abc".
  const WCHAR units[] = {0x161, 0x262, 0x363};
  Sha1Input(&high, units, 3);
  BYTE digest[20];
  Sha1Result(&high, digest);
  EXPECT_EQ(Sha1Hex("abc"), Hex(digest, 20));
}

TEST(Sha1Test, OverlongMessageCorruptsTheContext) {
  Sha1Context context;
  Sha1Reset(&context);
  // Both words together form a 64-bit count of message bits, set here to 8 below its limit. The
  // first unit adds 8 bits and overflows it, and the later calls must keep reporting the failure.
  context.lengthHigh = 0xFFFFFFFF;
  context.lengthLow = 0xFFFFFFF8;
  EXPECT_EQ(shaNull, Sha1Input(&context, u"ab", 2));
  BYTE digest[20];
  EXPECT_EQ(shaNull, Sha1Result(&context, digest));
  EXPECT_EQ(shaNull, Sha1Input(&context, u"a", 1));
}
