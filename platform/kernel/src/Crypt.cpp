/*
 * Protects data with AES-256-GCM under a per-user key file, behind the Windows CryptProtectData
 * interface. CryptProtectData loads or creates the key, packs description and data into one
 * payload and has Seal encrypt it; CryptUnprotectData loads the key, has Open verify and decrypt,
 * and takes the payload apart. Both wipe the key and the plain payload from their buffers before
 * returning. The prompt and flag parameters are ignored.
 */
#include "Crypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>

#include "ConfigFolder.h"
#include "Memory.h"

namespace {

// Blob: magic, nonce, tag, then the sealed payload (description length, description, data). The magic and the
// caller's entropy are authenticated with it.
const unsigned char kMagic[4] = {'T', 'P', 'D', '1'};
const size_t kNonce = 12, kTag = 16, kKey = 32;
// 4 + 12 + 16 = 32 bytes. A two-character description with 5 bytes of data gives a blob of 32 + 4
// + 4 + 5 = 45 bytes.
const size_t kHeader = sizeof kMagic + kNonce + kTag;

std::mutex g_keyLock;

// Fills key from the key file, making the file first if create is set. g_keyLock orders the
// threads of this process, the FileLock orders processes.
bool LoadKey(unsigned char key[kKey], bool create) {
  std::lock_guard<std::mutex> guard(g_keyLock);
  std::string folder = ConfigFolder();
  if (folder.empty()) return false;
  std::string path = folder + "/protect.key";
  std::string data;
  if (ReadWholeFile(path, data)) {
    if (data.size() != kKey) return false;  // a damaged key is never replaced: it would orphan every secret
    chmod(path.c_str(), 0600);
    std::memcpy(key, data.data(), kKey);
    return true;
  }
  // Unprotecting stops here: a newly made key could not open any existing blob.
  if (!create) return false;
  FileLock lock(path + ".lock");
  if (!lock.Held()) return false;
  // The file is read again under the lock; without this, two processes starting together could
  // each write a key, and the first one's blobs would become unreadable.
  if (ReadWholeFile(path, data)) {  // another process made it meanwhile
    if (data.size() != kKey) return false;
    std::memcpy(key, data.data(), kKey);
    return true;
  }
  if (RAND_bytes(key, static_cast<int>(kKey)) != 1) return false;
  // The key counts only once it is stored. Sealing with an unsaved key would produce a blob that
  // could not be opened later.
  return ReplaceFileDurably(path, std::string(reinterpret_cast<char*>(key), kKey), 0600);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool Seal(const unsigned char* key, const std::string& plain, const DATA_BLOB* entropy, std::string& blob) {
  unsigned char nonce[kNonce];
  // Each blob needs a fresh nonce, since GCM loses its protection when a nonce repeats under one
  // key.
  if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  std::string sealed(plain.size(), '\0');
  unsigned char tag[kTag];
  int n = 0;
  // The nonce length is set before key and nonce are given. An update with a null output adds
  // authenticated data that is not encrypted; Open must feed the same pieces in the same order, or
  // the tag will not match.
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &n, kMagic, sizeof kMagic) == 1;
  if (ok && entropy && entropy->cbData)
    ok = EVP_EncryptUpdate(ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) == 1;
  int written = 0;
  if (ok && !plain.empty())
    ok = EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&sealed[0]), &written,
                           reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1;
  // The tag exists only after the final call.
  ok = ok && EVP_EncryptFinal_ex(ctx, nullptr, &n) == 1 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return false;
  blob.assign(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  blob.append(reinterpret_cast<char*>(nonce), kNonce);
  blob.append(reinterpret_cast<char*>(tag), kTag);
  blob += sealed;
  return true;
}

bool Open(const unsigned char* key, const BYTE* blob, size_t size, const DATA_BLOB* entropy, std::string& plain) {
  // The size check comes first, so the magic, nonce and tag are all inside the blob and sealedSize
  // cannot wrap.
  if (size < kHeader || std::memcmp(blob, kMagic, sizeof kMagic) != 0) return false;
  const unsigned char* nonce = blob + sizeof kMagic;
  unsigned char tag[kTag];
  std::memcpy(tag, nonce + kNonce, kTag);
  const unsigned char* sealed = blob + kHeader;
  size_t sealedSize = size - kHeader;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  plain.assign(sealedSize, '\0');
  int n = 0;
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &n, kMagic, sizeof kMagic) == 1;
  if (ok && entropy && entropy->cbData)
    ok = EVP_DecryptUpdate(ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) == 1;
  if (ok && sealedSize)
    ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&plain[0]), &n, sealed, static_cast<int>(sealedSize)) == 1;
  // Only the final call checks the tag. A changed blob, another key or different entropy fails
  // here, after the bytes have been decrypted.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 && EVP_DecryptFinal_ex(ctx, nullptr, &n) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // plain already holds unverified output at this point, so it is wiped.
  if (!ok) OPENSSL_cleanse(&plain[0], plain.size());
  return ok;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                      DWORD, DATA_BLOB* out) {
  if (!in || !out || (in->cbData && !in->pbData) || (entropy && entropy->cbData && !entropy->pbData))
    return Fail(ERROR_INVALID_PARAMETER);
  // in and out must be separate blobs, because out is cleared before the data of in is read.
  out->cbData = 0;
  out->pbData = nullptr;
  unsigned char key[kKey];
  if (!LoadKey(key, true)) return Fail(ERROR_INVALID_DATA);
  uint32_t descBytes = 0;
  // The length is counted in bytes without the terminator: "ab" gives 4. A null description gives
  // 0, just like an empty one, and both come back as an empty string.
  if (description)
    while (description[descBytes / 2]) descBytes += 2;
  std::string plain(reinterpret_cast<const char*>(&descBytes), sizeof descBytes);
  plain.append(reinterpret_cast<const char*>(description), descBytes);
  plain.append(reinterpret_cast<const char*>(in->pbData), in->cbData);
  std::string blob;
  bool ok = Seal(key, plain, entropy, blob);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(&plain[0], plain.size());
  if (!ok) return Fail(ERROR_INVALID_DATA);
  // The caller owns this buffer and releases it with LocalFree.
  out->pbData = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, blob.size()));
  if (!out->pbData) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out->pbData, blob.data(), blob.size());
  out->cbData = static_cast<DWORD>(blob.size());
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* out) {
  if (description) *description = nullptr;
  if (!in || !out || (in->cbData && !in->pbData) || (entropy && entropy->cbData && !entropy->pbData))
    return Fail(ERROR_INVALID_PARAMETER);
  out->cbData = 0;
  out->pbData = nullptr;
  unsigned char key[kKey];
  if (!LoadKey(key, false)) return Fail(ERROR_INVALID_DATA);
  std::string plain;
  bool ok = Open(key, in->pbData, in->cbData, entropy, plain);
  OPENSSL_cleanse(key, sizeof key);
  uint32_t descBytes = 0;
  if (ok && plain.size() >= sizeof descBytes) std::memcpy(&descBytes, plain.data(), sizeof descBytes);
  // The size is tested before the subtraction, which would otherwise wrap for a payload under 4
  // bytes. An odd length cannot be whole UTF-16 units.
  if (!ok || plain.size() < sizeof descBytes || descBytes % 2 || descBytes > plain.size() - sizeof descBytes) {
    if (!plain.empty()) OPENSSL_cleanse(&plain[0], plain.size());
    return Fail(ERROR_INVALID_DATA);
  }
  size_t dataOffset = sizeof descBytes + descBytes;
  size_t dataSize = plain.size() - dataOffset;
  out->pbData = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, dataSize));
  if (!out->pbData) {
    OPENSSL_cleanse(&plain[0], plain.size());
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  std::memcpy(out->pbData, plain.data() + dataOffset, dataSize);
  out->cbData = static_cast<DWORD>(dataSize);
  if (description) {
    // The description was sealed without its terminator; the extra zeroed WCHAR supplies it.
    auto* text = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, descBytes + sizeof(WCHAR)));
    if (text) std::memcpy(text, plain.data() + sizeof descBytes, descBytes);
    *description = text;
  }
  OPENSSL_cleanse(&plain[0], plain.size());
  return TRUE;
}
