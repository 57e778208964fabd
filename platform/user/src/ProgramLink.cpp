/*
 * Lets windows of separate programs of one user exchange messages over Unix domain sockets in the
 * runtime folder. Each program listens on a socket named after its process id, and every accepted
 * connection gets a thread that reads a Request, carries it out and writes a Reply, in turn. On
 * the calling side Call borrows or opens a connection: sends go through a helper thread so that
 * the waiting caller can still serve messages, while posts are queued per program and sent in
 * order by one thread. StartProgramLink installs the ProgramLink object, through which the rest of
 * the window system reaches all this as ForeignWindows.
 */
#include "ProgramLink.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "RuntimeFolder.h"
#include "Sync.h"
#include "Window.h"
#include "WindowSystem.h"

// Referenced by the link options of the user library, so that every program listens.
extern "C" {
int TarvelProgramLink = 0;
}

namespace {

// These numbers travel between programs, so an existing one must keep its value; add new
// operations at the end.
enum Op : uint32_t { kDescribe = 1, kList, kSend, kPost, kBroadcast, kForeground, kSetLong };
// Tells the receiver how to rebuild lParam: take it as a number, or make a COPYDATASTRUCT or a
// string from the data that follows.
enum Carry : uint32_t { kIntegers = 0, kCopyData, kText };

// Sent as raw bytes, so the order and widths of the fields are the protocol itself and must be the
// same in every program. The fields add up to 56 bytes without padding.
struct Request {
  uint32_t op = 0;
  uint32_t message = 0;
  uint64_t window = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t dwData = 0;  // WM_COPYDATA's
  uint32_t carry = kIntegers;
  uint32_t post = 0;  // broadcasts: post rather than send
  uint32_t size = 0;  // bytes of data that follow
  uint32_t abortIfHung = 0;  // sends: answer at once (not ok) when the window's thread is hung
};

// Also sent raw, followed by size bytes. ok = 0 means that the other program answered but refused
// or failed, which differs from an exchange that broke off.
struct Reply {
  int64_t result = 0;
  uint32_t ok = 0;
  uint32_t size = 0;
};

// 16 MiB. Both sides check a received size against it before making room for the data.
const size_t kMaxData = 16 << 20;
// The most posts that may wait for one program.
const size_t kQueueLimit = 10000;

// send may take only part of the bytes, so it is repeated until all are gone. MSG_NOSIGNAL turns a
// write to a closed connection into an error instead of a SIGPIPE, which would by default end the
// program. A size of 0 succeeds at once, as happens for requests without data.
bool WriteAll(int fd, const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = send(fd, bytes, size, MSG_NOSIGNAL);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// A recv of 0 means the other side closed the connection, and that counts as failure even in the
// middle of a record.
bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = recv(fd, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// An empty result means there is no usable folder, and SocketPath passes it on for its callers to
// test. EEXIST is the normal case once any program has made the folder.
std::string SocketFolder() {
  std::string runtime = GetUserRuntimeFolder();
  if (runtime.empty()) return runtime;
  std::string folder = runtime + "/windows";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return folder;
}

std::string SocketPath(DWORD pid) {
  std::string folder = SocketFolder();
  return folder.empty() ? folder : folder + "/" + std::to_string(pid);
}

sockaddr_un Address(const std::string& path, bool& fits) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly smaller, because the terminating zero has to fit as well; the copy of size() + 1
  // bytes includes it.
  fits = path.size() < sizeof(address.sun_path);
  if (fits) std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int Connect(DWORD pid) {
  std::string path = SocketPath(pid);
  bool fits = false;
  sockaddr_un address = Address(path, fits);
  if (path.empty() || !fits) return -1;
  // SOCK_CLOEXEC keeps the connection from being inherited by programs this one starts; an
  // inherited copy would hold it open.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno == ECONNREFUSED) unlink(path.c_str());  // a program that ended without tidying up
    close(fd);
    return -1;
  }
  return fd;
}

// Connections kept open between calls, per program; each serves one call at a time.
std::mutex g_idleLock;
std::map<DWORD, std::vector<int>>& Idle() {
  static auto* idle = new std::map<DWORD, std::vector<int>>;  // never destroyed
  return *idle;
}

// Takes the connection out of the list, so no two threads can mix their calls on it. Gives -1 when
// none is kept.
int TakeIdle(DWORD pid) {
  std::lock_guard<std::mutex> guard(g_idleLock);
  auto it = Idle().find(pid);
  if (it == Idle().end() || it->second.empty()) return -1;
  int fd = it->second.back();
  it->second.pop_back();
  return fd;
}

void GiveBack(DWORD pid, int fd) {
  std::lock_guard<std::mutex> guard(g_idleLock);
  std::vector<int>& idle = Idle()[pid];
  // At most 8 connections are kept for each program; a ninth is closed.
  if (idle.size() < 8)
    idle.push_back(fd);
  else
    close(fd);
}

// The size sent comes from data, whatever the request held before. After a false the connection
// may be stuck in the middle of a record, so the caller must close it and not give it back.
bool Exchange(int fd, const Request& request, const std::string& data, Reply& reply, std::string& replyData) {
  Request sent = request;
  sent.size = static_cast<uint32_t>(data.size());
  bool ok = WriteAll(fd, &sent, sizeof(sent)) && WriteAll(fd, data.data(), data.size()) &&
            ReadAll(fd, &reply, sizeof(reply)) && reply.size <= kMaxData;
  if (ok) {
    replyData.resize(reply.size);
    ok = ReadAll(fd, replyData.data(), reply.size);
  }
  return ok;
}

// One request to another program; false when it is gone (its stale socket is removed) or refused. A kept
// connection that fails may only have outlived its program's listener: the call is tried once on a new one.
bool Call(DWORD pid, const Request& request, const std::string& data, Reply& reply, std::string& replyData) {
  for (bool kept : {true, false}) {
    int fd = kept ? TakeIdle(pid) : Connect(pid);
    // Without a kept connection the first pass moves on to a new one; when that cannot be made
    // either, the loop ends and the call fails.
    if (fd < 0) continue;
    if (Exchange(fd, request, data, reply, replyData)) {
      GiveBack(pid, fd);
      return true;
    }
    close(fd);
    if (!kept) return false;
  }
  return false;
}

std::vector<DWORD> OtherPrograms() {
  std::vector<DWORD> programs;
  std::string folder = SocketFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return programs;
  DWORD self = static_cast<DWORD>(getpid());
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    unsigned long pid = strtoul(entry->d_name, &end, 10);
    // The whole name must be a number, so "1234" is taken while "1234.new", a socket still being
    // set up, is left out. This program's own id is skipped as well.
    if (entry->d_name[0] != '.' && end && !*end && pid != 0 && pid != self) programs.push_back(static_cast<DWORD>(pid));
  }
  closedir(dir);
  return programs;
}

// The lowest bit of the handle is cleared before the lookup, so 0x1235 and 0x1234 lead to the same
// program.
DWORD ProgramOf(HWND window) {
  return user::HandleProcess(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~uintptr_t{1}));
}

