/*
 * Checks that CryptProtectData and CryptUnprotectData undo each other, and that a blob opens only
 * with the bytes, entropy and key it was sealed with. The key belongs to the configuration folder,
 * which each test replaces with a temporary one, so sealing and opening must run under the same
 * folder. Blobs the calls hand out are released here with LocalFree.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "TempFolder.h"

namespace {

// The blob points into s without copying, so s must outlive it and stay unchanged; a temporary
// string would leave it dangling.
DATA_BLOB Blob(const std::string& s) {
  return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

std::string Text(const DATA_BLOB& blob) { return std::string(reinterpret_cast<char*>(blob.pbData), blob.cbData); }

}  // namespace

TEST(Crypt, RoundTripKeepsDataAndDescription) {
  ScopedConfigHome config;
  std::string secret = "password: p\xC3\xA4ss", salt = "entropy";
  DATA_BLOB in = Blob(secret), entropy = Blob(salt), sealed{}, opened{};
  ASSERT_TRUE(CryptProtectData(&in, u"Reader", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed));
  // A round trip alone would also pass if the data were merely wrapped, so the sealed bytes are
  // searched for the plain text.
  EXPECT_EQ(Text(sealed).find("password"), std::string::npos);
  LPWSTR description = nullptr;
  ASSERT_TRUE(CryptUnprotectData(&sealed, &description, &entropy, nullptr, nullptr, 0, &opened));
  EXPECT_EQ(Text(opened), secret);
  EXPECT_EQ(std::u16string(description), u"Reader");
  LocalFree(description);
  LocalFree(opened.pbData);

  struct stat st;
  ASSERT_EQ(stat((config.Folder() + "/protect.key").c_str(), &st), 0);
  // The key file may be read and written by its owner and by nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // Empty data and no description round-trip too.
  DATA_BLOB empty{0, nullptr}, sealedEmpty{};
  ASSERT_TRUE(CryptProtectData(&empty, nullptr, nullptr, nullptr, nullptr, 0, &sealedEmpty));
  ASSERT_TRUE(CryptUnprotectData(&sealedEmpty, nullptr, nullptr, nullptr, nullptr, 0, &opened));
  EXPECT_EQ(opened.cbData, 0u);
  LocalFree(opened.pbData);
  LocalFree(sealedEmpty.pbData);
  LocalFree(sealed.pbData);
}

TEST(Crypt, TamperedWrongEntropyOrForeignBlobFails) {
  ScopedConfigHome config;
  std::string secret = "token", salt = "a";
  DATA_BLOB in = Blob(secret), entropy = Blob(salt), sealed{}, opened{};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, 0, &sealed));
  // One bit is flipped in each byte in turn and flipped back at the end of the pass, so every try
  // differs from the good blob in a single place and no byte may go unchecked.
  for (DWORD i = 0; i < sealed.cbData; ++i) {
    sealed.pbData[i] ^= 0x01;
    EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, 0, &opened)) << "byte " << i;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    // A failed call leaves the output pointer null, so these passes have nothing to free.
    EXPECT_EQ(opened.pbData, nullptr);
    sealed.pbData[i] ^= 0x01;
  }
  // Shares the buffer of sealed and only claims one byte less, so it is not freed separately.
  DATA_BLOB cut{sealed.cbData - 1, sealed.pbData};
  EXPECT_FALSE(CryptUnprotectData(&cut, nullptr, &entropy, nullptr, nullptr, 0, &opened));
  std::string other = "b";
  DATA_BLOB wrong = Blob(other);
  EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, &wrong, nullptr, nullptr, 0, &opened));
  // Leaving the entropy out must fail just as a wrong one does.
  EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &opened));
  {
    ScopedConfigHome otherUser;  // another key
    EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, 0, &opened));
  }
  // Points back at the folder whose key sealed the blob. That it opens now shows the failures
  // above came from the changed inputs and not from a damaged blob.
  setenv("TARVEL_CONFIG_HOME", config.Root().c_str(), 1);
  ASSERT_TRUE(CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, 0, &opened));
  EXPECT_EQ(Text(opened), secret);
  LocalFree(opened.pbData);
  LocalFree(sealed.pbData);
}
