// Decodes a gzip or deflate body (zlib) on its way into the file; decoders chain for a body coded more than once.
#pragma once

#include <afx.h>

class CBufferedFile;
struct z_stream_s;

#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

class CContentDecoder {
public:
  CContentDecoder();
  ~CContentDecoder();
  CContentDecoder(const CContentDecoder&) = delete;
  CContentDecoder& operator=(const CContentDecoder&) = delete;

  // "gzip", "x-gzip" or "deflate" (zlib stream, or a raw one as some servers send); FALSE for anything else.
  BOOL Begin(const CString& encoding);
  // The decoded bytes go to next instead of the file (not owned).
  void SetNext(CContentDecoder* next) { m_next = next; }
  // Most bytes this decoder may produce; more fail the write with ERROR_FILE_TOO_LARGE. Negative: no limit.
  void SetLimit(long long bytes) { m_limit = bytes; }
  // FALSE on corrupt data, output beyond the limit or a failed write.
  BOOL Write(const BYTE* bytes, int length, CBufferedFile& file);
  // TRUE when the compressed stream ended completely, and every decoder after it as well.
  BOOL Finish();

private:
  BOOL Restart(int windowBits);
  BOOL Emit(const BYTE* bytes, DWORD length, CBufferedFile& file);

  z_stream_s* m_stream = nullptr;
  BOOL m_ended = FALSE;
  BOOL m_raw = FALSE;  // deflate: tried as a raw stream
  BOOL m_started = FALSE;  // the stream's kind is settled (deflate: after its first two bytes)
  BYTE m_first[2] = {0, 0};
  int m_firstCount = 0;
  BYTE* m_out = nullptr;
  CContentDecoder* m_next = nullptr;
  long long m_limit = -1;
  long long m_produced = 0;
};