// --- text of a description -------------------------------------------------------------------------------

void PutText(std::string& out, const std::u16string& text) {
  uint32_t length = static_cast<uint32_t>(text.size());
  out.append(reinterpret_cast<const char*>(&length), sizeof(length));
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// Writes the bytes of the value as they lie in memory, so the type used here fixes the width that
// Reader::Get must read back.
template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Walks through data without copying it, so the string must outlive the reader. A read that would
// pass the end returns false.
struct Reader {
  const std::string& data;
  size_t at = 0;
  template <class T>
  bool Get(T& value) {
    if (at + sizeof(T) > data.size()) return false;
    std::memcpy(&value, data.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
  bool GetText(std::u16string& text) {
    uint32_t length = 0;
    // The length comes from the other program, so it is compared with what is left before the text
    // is taken.
    if (!Get(length) || at + length * sizeof(char16_t) > data.size()) return false;
    text.assign(reinterpret_cast<const char16_t*>(data.data() + at), length);
    at += length * sizeof(char16_t);
    return true;
  }
};

// ReadDescription reads the fields in exactly this order and with these types; change both
// together.
std::string DescriptionData(const user::WindowDescription& d) {
  std::string out;
  PutText(out, d.className);
  PutText(out, d.text);
  Put(out, d.style);
  Put(out, d.exStyle);
  Put(out, d.threadId);
  Put(out, d.processId);
  Put(out, reinterpret_cast<uint64_t>(d.parent));
  Put(out, reinterpret_cast<uint64_t>(d.owner));
  return out;
}

bool ReadDescription(const std::string& data, user::WindowDescription& d) {
  Reader in{data};
  uint64_t parent = 0, owner = 0;
  // Reading stops at the first field that is missing, so after a false the description may be
  // partly filled.
  bool ok = in.GetText(d.className) && in.GetText(d.text) && in.Get(d.style) && in.Get(d.exStyle) &&
            in.Get(d.threadId) && in.Get(d.processId) && in.Get(parent) && in.Get(owner);
  d.parent = reinterpret_cast<HWND>(parent);
  d.owner = reinterpret_cast<HWND>(owner);
  return ok;
}

// --- the receiving side ------------------------------------------------------------------------------------

LRESULT Deliver(const Request& request, const std::string& data, bool post) {
  HWND window = reinterpret_cast<HWND>(request.window);
  if (post) return user::DeliverForeignPost(window, request.message, request.wParam, request.lParam);
  if (request.carry == kCopyData) {
    // The structure needs a writable pointer, which the const data cannot give.
    std::string copy = data;
    COPYDATASTRUCT carried{static_cast<ULONG_PTR>(request.dwData), static_cast<DWORD>(copy.size()),
                           copy.empty() ? nullptr : copy.data()};
    return user::DeliverForeignSend(window, request.message, request.wParam, reinterpret_cast<LPARAM>(&carried));
  }
  if (request.carry == kText) {
    // Building a string puts back the terminating zero that was not sent; 10 bytes become 5 units.
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / sizeof(char16_t));
    return user::DeliverForeignSend(window, request.message, request.wParam, reinterpret_cast<LPARAM>(text.c_str()));
  }
  return user::DeliverForeignSend(window, request.message, request.wParam, request.lParam);
}

void Answer(const Request& request, const std::string& data, Reply& reply, std::string& out) {
  HWND window = reinterpret_cast<HWND>(request.window);
  // Starts as success; each case lowers it where the operation failed or was refused.
  reply.ok = 1;
  switch (request.op) {
    case kDescribe: {
      user::WindowDescription d;
      reply.ok = user::DescribeWindow(window, &d) ? 1 : 0;
      if (reply.ok) out = DescriptionData(d);
      break;
    }
    case kList:
      // A program's task bar is its own: other programs never see it.
      for (HWND h : user::TopLevelWindows()) {
        user::WindowDescription d;
        if (user::DescribeWindow(h, &d) && d.className == u"HHTaskBar") continue;
        Put(out, reinterpret_cast<uint64_t>(h));
      }
      break;
    case kSend:
      // Asked only on request, so a plain send to a hung window keeps waiting until the sender's
      // own time-out.
      if (request.abortIfHung && user::IsThreadHung(window)) {
        reply.ok = 0;
        break;
      }
      reply.result = Deliver(request, data, false);
      break;
    case kPost:
      reply.result = Deliver(request, data, true);
      reply.ok = reply.result ? 1 : 0;
      break;
    case kBroadcast:
      for (HWND h : user::TopLevelWindows()) {
        // Each window gets its own copy of the request with its handle filled in. The results of
        // the single deliveries are dropped.
        Request one = request;
        one.window = reinterpret_cast<uint64_t>(h);
        Deliver(one, data, request.post != 0);
      }
      break;
    case kForeground:
      // A hung window's thread would never raise it: refused at once rather than holding this thread.
      reply.result = user::IsThreadHung(window) ? FALSE : SetForegroundWindow(window);
      break;
    case kSetLong:
      // Only the two style indexes are carried out across programs; any other leaves the result at
      // 0. The index was widened with its sign, so -16 arrives as 0xFFFFFFFFFFFFFFF0, and the
      // constants are widened the same way before comparing.
      if (request.wParam == static_cast<uint64_t>(static_cast<int64_t>(GWL_STYLE)) ||
          request.wParam == static_cast<uint64_t>(static_cast<int64_t>(GWL_EXSTYLE)))
        reply.result = SetWindowLong(window, static_cast<int>(static_cast<int64_t>(request.wParam)), request.lParam);
      break;
    default:
      reply.ok = 0;
  }
}

// Serves the requests of one connection in turn until the caller closes it.
void Handle(int fd) {
  for (;;) {
    Request request;
    std::string data;
    // The size is checked before the buffer grows to it. Any failure ends the connection, because
    // the start of the next request could no longer be found.
    if (!ReadAll(fd, &request, sizeof(request)) || request.size > kMaxData) break;
    data.resize(request.size);
    if (!ReadAll(fd, data.data(), request.size)) break;
    Reply reply;
    std::string out;
    Answer(request, data, reply, out);
    reply.size = static_cast<uint32_t>(out.size());
    if (!WriteAll(fd, &reply, sizeof(reply)) || !WriteAll(fd, out.data(), out.size())) break;
  }
  close(fd);
}

// The kernel supplies the peer's user id, so the answer does not depend on anything the peer
// sends.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

void Listen(int listener) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted accept, or a caller that gave up before being accepted, is no reason to
      // stop. Any other error ends this thread.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!SameUser(fd)) {
      close(fd);
      continue;
    }
    // Each connection has its own thread, so a send that takes long holds up only the caller that
    // made it.
    std::thread(Handle, fd).detach();
  }
}

