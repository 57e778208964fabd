/*
 * Decodes a gzip or deflate body with zlib, piece by piece, and hands the output to the next
 * decoder or, at the end of the chain, to the file. Begin must come first and picks the format;
 * Write takes pieces of any size; Finish tells whether every stream in the chain reached its end.
 */
#include "CContentDecoder.h"

#include <zlib.h>

#include "CBufferedFile.h"

namespace {
const int kOutSize = 65536;
}

CContentDecoder::CContentDecoder() = default;

CContentDecoder::~CContentDecoder() {
  if (m_stream) {
    inflateEnd(m_stream);
    delete m_stream;
  }
  delete[] m_out;
}

// windowBits selects the format: 15 + 16 is gzip, 15 zlib, -15 raw deflate. An earlier stream is
// ended before its struct is cleared, or its memory would leak.
BOOL CContentDecoder::Restart(int windowBits) {
  if (m_stream) {
    inflateEnd(m_stream);
  } else {
    m_stream = new z_stream{};
  }
  *m_stream = z_stream{};
  return inflateInit2(m_stream, windowBits) == Z_OK;
}

BOOL CContentDecoder::Begin(const CString& encoding) {
  CString name = encoding;
  name.Trim();
  if (!m_out) m_out = new BYTE[kOutSize];
  m_ended = FALSE;
  m_raw = FALSE;
  m_started = FALSE;
  m_firstCount = 0;
  m_produced = 0;
  if (name.CompareNoCase(u"gzip") == 0 || name.CompareNoCase(u"x-gzip") == 0) {
    m_started = TRUE;  // nothing to tell apart
    return Restart(15 + 16);
  }
  if (name.CompareNoCase(u"deflate") == 0) return Restart(15);
  return FALSE;
}

BOOL CContentDecoder::Write(const BYTE* bytes, int length, CBufferedFile& file) {
  if (!m_stream) return FALSE;
  // "deflate" is meant as a zlib stream; some servers send a raw one. The first two bytes tell.
  if (!m_started && !m_raw && length > 0) {
    while (m_firstCount < 2 && length > 0) {
      m_first[m_firstCount++] = *bytes++;
      --length;
    }
    // A single byte decides nothing; it waits in m_first for the next call.
    if (m_firstCount < 2) return TRUE;
    // A zlib header names method 8 and is a multiple of 31: 0x78 0x9C passes, as 0x789C is 30876 =
    // 31 * 996.
    bool zlibHeader = (m_first[0] & 0x0F) == 8 && ((m_first[0] << 8) | m_first[1]) % 31 == 0;
    if (!zlibHeader) {
      if (!Restart(-15)) return FALSE;
      m_raw = TRUE;
    }
    m_started = TRUE;
    BYTE first[2] = {m_first[0], m_first[1]};
    // inflate has not seen the two tested bytes yet. m_started is already set, so this inner call
    // skips the test.
    if (!Write(first, 2, file)) return FALSE;
  }
  m_started = TRUE;
  if (length <= 0) return TRUE;
  if (m_ended) return TRUE;  // bytes after the end of the compressed stream are ignored
  m_stream->next_in = const_cast<BYTE*>(bytes);
  m_stream->avail_in = static_cast<uInt>(length);
  do {
    m_stream->next_out = m_out;
    m_stream->avail_out = kOutSize;
    int result = inflate(m_stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return FALSE;
    DWORD produced = static_cast<DWORD>(kOutSize - m_stream->avail_out);
    if (produced && !Emit(m_out, produced, file)) return FALSE;
    if (result == Z_STREAM_END) {
      m_ended = TRUE;
      break;
    }
    // No progress was possible, which is no failure: zlib needs more input. This also ends the
    // extra pass made after an exactly filled output buffer.
    if (result == Z_BUF_ERROR) break;
  } while (m_stream->avail_in > 0 || m_stream->avail_out == 0);
  return TRUE;
}

BOOL CContentDecoder::Emit(const BYTE* bytes, DWORD length, CBufferedFile& file) {
  m_produced += length;
  // Checked before passing on, so a block that crosses the limit is not stored; a negative limit
  // means none.
  if (m_limit >= 0 && m_produced > m_limit) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  }
  if (m_next) return m_next->Write(bytes, static_cast<int>(length), file);
  return file.Write(bytes, length, nullptr);
}

BOOL CContentDecoder::Finish() { return m_ended && (!m_next || m_next->Finish()); }
