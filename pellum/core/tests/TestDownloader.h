// A downloader whose inner steps the tests can reach.
#pragma once

#include "CDownloader.h"

class TestDownloader : public CDownloader {
public:
  using CDownloader::PrepareAuthorizationHeader;
  void SetChallenge(const CString& realm, const CString& nonce, const CString& opaque, const CString& qop,
                    const CString& algorithm) {
    m_realm = realm;
    m_nonce = nonce;
    m_opaque = opaque;
    m_qop = qop;
    m_algorithm = algorithm;
  }
  const CString& Realm() const { return m_realm; }
  const CString& Opaque() const { return m_opaque; }
};