std::mutex g_listenLock;
// Null until the first socket is in place, and guarded by g_listenLock. It points to a heap string
// that is not freed, so RemoveSocket can still read it during exit.
std::string* g_listening = nullptr;  // the socket this program listens on

void RemoveSocket() {
  std::lock_guard<std::mutex> guard(g_listenLock);
  if (g_listening) unlink(g_listening->c_str());
}

// --- the sending side -----------------------------------------------------------------------------------

// The posts waiting for one program, sent in order by a thread of their own.
struct Outgoing {
  // Guards the queue only. It is not held during a call to the other program, so posting never
  // waits for that program.
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::pair<Request, std::string>> queue;
};

std::mutex g_outgoingLock;
std::map<DWORD, std::shared_ptr<Outgoing>>& OutgoingQueues() {
  static auto* queues = new std::map<DWORD, std::shared_ptr<Outgoing>>;  // never destroyed
  return *queues;
}

void DrainOutgoing(DWORD pid, std::shared_ptr<Outgoing> outgoing) {
  for (;;) {
    std::pair<Request, std::string> next;
    {
      std::unique_lock<std::mutex> guard(outgoing->lock);
      outgoing->wake.wait(guard, [&] { return !outgoing->queue.empty(); });
      // Copied and left at the front while it is sent, so it still counts towards the limit. Only
      // this thread removes entries, so the later pop_front takes out the same one.
      next = outgoing->queue.front();
    }
    Reply reply;
    std::string replyData;
    bool reached = Call(pid, next.first, next.second, reply, replyData);
    std::lock_guard<std::mutex> guard(outgoing->lock);
    outgoing->queue.pop_front();
    if (!reached) outgoing->queue.clear();  // the program is gone
  }
}

