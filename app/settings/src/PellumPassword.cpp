/*
 * Keeps the account password protected in the profile and gives it back in clear. Writing goes
 * through ProtectPassword, reading through UnprotectPassword, and a value found in clear is
 * written back protected during the read.
 */
#include "PellumPassword.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsCatalogue.h"
#include "WinApp.h"

const WCHAR kProtectedPasswordPrefix[] = u"protected:";

namespace {

void Wipe(void* data, size_t size) {
  // The volatile pointer keeps the compiler from dropping writes to memory that is about to be
  // freed.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  while (size--) *bytes++ = 0;
}

bool HasPrefix(const CString& text) {
  size_t prefix = std::char_traits<char16_t>::length(kProtectedPasswordPrefix);
  // The length is checked first so that the comparison can't run past a short value.
  return static_cast<size_t>(text.GetLength()) >= prefix &&
         std::memcmp(static_cast<const WCHAR*>(text), kProtectedPasswordPrefix, prefix * sizeof(WCHAR)) == 0;
}

}  // namespace

CString ProtectPassword(const CString& clear) {
  if (clear.IsEmpty()) return CString();
  // The size is in bytes and leaves out the terminator: six characters make 12 bytes.
  DATA_BLOB in{static_cast<DWORD>(clear.GetLength() * sizeof(WCHAR)),
               reinterpret_cast<BYTE*>(const_cast<WCHAR*>(static_cast<const WCHAR*>(clear)))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, u"Pellum", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return CString();
  // Base64 takes four characters for every three bytes begun, and EVP_EncodeBlock adds a NUL: a
  // blob of 100 bytes needs 4 * 34 + 1 = 137. The returned length, 136, doesn't count the NUL.
  std::string encoded(4 * ((out.cbData + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), out.pbData, static_cast<int>(out.cbData));
  LocalFree(out.pbData);
  CString stored(kProtectedPasswordPrefix);
  for (int i = 0; i < length; ++i) stored += static_cast<WCHAR>(encoded[static_cast<size_t>(i)]);
  return stored;
}

CString UnprotectPassword(const CString& stored, BOOL* wasClear) {
  if (!HasPrefix(stored)) {
    if (wasClear) *wasClear = !stored.IsEmpty();
    return stored;
  }
  if (wasClear) *wasClear = FALSE;
  const WCHAR* text = static_cast<const WCHAR*>(stored) + std::char_traits<char16_t>::length(kProtectedPasswordPrefix);
  std::string encoded;
  for (; *text; ++text) {
    // Base64 is plain ASCII; narrowing a wider character could turn it into a valid one.
    if (*text > 0x7F) return CString();
    encoded += static_cast<char>(*text);
  }
  if (encoded.empty() || encoded.size() % 4) return CString();
  std::vector<unsigned char> blob(encoded.size() / 4 * 3);
  int length = EVP_DecodeBlock(blob.data(), reinterpret_cast<const unsigned char*>(encoded.data()),
                               static_cast<int>(encoded.size()));
  if (length < 0) return CString();
  // EVP_DecodeBlock counts the padding as data.
  if (encoded.size() >= 1 && encoded[encoded.size() - 1] == '=') --length;
  // For 136 characters ending in "==", 102 decoded bytes come down to the 100 that were protected.
  if (encoded.size() >= 2 && encoded[encoded.size() - 2] == '=') --length;
  DATA_BLOB in{static_cast<DWORD>(length), blob.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return CString();
  // The blob holds no terminator, so the length comes from its byte count.
  CString clear(reinterpret_cast<const WCHAR*>(out.pbData), static_cast<int>(out.cbData / sizeof(WCHAR)));
  Wipe(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return clear;
}

CString ReadPellumPassword() {
  CWinApp* app = AfxGetApp();
  if (!app) return CString();
  CString stored = app->GetProfileString(kSectionPellum, kPellumPassword, u"");
  BOOL wasClear = FALSE;
  CString clear = UnprotectPassword(stored, &wasClear);
  // The result is not needed: if protecting fails, the stored value stays and the caller still
  // gets the password.
  if (wasClear) WritePellumPassword(clear);
  return clear;
}

BOOL WritePellumPassword(const CString& clear) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString stored = ProtectPassword(clear);
  // An empty result for a non-empty password means protection failed; stopping here keeps the old
  // value from being overwritten with nothing. An empty password is written, which clears the
  // stored one.
  if (!clear.IsEmpty() && stored.IsEmpty()) return FALSE;
  return app->WriteProfileString(kSectionPellum, kPellumPassword, stored);
}
