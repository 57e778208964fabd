/*
 * Converts a page between the bytes of its file and UTF-16 text, so that parts of it can be
 * replaced without disturbing the rest. Decoding reports the encoding it chose, and the caller
 * passes that value back when it writes the changed text. Byte-order marks are taken off on the
 * way in and put back on the way out, so the text itself does not show them.
 */
#include "PageText.h"

#include <windows.h>

#include "ReplacementFile.h"

namespace {

CString Utf16(const std::string& bytes, size_t from, bool bigEndian) {
  size_t count = (bytes.size() - from) / 2;
  CString text;
  WCHAR* out = text.GetBufferSetLength(static_cast<int>(count));
  for (size_t i = 0; i < count; ++i) {
    unsigned char a = static_cast<unsigned char>(bytes[from + 2 * i]);
    unsigned char b = static_cast<unsigned char>(bytes[from + 2 * i + 1]);
    // The bytes 20 AC give 0x20AC in big-endian order and 0xAC20 in little-endian order.
    out[i] = static_cast<WCHAR>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  text.ReleaseBufferSetLength(static_cast<int>(count));
  return text;
}

bool Utf8(const char* data, size_t size, CString& text) {
  // Handled apart because MultiByteToWideChar reports a length of zero as an error.
  if (size == 0) {
    text.Empty();
    return true;
  }
  // This first call only measures. With MB_ERR_INVALID_CHARS it returns 0 for malformed bytes,
  // which tells the caller to try another encoding.
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, data, static_cast<int>(size), nullptr, 0);
  if (count <= 0) return false;
  WCHAR* out = text.GetBufferSetLength(count);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, data, static_cast<int>(size), out, count);
  text.ReleaseBufferSetLength(count);
  return true;
}

// Appends to bytes, so a mark already placed there is kept. Half a surrogate pair makes it fail,
// as WC_ERR_INVALID_CHARS refuses to put a substitute in its place.
bool ToUtf8(const CString& text, std::string& bytes) {
  if (text.IsEmpty()) return true;
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  size_t at = bytes.size();
  bytes.resize(at + size);
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, text.GetLength(), &bytes[at], size, nullptr, nullptr);
  return true;
}

}  // namespace

CString DecodePageBytes(const std::string& bytes, PageEncoding& encoding) {
  size_t size = bytes.size();
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding = PageEncoding::Utf16LE;
    return Utf16(bytes, 2, false);
  }
  if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    encoding = PageEncoding::Utf16BE;
    return Utf16(bytes, 2, true);
  }
  CString text;
  // A mark followed by malformed UTF-8 is not accepted: the page falls through to ISO-8859-1, with
  // the three mark bytes kept as ordinary characters.
  if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF && Utf8(bytes.data() + 3, size - 3, text)) {
    encoding = PageEncoding::Utf8Mark;
    return text;
  }
  // Valid UTF-8 that also comes back byte for byte (no byte-order mark inside, no odd forms).
  std::string again;
  if (Utf8(bytes.data(), size, text) && ToUtf8(text, again) && again == bytes) {
    encoding = PageEncoding::Utf8;
    return text;
  }
  // The last resort takes any bytes: E9 becomes U+00E9 and is written back as E9.
  encoding = PageEncoding::Latin1;
  WCHAR* out = text.GetBufferSetLength(static_cast<int>(size));
  for (size_t i = 0; i < size; ++i) out[i] = b[i];
  text.ReleaseBufferSetLength(static_cast<int>(size));
  return text;
}

bool EncodePageText(const CString& text, PageEncoding encoding, std::string& bytes) {
  bytes.clear();
  const WCHAR* s = text.GetString();
  int length = text.GetLength();
  switch (encoding) {
    case PageEncoding::Utf8Mark:
      // Decoding removed the mark, so it goes in first and ToUtf8 adds the text behind it.
      bytes = "\xEF\xBB\xBF";
      return ToUtf8(text, bytes);
    case PageEncoding::Utf8:
      return ToUtf8(text, bytes);
    case PageEncoding::Utf16LE:
    case PageEncoding::Utf16BE: {
      bool big = encoding == PageEncoding::Utf16BE;
      bytes.reserve(2 + 2 * static_cast<size_t>(length));
      bytes += big ? "\xFE\xFF" : "\xFF\xFE";
      for (int i = 0; i < length; ++i) {
        char hi = static_cast<char>(s[i] >> 8), lo = static_cast<char>(s[i] & 0xFF);
        bytes += big ? hi : lo;
        bytes += big ? lo : hi;
      }
      return true;
    }
    case PageEncoding::Latin1:
      bytes.resize(length);
      for (int i = 0; i < length; ++i) {
        // A character above 0xFF has no single byte here. On false, bytes is only partly filled
        // and must not be used.
        if (s[i] > 0xFF) return false;
        bytes[i] = static_cast<char>(s[i]);
      }
      return true;
  }
  return false;
}

bool ReadPageFile(const WCHAR* path, CString& text, PageEncoding& encoding) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char block[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, block, sizeof block, &read, nullptr)) && read > 0) bytes.append(block, read);
  CloseHandle(file);
  // ReadFile reports the end of the file as a success with zero bytes, so false here is a real
  // error. The part read so far is dropped, and text and encoding stay as the caller had them.
  if (!ok) return false;
  text = DecodePageBytes(bytes, encoding);
  return true;
}

bool WritePageFile(const WCHAR* path, const CString& text, PageEncoding encoding) {
  std::string bytes;
  // Encoded completely before the replacement file is made, so a character the encoding lacks
  // costs no disk access.
  if (!EncodePageText(text, encoding, bytes)) return false;
  ReplacementFile file(path);
  // Each step runs only if the one before succeeded, so Commit is not reached after an incomplete
  // write.
  return file.Create() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}