// TRUE means queued, not delivered; what happens to the post later is not reported back.
BOOL Enqueue(DWORD pid, const Request& request, const std::string& data) {
  std::shared_ptr<Outgoing> outgoing;
  {
    std::lock_guard<std::mutex> guard(g_outgoingLock);
    auto& slot = OutgoingQueues()[pid];
    // The first post to a program starts its thread. Doing this under the map's lock keeps two
    // callers from starting two threads for one program, which would break the order of the posts.
    if (!slot) {
      slot = std::make_shared<Outgoing>();
      std::thread(DrainOutgoing, pid, slot).detach();
    }
    outgoing = slot;
  }
  // Taken after the map's lock is released, so a busy queue does not hold up posts to other
  // programs.
  std::lock_guard<std::mutex> guard(outgoing->lock);
  if (outgoing->queue.size() >= kQueueLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  outgoing->queue.emplace_back(request, data);
  outgoing->wake.notify_one();
  return TRUE;
}

// What a message carries across: its data for WM_COPYDATA and WM_SETTEXT, else nothing beyond the integers.
void Carry(Request& request, UINT message, LPARAM lParam, std::string& data) {
  if (message == WM_COPYDATA && lParam) {
    auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    request.carry = kCopyData;
    request.dwData = copy->dwData;
    // A null pointer or a count of 0 sends no data, and the receiver then gets a null lpData.
    if (copy->lpData && copy->cbData) data.assign(static_cast<const char*>(copy->lpData), copy->cbData);
    // The address is of no use in the other program; Deliver puts its own in place.
    request.lParam = 0;
  } else if (message == WM_SETTEXT && lParam) {
    std::u16string text(reinterpret_cast<LPCWSTR>(lParam));
    request.carry = kText;
    data.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    request.lParam = 0;
  }
}

// Threads that run calls for waiting senders, kept for the next call once done.
// Never destroyed: the helpers still wait on them while the program exits.
// Made on first use: a program's static constructors (its application object) may already call across programs.
std::mutex g_helpersLock;
std::condition_variable& HelpersWake() {
  static auto* wake = new std::condition_variable;
  return *wake;
}
std::deque<std::function<void()>>& Jobs() {
  static auto* jobs = new std::deque<std::function<void()>>;
  return *jobs;
}
// How many helpers are waiting for a job, guarded by g_helpersLock like the job list.
int g_idleHelpers = 0;

void Helper() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(g_helpersLock);
      // Counted under the same lock that guards the jobs, so RunOnHelper sees both numbers in
      // step. The job itself runs without the lock, as it may block for as long as the other
      // program takes.
      ++g_idleHelpers;
      HelpersWake().wait(guard, [] { return !Jobs().empty(); });
      --g_idleHelpers;
      job = std::move(Jobs().front());
      Jobs().pop_front();
    }
    job();
  }
}

