/*
 * Runs one TLS client session over a connected descriptor. Handshake takes an SSL object from a
 * shared context, ties the channel to it and drives SSL_connect, during which OpenSSL calls
 * VerifyChain on the same thread. VerifyChain finds the channel again through that tie and leaves
 * its findings in thread-local notes and error text. Read and Write need the session that
 * Handshake made, and all three loops rely on the descriptor being non-blocking and pause in Wait.
 */
#include "CSecureChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "winsock2.h"

namespace {

thread_local std::string g_errorText;

// What the chain check found, for the thread that runs the handshake.
struct ChainNotes {
  // Kept apart from otherError because a hook may accept an unknown issuer, but nothing else.
  bool issuerUnknown = false;
  int otherError = 0;  // first X509_V_ERR_ that is not about the issuer
  int otherDepth = 0;
};
// RecordError receives only the store, so its findings pass through here; one copy per thread
// keeps parallel handshakes apart.
thread_local ChainNotes g_notes;

// The slot number is allocated once, on first use. Handshake stores the channel in this slot and
// VerifyChain reads it back, so both must use the same number.
int ChannelIndex() {
  static int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// One context per CA file setting; the trust store is loaded once.
SSL_CTX* ClientContext() {
  static std::mutex lock;
  static SSL_CTX* context = nullptr;
  static std::string contextCaFile;
  // Read on each call, so a changed setting leads to a new context at the next handshake.
  const char* env = std::getenv("TARVEL_CA_FILE");
  std::string caFile = env ? env : "";
  std::lock_guard<std::mutex> guard(lock);
  if (context && caFile == contextCaFile) return context;
  SSL_CTX* made = SSL_CTX_new(TLS_client_method());
  if (!made) return nullptr;
  SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(made);
  // A CA file that fails to load is not fatal: the default paths still apply, and the error queue
  // is emptied so that a later failure does not report this one.
  if (!caFile.empty() && SSL_CTX_load_verify_locations(made, caFile.c_str(), nullptr) != 1) ERR_clear_error();
  SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
  // Replaces OpenSSL's own chain check; with SSL_VERIFY_PEER, a 0 from VerifyChain ends the
  // handshake.
  SSL_CTX_set_cert_verify_callback(made, CSecureChannel::VerifyChain, nullptr);
  // Contexts stay alive: sessions made with an earlier one may still run.
  context = made;
  contextCaFile = caFile;
  return context;
}

// Picks the errors that only mean no trusted root was reached. A self-signed server certificate
// gives true, an expired one false.
bool IsIssuerError(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return true;
    default:
      return false;
  }
}

// Called by OpenSSL for each finding. A certificate that is both self-signed and expired sets
// issuerUnknown and otherError, and VerifyChain then rejects it for the expiry.
int RecordError(int ok, X509_STORE_CTX* store) {
  if (ok) return 1;
  int error = X509_STORE_CTX_get_error(store);
  if (IsIssuerError(error)) {
    g_notes.issuerUnknown = true;
  } else if (!g_notes.otherError) {
    g_notes.otherError = error;
    g_notes.otherDepth = X509_STORE_CTX_get_error_depth(store);
  }
  return 1;  // go on, so that every finding is seen
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

void SetSecureErrorText(const std::string& text) { g_errorText = text; }

// The pointer is valid until the same thread sets another text, which each handshake does at its
// start.
const char* SslGetLastErrorText() { return g_errorText.c_str(); }

CSecureChannel::CSecureChannel() = default;

CSecureChannel::~CSecureChannel() {
  if (m_ssl) SSL_free(m_ssl);
}

int CSecureChannel::VerifyChain(X509_STORE_CTX* store, void*) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  CSecureChannel* self = ssl ? static_cast<CSecureChannel*>(SSL_get_ex_data(ssl, ChannelIndex())) : nullptr;
  g_notes = ChainNotes();
  X509_STORE_CTX_set_verify_cb(store, RecordError);
  // The result is not used, since RecordError lets the check run on past errors; the verdict comes
  // from g_notes.
  X509_verify_cert(store);
  // Decided before the hook is looked at, so no hook can accept a wrong name or an expired
  // certificate.
  if (g_notes.otherError) {
    std::string text = X509_verify_cert_error_string(g_notes.otherError);
    SetSecureErrorText("certificate rejected: " + text + " (depth " + std::to_string(g_notes.otherDepth) + ")");
    X509_STORE_CTX_set_error(store, g_notes.otherError);
    return 0;
  }
  if (!self || !self->m_hook) {
    if (g_notes.issuerUnknown) {
      SetSecureErrorText("certificate rejected: issuer not trusted");
      X509_STORE_CTX_set_error(store, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
      return 0;
    }
    return 1;
  }
  // The chain as the hook sees it: the server's certificate first.
  std::vector<X509*> certificates;
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
  if (chain && sk_X509_num(chain) > 0) {
    for (int i = 0; i < sk_X509_num(chain); ++i) certificates.push_back(sk_X509_value(chain, i));
  } else if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
    certificates.push_back(leaf);
  }
  std::vector<std::vector<unsigned char>> encoded;
  std::vector<BLOB> blobs;
  for (X509* certificate : certificates) {
    int length = i2d_X509(certificate, nullptr);
    if (length <= 0) continue;
    encoded.emplace_back(length);
    // i2d_X509 moves the pointer it is given, hence a separate variable.
    unsigned char* out = encoded.back().data();
    i2d_X509(certificate, &out);
  }
  // The blobs point into encoded, so the hook must copy whatever it wants to keep after it
  // returns.
  for (auto& bytes : encoded) blobs.push_back(BLOB{static_cast<ULONG>(bytes.size()), bytes.data()});
  DWORD flags = g_notes.issuerUnknown ? SSL_CERT_FLAG_ISSUER_UNKNOWN : 0;
  int verdict = self->m_hook->HookFunc(SSL_CERT_X59, self->m_hook->pvArg, static_cast<DWORD>(blobs.size()),
                                       blobs.empty() ? nullptr : blobs.data(), flags);
  if (verdict != SSL_ERR_OKAY) {
    SetSecureErrorText("certificate rejected by the hook (" + std::to_string(verdict) + ")" +
                       (g_notes.issuerUnknown ? ": issuer not trusted" : ""));
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  // Clears the issuer error that the check may have left, so the accepted session does not report
  // a failed verification.
  X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

bool CSecureChannel::Wait(int sslError) {
  // The direction follows OpenSSL's request, not the caller's operation: a read may have to send
  // first, and a write may have to receive.
  pollfd entry{m_fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
  for (;;) {
    int ready = poll(&entry, 1, kWaitMilliseconds);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

int CSecureChannel::Handshake(int fd, const std::string& peerName, const SSLVALIDATECERTHOOK* hook) {
  // Must be empty at the start, because the failure path below uses that to tell whether
  // VerifyChain has already given a reason.
  SetSecureErrorText("");
  m_fd = fd;
  m_hook = hook;
  SSL_CTX* context = ClientContext();
  if (!context) {
    SetSecureErrorText("no TLS context");
    return WSAENOBUFS;
  }
  m_ssl = SSL_new(context);
  if (!m_ssl) return WSAENOBUFS;
  SSL_set_ex_data(m_ssl, ChannelIndex(), this);
  // Refused, because without a name the certificate's names would go unchecked.
  if (peerName.empty()) {
    SetSecureErrorText("no peer name to check the certificate against");
    return WSAEINVAL;
  }
  // An address is matched against the certificate's IP entries and sent without SNI, which carries
  // host names only.
  if (IsAddressLiteral(peerName)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), peerName.c_str());
  } else {
    SSL_set_tlsext_host_name(m_ssl, peerName.c_str());
    // "*.example.com" may still match, "w*.example.com" may not.
    SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(m_ssl, peerName.c_str());
  }
  int fileFlags = fcntl(fd, F_GETFL);
  // Lets SSL_connect return instead of blocking, so that Wait can bound the time. The mode stays
  // on for Read and Write.
  fcntl(fd, F_SETFL, fileFlags | O_NONBLOCK);
  SSL_set_fd(m_ssl, fd);
  // SSL_get_error also looks at the thread's error queue, so a stale entry would distort its
  // answer.
  ERR_clear_error();
  for (;;) {
    int result = SSL_connect(m_ssl);
    if (result == 1) return 0;
    int error = SSL_get_error(m_ssl, result);
    if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) {
      if (Wait(error)) continue;
      SetSecureErrorText("handshake timed out");
      return WSAETIMEDOUT;
    }
    if (g_errorText.empty()) {
      unsigned long code = ERR_peek_last_error();
      char text[256] = "";
      if (code) ERR_error_string_n(code, text, sizeof text);
      SetSecureErrorText(std::string("handshake failed: ") + (code ? text : "connection closed"));
    }
    ERR_clear_error();
    return WSAECONNABORTED;
  }
}

int CSecureChannel::Read(char* buffer, int length) {
  if (length <= 0) return 0;
  ERR_clear_error();
  for (;;) {
    int result = SSL_read(m_ssl, buffer, length);
    if (result > 0) return result;
    int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (Wait(error)) continue;
      WSASetLastError(WSAETIMEDOUT);
      return -1;
    }
    // Only the peer's close alert ends the stream; a close without it may have cut the data short.
    bool cut = (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) ||
               (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
    if (cut) SetSecureErrorText("connection closed without the TLS close alert");
    ERR_clear_error();
    WSASetLastError(WSAECONNRESET);
    return -1;
  }
}

int CSecureChannel::Write(const char* buffer, int length) {
  if (length <= 0) return 0;
  ERR_clear_error();
  for (;;) {
    // After a wait, OpenSSL requires the retry to pass the same data, which the unchanged buffer
    // and length ensure.
    int result = SSL_write(m_ssl, buffer, length);
    if (result > 0) return result;
    int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (Wait(error)) continue;
      WSASetLastError(WSAETIMEDOUT);
      return -1;
    }
    ERR_clear_error();
    WSASetLastError(WSAECONNRESET);
    return -1;
  }
}

// Bytes already taken off the socket no longer make it readable to poll. SSL_has_pending also
// counts those not yet decrypted.
bool CSecureChannel::HasPending() const { return m_ssl && (SSL_pending(m_ssl) > 0 || SSL_has_pending(m_ssl)); }
