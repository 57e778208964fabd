/*
 * Implements the Winsock calls over BSD sockets and turns errno into the Winsock last error. Extra
 * state per socket lives in SocketTable; here setsockopt(SO_SECURE) and shutdown create it, while
 * the other calls look it up and treat a missing state as a plain socket. For TLS a caller marks
 * the socket, sets the options through WSAIoctl, then connects, which runs the handshake unless it
 * was deferred; after that send and recv go through the channel. The shutdown flags are shared
 * between threads and let a blocked call tell a local shutdown from the peer's end of data.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "CSecureChannel.h"
#include "SocketTable.h"
#include "winsock2.h"

// The BSD calls themselves, past the macros of the same names.
#undef select
#undef gethostbyname
namespace bsd {
inline int Select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* t) { return ::select(n, r, w, e, t); }
}  // namespace bsd

namespace {

const int kConnectTimeoutMilliseconds = 30000;

// Several errno values share one code: EPIPE joins ECONNRESET, so a write to a closed peer reads
// as a reset, and EBADF reports WSAENOTSOCK like a non-socket. Values not listed become WSAEINVAL.
int ErrnoToWsa(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

int Fail(int wsaError) {
  WSASetLastError(wsaError);
  return SOCKET_ERROR;
}

// Call it directly after the failed system call, before anything else can change errno.
int FailErrno() { return Fail(ErrnoToWsa(errno)); }

// The upper bound keeps the callers' casts to int in range.
bool Valid(SOCKET s) { return s != INVALID_SOCKET && s <= static_cast<SOCKET>(INT32_MAX); }

// SIGPIPE must never end the program: writes to a closed peer report an error instead.
void IgnoreBrokenPipe() {
  struct sigaction current {};
  // Only the default action is replaced, so a handler the program installed itself stays in place.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  }
}

// Stores the channel only after the handshake succeeds. On failure it is destroyed and
// state.channel stays empty, so send and recv never meet a half-made channel.
int RunHandshake(int fd, SocketState& state) {
  auto channel = std::make_unique<CSecureChannel>();
  int error = channel->Handshake(fd, state.peerName, state.hookSet ? &state.hook : nullptr);
  if (error) {
    // A local shutdown during the handshake surfaces as some transport error; it is reported as
    // WSAESHUTDOWN, the same as in recv.
    if (state.receiveShut) error = WSAESHUTDOWN;
    return Fail(error);
  }
  state.channel = std::move(channel);
  return 0;
}

// Owns the storage that the pointers in entry refer to, so the hostent is valid only as long as
// this object.
struct HostEntry {
  hostent entry{};
  std::string name;
  in_addr address{};
  char* addressList[2] = {nullptr, nullptr};
  char* aliases[1] = {nullptr};
};
// One per thread, so a lookup's result stays intact until the same thread's next successful
// lookup.
thread_local HostEntry g_host;

}  // namespace

// Echoes the requested version without negotiating and has no failure path. The broken-pipe
// setting is made even when data is null.
int WSAStartup(WORD version, LPWSADATA data) {
  IgnoreBrokenPipe();
  if (data) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = version;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
  }
  return 0;
}

int WSACleanup() { return 0; }

// The socket error shares its slot with SetLastError, so a later SetLastError on the thread
// replaces it; read it right after the failed call.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

int closesocket(SOCKET s) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  int fd = static_cast<int>(s);
  // The state goes before the descriptor: once close returns, the system may give the same number
  // to a new socket, and a later Remove could drop that socket's state.
  SocketTable::Instance().Remove(fd);
  if (::close(fd) != 0) return FailErrno();
  return 0;
}

int ioctlsocket(SOCKET s, long command, ULONG* argument) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  int fd = static_cast<int>(s);
  if (command == static_cast<long>(FIONBIO)) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return FailErrno();
    // Changes only O_NONBLOCK and keeps the other status flags; a null argument counts as 0 and
    // makes the socket blocking.
    flags = (argument && *argument) ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0 ? 0 : FailErrno();
  }
  if (command == static_cast<long>(FIONREAD)) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0) return FailErrno();
    if (argument) *argument = static_cast<ULONG>(available);
    return 0;
  }
  return Fail(WSAEINVAL);
}

int WSAIoctl(SOCKET s, DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
             LPDWORD bytesReturned, LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  int fd = static_cast<int>(s);
  if (bytesReturned) *bytesReturned = 0;
  std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
  // The options below apply only to a socket that setsockopt(SO_SECURE) has marked before.
  if (!state || !state->secure) return Fail(WSAEINVAL);
  switch (code) {
    case SO_SSL_SET_FLAGS:
      if (!inBuffer || inSize < sizeof(DWORD)) return Fail(WSAEFAULT);
      // The value replaces the earlier setting, so flags without the defer bit turn deferral off
      // again.
      state->deferHandshake = (*static_cast<const DWORD*>(inBuffer) & SSL_FLAG_DEFER_HANDSHAKE) != 0;
      return 0;
    case SO_SSL_SET_VALIDATE_CERT_HOOK:
      if (!inBuffer || inSize < sizeof(SSLVALIDATECERTHOOK)) return Fail(WSAEFAULT);
      state->hook = *static_cast<const SSLVALIDATECERTHOOK*>(inBuffer);
      // A null function removes the hook, and RunHandshake then passes nullptr.
      state->hookSet = state->hook.HookFunc != nullptr;
      return 0;
    case SO_SSL_SET_PEERNAME:
      if (!inBuffer || inSize == 0) return Fail(WSAEFAULT);
      // The size may or may not count the terminator: strnlen stops at the first NUL or at inSize,
      // so "localhost" with size 10 gives 9 characters.
      state->peerName.assign(static_cast<const char*>(inBuffer), strnlen(static_cast<const char*>(inBuffer), inSize));
      return 0;
    case SO_SSL_PERFORM_HANDSHAKE:
      // A socket gets one channel; a second handshake would replace the one in use.
      if (state->channel) return Fail(WSAEISCONN);
      return RunHandshake(fd, *state);
    default:
      return Fail(WSAEINVAL);
  }
}

// Works on a descriptor switched to non-blocking, so that a blocking caller's wait can end on a
// shutdown or after 30 seconds. A caller whose socket was already non-blocking gets the system's
// answer at once, without the wait loop.
int connect(SOCKET s, const struct sockaddr* address, int length) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  if (!address || length <= 0) return Fail(WSAEFAULT);
  int fd = static_cast<int>(s);
  // A shutdown from another thread marks the socket; it is looked up anew while the connect waits.
  auto aborted = [fd] {
    // On a plain socket shutdown creates the state only when it is called, so a pointer fetched
    // before the wait could stay null and miss it.
    std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
    return state && (state->receiveShut || state->sendShut);
  };
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return FailErrno();
  bool wasBlocking = (flags & O_NONBLOCK) == 0;
  if (wasBlocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = ::connect(fd, address, static_cast<socklen_t>(length));
  int error = result == 0 ? 0 : errno;
  if (result != 0 && error == EINPROGRESS && wasBlocking) {
    // Wait in slices, so that a shutdown from another thread ends the wait.
    error = ETIMEDOUT;
    // At most 300 slices of 100 ms. The limit counts slices, not time, so a poll cut short by a
    // signal uses up a whole slice. If no slice finds the socket ready, error keeps ETIMEDOUT.
    for (int waited = 0; waited < kConnectTimeoutMilliseconds; waited += 100) {
      if (aborted()) {
        error = ECONNABORTED;
        break;
      }
      pollfd entry{fd, POLLOUT, 0};
      int ready = poll(&entry, 1, 100);
      if (ready < 0 && errno != EINTR) {
        error = errno;
        break;
      }
      if (ready > 0) {
        // Ready for writing means that the attempt has ended, not that it worked. SO_ERROR tells
        // which: 0 for a connection, otherwise the errno of the failure.
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        break;
      }
    }
  }
  // Done on success and failure alike, and before the handshake, which thus runs in the mode the
  // caller chose.
  if (wasBlocking) fcntl(fd, F_SETFL, flags);
  // The shutdown itself can make poll report the socket with another error, so the flags are asked
  // once more and win. A connect that completed stays a success.
  if (error && aborted()) error = ECONNABORTED;
  if (error) return Fail(error == ECONNABORTED ? WSAECONNABORTED : ErrnoToWsa(error));
  std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
  // A failed handshake makes connect fail although the TCP connection stands; closing the socket
  // is left to the caller.
  if (state && state->secure && !state->deferHandshake) return RunHandshake(fd, *state);
  return 0;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  int fd = static_cast<int>(s);
  std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
  if (state && state->sendShut) return Fail(WSAESHUTDOWN);
  if (state && state->channel) return state->channel->Write(buffer, length);
  // Secure, not deferred and without a channel means that no handshake has succeeded; refusing
  // here keeps plain text off the connection.
  if (state && state->secure && !state->deferHandshake) return Fail(WSAENOTCONN);
  // A zero length skips the loop and returns 0 without a system call.
  int sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL holds even if the program has restored the default SIGPIPE action since
    // startup. The cast to void picks the system's send over the function defined here.
    ssize_t n = ::send(fd, static_cast<const void*>(buffer + sent), static_cast<size_t>(length - sent), flags | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (sent > 0 && errno != EAGAIN) break;
      return FailErrno();
    }
    sent += static_cast<int>(n);
  }
  return sent;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  int fd = static_cast<int>(s);
  std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
  if (state && state->receiveShut) return Fail(WSAESHUTDOWN);
  int result;
  if (state && state->channel) {
    result = state->channel->Read(buffer, length);
  } else {
    ssize_t n;
    do {
      n = ::recv(fd, static_cast<void*>(buffer), static_cast<size_t>(length), flags);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FailErrno();
    result = static_cast<int>(n);
  }
  // A receive that a local shutdown ended is an error, not the peer's end of data.
  if (result <= 0) {
    // A plain socket may have had no state when this call began; a shutdown made while it was
    // blocked creates one, so a null pointer is looked up again.
    if (!state) state = SocketTable::Instance().Find(fd);
    if (state && state->receiveShut) return Fail(WSAESHUTDOWN);
  }
  return result;
}

int shutdown(SOCKET s, int how) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  int fd = static_cast<int>(s);
  // Uses Get because the flags need a place even on a plain socket. They must be set before the
  // system call wakes a blocked recv, which then reads them to choose its error.
  std::shared_ptr<SocketState> state = SocketTable::Instance().Get(fd);
  if (how == SD_RECEIVE || how == SD_BOTH) state->receiveShut = true;
  if (how == SD_SEND || how == SD_BOTH) state->sendShut = true;
  int bsdHow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd, bsdHow) != 0) {
    // A socket that never connected has nothing to shut down; the flags above still end its waits.
    if (errno == ENOTCONN) return 0;
    return FailErrno();
  }
  return 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  int fd = static_cast<int>(s);
  if (level == SOL_SOCKET && option == SO_SECURE) {
    if (!value || length < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
    DWORD kind;
    // Copied bytewise because a char pointer promises no alignment for a DWORD.
    std::memcpy(&kind, value, sizeof kind);
    if (kind != SO_SEC_SSL) return Fail(WSAEINVAL);
    std::shared_ptr<SocketState> state = SocketTable::Instance().Get(fd);
    // Marking comes before the handshake; a socket that already has a channel is refused.
    if (state->channel) return Fail(WSAEISCONN);
    IgnoreBrokenPipe();
    state->secure = true;
    return 0;
  }
  if (::setsockopt(fd, level, option, static_cast<const void*>(value), static_cast<socklen_t>(length)) != 0) return FailErrno();
  return 0;
}

int getsockopt(SOCKET s, int level, int option, char* value, int* length) {
  if (!Valid(s)) return Fail(WSAENOTSOCK);
  if (!length) return Fail(WSAEFAULT);
  // The system wants a socklen_t, so the length passes through a copy, and the caller's value
  // changes only on success.
  socklen_t size = static_cast<socklen_t>(*length);
  if (::getsockopt(static_cast<int>(s), level, option, static_cast<void*>(value), &size) != 0) return FailErrno();
  *length = static_cast<int>(size);
  return 0;
}

int WsSelect(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const struct timeval* timeout) {
  // Decrypted bytes that TLS already holds make a socket readable without waiting.
  if (readSet) {
    fd_set pending;
    FD_ZERO(&pending);
    int count = 0;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
      if (!FD_ISSET(fd, readSet)) continue;
      std::shared_ptr<SocketState> state = SocketTable::Instance().Find(fd);
      if (state && state->channel && state->channel->HasPending()) {
        FD_SET(fd, &pending);
        ++count;
      }
    }
    // The system's select cannot see bytes that TLS has already taken off the descriptor, so these
    // sockets are reported at once and alone. With 5 and 7 asked for and data held for 7, the read
    // set becomes {7}, the other sets are emptied and the result is 1; the rest shows up in a
    // later call.
    if (count) {
      *readSet = pending;
      if (writeSet) FD_ZERO(writeSet);
      if (exceptSet) FD_ZERO(exceptSet);
      return count;
    }
  }
  timeval wait{};
  timeval* waitPointer = nullptr;
  if (timeout) {
    // The system may write to the timeval, so it gets a copy. A null timeout stays null and waits
    // without limit.
    wait = *timeout;
    waitPointer = &wait;
  }
  int result;
  do {
    result = bsd::Select(FD_SETSIZE, readSet, writeSet, exceptSet, waitPointer);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return FailErrno();
  return result;
}

int WSAPoll(LPWSAPOLLFD entries, ULONG count, INT timeout) {
  if (!entries && count) return Fail(WSAEFAULT);
  int ready = 0;
  for (ULONG i = 0; i < count; ++i) {
    entries[i].revents = 0;
    if (entries[i].fd < 0 || !(entries[i].events & (POLLIN | POLLRDNORM))) continue;
    std::shared_ptr<SocketState> state = SocketTable::Instance().Find(entries[i].fd);
    if (state && state->channel && state->channel->HasPending()) {
      // Reports only those read bits that the caller asked for.
      entries[i].revents = static_cast<short>(entries[i].events & (POLLIN | POLLRDNORM));
      ++ready;
    }
  }
  // Returns without asking the system, so the entries that hold no TLS data keep revents 0 this
  // time.
  if (ready) return ready;
  int result;
  do {
    // An interrupted poll starts again with the full timeout, so signals can lengthen the wait.
    result = ::poll(entries, static_cast<nfds_t>(count), timeout < 0 ? -1 : timeout);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return FailErrno();
  return result;
}

struct hostent* WsGetHostByName(const char* name) {
  if (!name) {
    WSASetLastError(WSAEFAULT);
    return nullptr;
  }
  addrinfo hints{};
  // Only IPv4 is asked for, because HostEntry holds a single in_addr.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int result = getaddrinfo(name, nullptr, &hints, &found);
  if (result != 0 || !found) {
    // Only a temporary resolver failure is told apart, so that a caller can try again; the others
    // read as an unknown host.
    WSASetLastError(result == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND);
    return nullptr;
  }
  HostEntry& host = g_host;
  host.name = name;
  // Takes the first address only, and copies it before freeaddrinfo releases the list.
  host.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  host.addressList[0] = reinterpret_cast<char*>(&host.address);
  host.addressList[1] = nullptr;
  // This is the name as asked for, not a canonical one. The pointer is set anew each time, since
  // assigning the string may move its text.
  host.entry.h_name = host.name.data();
  host.entry.h_aliases = host.aliases;
  host.entry.h_addrtype = AF_INET;
  host.entry.h_length = sizeof(in_addr);
  host.entry.h_addr_list = host.addressList;
  return &host.entry;
}