void RunOnHelper(std::function<void()> job) {
  std::lock_guard<std::mutex> guard(g_helpersLock);
  Jobs().push_back(std::move(job));
  // A helper that was woken but has not yet taken its job still counts as idle, so the idle count
  // is compared with all waiting jobs. With one idle helper and one job already queued, the new
  // job makes two, and 1 >= 2 fails, so a thread is started for it.
  if (g_idleHelpers >= static_cast<int>(Jobs().size()))
    HelpersWake().notify_one();
  else
    std::thread(Helper).detach();
}

// A send runs on a helper thread while the caller waits, serving the sends made to it meanwhile (so two programs
// sending to each other never deadlock). false when the time-out passed first.
bool SendAndWait(DWORD pid, const Request& request, const std::string& data, DWORD timeout, Reply& reply) {
  // Shared by the waiting caller and the helper. After a time-out the caller leaves while the
  // helper may still write its reply, so whichever of them lets go last frees it and closes the
  // event.
  struct Pending {
    Reply reply;
    bool reached = false;
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ~Pending() { CloseHandle(done); }
  };
  auto pending = std::make_shared<Pending>();
  // Everything is captured by value, since the caller's variables may be gone before the job runs.
  RunOnHelper([pending, pid, request, data] {
    std::string replyData;
    pending->reached = Call(pid, request, data, pending->reply, replyData);
    // Set last: the caller reads the reply and reached only after the event, so the two never
    // touch them at the same time.
    SetEvent(pending->done);
  });
  // With a wake mask of 0, queued input does not end the wait; only the event or the time-out
  // does.
  DWORD result = MsgWaitForMultipleObjects(1, &pending->done, FALSE, timeout, 0);
  if (result != WAIT_OBJECT_0) return false;
  reply = pending->reply;
  // Also false when the wait ended in time but the program could not be reached.
  return pending->reached;
}

// Keeps no fields of its own: each call works out the program from the window handle, so one
// object serves all threads.
class ProgramLink : public user::ForeignWindows {
public:
  // Tells that the window's program has a socket, not that the window still exists. Handles of
  // this program and handles without a process are not foreign.
  bool IsForeign(HWND window) override {
    DWORD pid = ProgramOf(window);
    if (pid == 0 || pid == static_cast<DWORD>(getpid())) return false;
    std::string path = SocketPath(pid);
    return !path.empty() && access(path.c_str(), F_OK) == 0;
  }

