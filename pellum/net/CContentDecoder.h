// Decodes a gzip or deflate body (zlib) on its way into the file.
#pragma once

#include <afx.h>

class CBufferedFile;
struct z_stream_s;

class CContentDecoder {
public:
  CContentDecoder();
  ~CContentDecoder();
  CContentDecoder(const CContentDecoder&) = delete;
  CContentDecoder& operator=(const CContentDecoder&) = delete;

  // "gzip", "x-gzip" or "deflate" (zlib stream, or a raw one as some servers send); FALSE for anything else.
  BOOL Begin(const CString& encoding);
  // FALSE on corrupt data or a failed write.
  BOOL Write(const BYTE* bytes, int length, CBufferedFile& file);
  // TRUE when the compressed stream ended completely.
  BOOL Finish();

private:
  BOOL Restart(int windowBits);

  z_stream_s* m_stream = nullptr;
  BOOL m_ended = FALSE;
  BOOL m_raw = FALSE;  // deflate: tried as a raw stream
  BOOL m_started = FALSE;  // the stream's kind is settled (deflate: after its first two bytes)
  BYTE m_first[2] = {0, 0};
  int m_firstCount = 0;
  BYTE* m_out = nullptr;
};