  // Gives 0 when the program could not be reached, the same as a window that answered 0.
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    SendTimeout(window, message, wParam, lParam, INFINITE, &result);
    return result;
  }

  // result must not be null, and it is written only when the answer is true.
  bool SendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result,
                   bool abortIfHung = false) {
    Request request = Make(kSend, window, message, wParam, lParam);
    request.abortIfHung = abortIfHung ? 1 : 0;
    std::string data;
    Carry(request, message, lParam, data);
    Reply reply;
    if (!SendAndWait(ProgramOf(window), request, data, timeout, reply)) return false;
    if (!reply.ok) return false;  // hung
    *result = static_cast<LRESULT>(reply.result);
    return true;
  }

  BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Checked first because Enqueue only queues and could not report a program that is gone.
    if (!IsForeign(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return Enqueue(ProgramOf(window), Make(kPost, window, message, wParam, lParam), std::string());
  }

  void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool post) override {
    Request request = Make(kBroadcast, nullptr, message, wParam, lParam);
    request.post = post ? 1 : 0;
    std::string data;
    // Posts carry the integers alone, so their data stays empty.
    if (!post) Carry(request, message, lParam, data);
    for (DWORD pid : OtherPrograms()) {
      if (post) {
        Enqueue(pid, request, data);
      } else {
        Reply reply;
        // The programs are served one after another, each send finishing before the next begins; a
        // program that cannot be reached is passed over.
        SendAndWait(pid, request, data, INFINITE, reply);
      }
    }
  }

  std::vector<HWND> TopLevelWindows() override {
    std::vector<HWND> windows;
    for (DWORD pid : OtherPrograms()) {
      Reply reply;
      std::string data;
      // A program that does not answer is left out and the others are still listed.
      if (!Call(pid, Make(kList, nullptr, 0, 0, 0), std::string(), reply, data)) continue;
      // The list is a plain run of 8-byte handles: 24 bytes hold three. They are copied out with
      // memcpy, since the string's bytes need not be aligned for a uint64_t.
      for (size_t at = 0; at + sizeof(uint64_t) <= data.size(); at += sizeof(uint64_t)) {
        uint64_t handle;
        std::memcpy(&handle, data.data() + at, sizeof(handle));
        windows.push_back(reinterpret_cast<HWND>(handle));
      }
    }
    return windows;
  }

  bool Describe(HWND window, user::WindowDescription* description) override {
    Reply reply;
    std::string data;
    if (!Call(ProgramOf(window), Make(kDescribe, window, 0, 0, 0), std::string(), reply, data) || !reply.ok)
      return false;
    user::WindowDescription scratch;
    // A null description is allowed and turns the call into a test of whether the window can be
    // described.
    return ReadDescription(data, description ? *description : scratch);
  }

  // Bounded on the caller's clock: a window whose thread stops answering leaves FALSE after kForegroundMs.
  BOOL SetForeground(HWND window) override {
    Reply reply;
    return SendAndWait(ProgramOf(window), Make(kForeground, window, 0, 0, 0), std::string(), kForegroundMs, reply) &&
                   reply.result
               ? TRUE
               : FALSE;
  }
  static const DWORD kForegroundMs = 5000;

  UINT RegisterMessage(const std::u16string& name) override { return SharedMessageNumber(name); }

  LONG_PTR SetLong(HWND window, int index, LONG_PTR value) override {
    Reply reply;
    std::string data;
    // The index travels in wParam, widened with its sign to match the comparison in Answer.
    Request request = Make(kSetLong, window, 0, static_cast<WPARAM>(static_cast<int64_t>(index)), value);
    if (!Call(ProgramOf(window), request, std::string(), reply, data)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return static_cast<LONG_PTR>(reply.result);
  }

private:
  // Leaves carry at kIntegers and the flags at 0 for the caller to set; Exchange fills in the
  // size.
  static Request Make(Op op, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Request request;
    request.op = op;
    request.window = reinterpret_cast<uint64_t>(window);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return request;
  }

  // One number per name in every program: the names in order in a file of the runtime folder, from 0xC000.
  static UINT SharedMessageNumber(const std::u16string& name) {
    std::string runtime = GetUserRuntimeFolder();
    if (runtime.empty()) return 0;
    // O_NOFOLLOW refuses a symbolic link in place of the file, and 0600 keeps it to this user.
    int fd = open((runtime + "/messages").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    UINT number = 0;
    // The exclusive lock covers both the search and the append, so two programs registering names
    // at once cannot take the same number. A number of 0 means failure throughout.
    if (flock(fd, LOCK_EX) == 0) {
      std::string all, key = tarvel::WideToUtf8(Fold(name));
      char buffer[4096];
      ssize_t got;
      while ((got = read(fd, buffer, sizeof(buffer))) > 0) all.append(buffer, static_cast<size_t>(got));
      // The line index is the number: a name on the third line has index 2 and gets 0xC002. Lines
      // must therefore never be removed or reordered, or names already handed out would change
      // their numbers.
      UINT index = 0;
      size_t start = 0;
      for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1, ++index)
        if (all.compare(start, end - start, key) == 0) {
          number = 0xC000 + index;
          break;
        }
      // The limit makes 0xC000 + 0x3FFE = 0xFFFE the highest number. A name with a line break is
      // refused because it would fill two lines and shift all later ones.
      if (!number && index < 0x3FFF && key.find('\n') == std::string::npos) {
        std::string line = key + "\n";
        // The reads above have left the file position at the end, so the line is added after the
        // last one.
        if (AppendLine(fd, line)) number = 0xC000 + index;
      }
      flock(fd, LOCK_UN);
    }
    close(fd);
    return number;
  }

  static bool AppendLine(int fd, const std::string& text) { return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()); }

  // Turns only a to z into capitals ('a' is 97, 97 - 32 = 65 is 'A'), so names that differ just in
  // the case of those letters share a number.
  static std::u16string Fold(std::u16string text) {
    for (char16_t& c : text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return text;
  }
};

ProgramLink* Link() {
  static auto* link = new ProgramLink;  // never destroyed
  return link;
}

// Only a program listens by itself: a copy inside a shared library may be unloaded while its threads would run.
__attribute__((constructor(200))) void StartAtLoad() {
  Dl_info info{};
  // AT_PHDR is the address of the running program's own headers; rounded down to a page it gives
  // the program's load address. With pages of 4096 bytes, 0x555500000040 becomes 0x555500000000.
  uintptr_t program = getauxval(AT_PHDR) & ~static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
  // dladdr gives the load address of the image that holds this function. In a shared library it
  // differs from the program's, and nothing is started.
  if (!dladdr(reinterpret_cast<void*>(&StartAtLoad), &info) || reinterpret_cast<uintptr_t>(info.dli_fbase) != program)
    return;
  user::StartProgramLink();
}

}  // namespace

namespace user {

void StartProgramLink() {
  // Done before anything that can fail, so this program can still call others when it cannot
  // listen itself.
  SetForeignWindows(Link());
  std::string path = SocketPath(static_cast<DWORD>(getpid()));
  // Bound and listening under another name before it takes its own: a caller refused by a socket not yet
  // listening would remove it as one left by an ended program.
  std::string pending = path + ".new";
  bool fits = false;
  sockaddr_un address = Address(pending, fits);
  if (path.empty() || !fits) return;
  std::lock_guard<std::mutex> guard(g_listenLock);
  // A repeated call for the same path does nothing. The path changes with the process id, so a
  // call in a forked child goes on to make a socket of its own.
  if (g_listening && *g_listening == path) return;
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  // bind fails on a name that exists, so a leftover of an earlier attempt has to go first.
  unlink(pending.c_str());
  // Order matters: the socket is bound, then listening, and only then renamed to the name other
  // programs look for. The rename also replaces a stale socket of the same name in one step.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 64) != 0 ||
      rename(pending.c_str(), path.c_str()) != 0) {
    unlink(pending.c_str());
    close(listener);
    return;
  }
  // The exit handler is registered once; later calls only change the path it will remove.
  if (!g_listening) {
    g_listening = new std::string(path);
    atexit(RemoveSocket);
  } else {
    *g_listening = path;
  }
  std::thread(Listen, listener).detach();
}

}  // namespace user

LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           DWORD_PTR* result) {
  LRESULT answer = 0;
  // HWND_BROADCAST is no real window, so it is let past the check.
  if (window != HWND_BROADCAST && !IsWindow(window) ) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  bool abortIfHung = (flags & SMTO_ABORTIFHUNG) != 0;
  bool answered;
  if (window == HWND_BROADCAST)
    answered = (SendMessage(window, message, wParam, lParam), true);
  else if (Link()->IsForeign(window))
    answered = Link()->SendTimeout(window, message, wParam, lParam, timeout, &answer, abortIfHung);
  else
    answered = user::SendWithin(window, message, wParam, lParam, timeout, abortIfHung, &answer);
  // Every failure is reported as ERROR_TIMEOUT, including a refusal because the window's thread is
  // hung.
  if (!answered) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  // The answer is optional for the caller; the return value alone tells whether the message was
  // answered.
  if (result) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}
