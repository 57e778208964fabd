// Root and URL handles over libcurl's multi interface, all transfers on one engine thread per process.
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "InternetErrors.h"
#include "Threads.h"
#include "wininet.h"

namespace {

// Public calls look up handles in the maps of the single Engine and change Root and Request state
// under its one mutex. Work on a running transfer goes through Engine::Post to the engine thread,
// where OnHeader and OnBody fill the Request and Finish ends it or restarts it for a redirect.
// Results travel back as queued deliveries, which Deliver hands to the status callback with the
// mutex released, and through the condition variable that synchronous calls wait on. Closing first
// marks the requests closed, then has the engine thread detach them, so a libcurl handle is not
// freed while that thread uses it.
constexpr int kMaxRedirects = 10;
// A transfer pauses while this much is waiting to be read.
constexpr size_t kPauseAbove = 4 * 1024 * 1024;

struct Request;

// Owns its requests through children, while a request points back weakly; two owning pointers
// would keep both alive forever.
struct Root {
  HINTERNET handle = nullptr;
  bool async = false;
  std::string agent;
  std::string proxy;  // empty: direct
  // In milliseconds. Configure copies it into a transfer when the URL is opened, so a later change
  // leaves existing transfers alone.
  long connectTimeout = 60000;
  INTERNET_STATUS_CALLBACK callback = nullptr;
  std::vector<std::shared_ptr<Request>> children;
};

// libcurl holds raw pointers to this object and to errorText, so it must stay at its address until
// Detach has cleaned up the easy handle. The maps, the root's children, queued commands and
// deliveries share ownership to ensure that.
struct Request {
  HINTERNET handle = nullptr;
  std::weak_ptr<Root> root;
  DWORD_PTR context = 0;
  DWORD opener = 0;  // thread that opened it
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  std::string url;
  // Set from the address first opened and left unchanged by redirects.
  bool secureStart = false;
  int redirects = 0;
  bool added = false;  // in the multi handle

  // The answer being received.
  long status = 0;
  std::string statusLine;
  bool haveLocation = false;
  bool redirecting = false;
  bool headDone = false;  // the final answer's head is in
  bool openReported = false;

  // What the reader sees.
  std::string data;
  // Offset of the first unread byte, between 0 and data.size(). Reads advance it instead of moving
  // the remaining bytes each time.
  size_t dataStart = 0;
  bool finished = false;
  DWORD error = 0;
  // Set when OnBody refuses a chunk, and cleared by the command of QueueResume. resumeQueued keeps
  // further reads from posting a second resume in between.
  bool paused = false;
  bool resumeQueued = false;
  // Borrowed from the caller and non-null while one asynchronous read is outstanding. It must stay
  // valid until the completion is queued or the handle is closed.
  LPINTERNET_BUFFERSA pendingRead = nullptr;
  bool closed = false;

  size_t Available() const { return data.size() - dataStart; }
};

// Keeps the request alive until its turn. The callback gets a pointer to result in here, so that
// pointer is good only during the call.
struct Delivery {
  std::shared_ptr<Request> request;
  DWORD status;
  INTERNET_ASYNC_RESULT result;
};

// The mutex guards the maps, the request state and both queues, but not the multi handle: apart
// from its setup and the wakeup call, that belongs to the engine thread. The mutex is not
// recursive, so nothing that locks may be called with it held.
class Engine {
public:
  static Engine& Get() {
    static Engine* engine = new Engine;  // lives as long as the process: its thread never stops
    return *engine;
  }

  std::mutex lock;
  std::condition_variable changed;  // state of a request changed (for the waiting calls of synchronous roots)
  std::map<HINTERNET, std::shared_ptr<Root>> roots;
  std::map<HINTERNET, std::shared_ptr<Request>> requests;
  // An entry outlives the request that wrote it and is replaced by the next final answer for the
  // same thread.
  std::map<DWORD, std::string> lastResponse;  // by opening thread
  uintptr_t nextHandle = 0x1000;
  std::thread::id thread;

  // Needs the lock. Roots and requests draw from one counter, so a value is never in both maps:
  // the first handle is 0x1004, the next 0x1008.
  HINTERNET NewHandle() { return reinterpret_cast<HINTERNET>(nextHandle += 4); }

  // Runs a command on the engine thread; with wait, returns once it ran and every callback begun before has ended.
  void Post(std::function<void()> command, bool wait) {
    std::unique_lock<std::mutex> guard(lock);
    m_commands.push_back(std::move(command));
    unsigned long long ticket = ++m_posted;
    // Ends a poll in progress or makes the next one return at once, so a command posted just after
    // Run found itself idle does not wait out the poll's timeout.
    curl_multi_wakeup(m_multi);
    if (!wait) return;
    // A status callback may call back in here. Waiting would then hang, since only this thread
    // advances m_finished, so the commands run on the spot, with the lock released because
    // RunCommands takes it.
    if (std::this_thread::get_id() == thread) {
      guard.unlock();
      RunCommands();
      return;
    }
    // With ticket 5, this returns once a round that had taken command 5 has also finished its
    // callbacks.
    m_done.wait(guard, [&] { return m_finished >= ticket; });
  }

  // With lock held: a callback to deliver from the engine thread once the lock is released.
  void Queue(const std::shared_ptr<Request>& request, DWORD status, DWORD_PTR result, DWORD error) {
    m_deliveries.push_back({request, status, {result, error}});
  }

  CURLM* Multi() { return m_multi; }

private:
  Engine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, 16L);
    std::thread worker([this] { Run(); });
    thread = worker.get_id();
    worker.detach();
  }

  void RunCommands() {
    std::vector<std::function<void()>> commands;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Taken out in one swap, so the commands run unlocked and can lock for themselves. m_taken
      // is set in the same locked section and thus covers exactly the commands taken.
      commands.swap(m_commands);
      m_taken = m_posted;
    }
    for (auto& command : commands) command();
  }

  void Run();
  void Finish(CURL* easy, CURLcode code);
  void Deliver();

  CURLM* m_multi = nullptr;
  std::vector<std::function<void()>> m_commands;
  std::vector<Delivery> m_deliveries;
  // Running totals with m_finished <= m_taken <= m_posted. Tickets handed out by Post are values
  // of m_posted.
  unsigned long long m_posted = 0, m_taken = 0, m_finished = 0;
  std::condition_variable m_done;
};

// Null gives an empty string, and a length of -1 means the text is terminated. The first
// conversion call only measures, the second writes; as the length is passed explicitly, no
// terminator ends up in the result.
std::string Utf8(LPCWSTR text, DWORD length = static_cast<DWORD>(-1)) {
  if (!text) return {};
  std::u16string_view view = length == static_cast<DWORD>(-1) ? std::u16string_view(text)
                                                               : std::u16string_view(text, length);
  std::string out;
  if (view.empty()) return out;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, view.data(), static_cast<int>(view.size()), nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, view.data(), static_cast<int>(view.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// Copies what is buffered into a read's buffer; with the lock held.
void FillRead(Request& request, LPINTERNET_BUFFERSA buffers) {
  // With 10 bytes buffered and room for 4, this copies 4, moves dataStart to 4 and leaves 6
  // available.
  size_t count = std::min<size_t>(request.Available(), buffers->dwBufferLength);
  if (count) std::memcpy(buffers->lpvBuffer, request.data.data() + request.dataStart, count);
  request.dataStart += count;
  if (request.dataStart == request.data.size()) {
    request.data.clear();
    request.dataStart = 0;
  } else if (request.dataStart > (1u << 20) && request.dataStart * 2 > request.data.size()) {
    // Runs only when more than 1 MiB and more than half of the string has been read, so fewer
    // bytes are moved than were consumed and many small reads stay cheap.
    request.data.erase(0, request.dataStart);
    request.dataStart = 0;
  }
  buffers->dwBufferLength = static_cast<DWORD>(count);
}

// Turns libcurl's raw pointer into an owning one. The result is null once InternetCloseHandle has
// taken the handle out of the map.
std::shared_ptr<Request> Shared(Request* request) {
  // With the lock held.
  auto found = Engine::Get().requests.find(request->handle);
  return found == Engine::Get().requests.end() ? nullptr : found->second;
}

void ReportOpen(const std::shared_ptr<Request>& request) {
  // With the lock held.
  if (request->openReported) return;
  // Makes the open complete at most once, though OnHeader, OnBody and Finish all call here. If the
  // head is in, success is reported even when the transfer failed later; that failure then shows
  // up in a read.
  request->openReported = true;
  if (request->headDone)
    Engine::Get().Queue(request, INTERNET_STATUS_REQUEST_COMPLETE, reinterpret_cast<DWORD_PTR>(request->handle), 0);
  else
    Engine::Get().Queue(request, INTERNET_STATUS_REQUEST_COMPLETE, 0, request->error);
}

// Head and body callbacks of libcurl, on the engine thread.
size_t OnHeader(char* text, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  size_t bytes = size * count;
  // libcurl's text has no terminator, so it is copied before the string functions below look at
  // it.
  std::string line(text, bytes);
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  if (line.compare(0, 5, "HTTP/") == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A new status line starts a new head, so the Location seen in an earlier one must not count.
    // "HTTP/1.1 404 Not Found" has its first space at 8, and the number read from 9 on is 404.
    request->statusLine = line;
    request->haveLocation = false;
    size_t space = line.find(' ');
    request->status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
  } else if (strncasecmp(line.c_str(), "location:", 9) == 0) {
    request->haveLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = request->status;
    // An interim answer such as 100 is followed by another head, so nothing is reported yet. The
    // full count is returned because libcurl aborts a transfer when a callback reports fewer
    // bytes.
    if (code >= 100 && code < 200) return bytes;
    // 304 is a final answer even with a Location, and a 3xx without one has nowhere to go, so both
    // are handed to the caller.
    if (code >= 300 && code < 400 && code != 304 && request->haveLocation) {
      request->redirecting = true;
    } else {
      request->headDone = true;
      engine.lastResponse[request->opener] = request->statusLine;
      if (std::shared_ptr<Request> shared = Shared(request)) ReportOpen(shared);
      engine.changed.notify_all();
    }
  }
  return bytes;
}

void CompletePendingRead(const std::shared_ptr<Request>& request) {
  // With the lock held.
  if (!request->pendingRead || request->closed) return;
  // Buffered bytes go out before an end or error is told, so data that arrived ahead of a failure
  // is not lost.
  if (request->Available()) {
    FillRead(*request, request->pendingRead);
    // Cleared before the completion is queued, so the callback can start the next read without
    // being refused as a second one.
    request->pendingRead = nullptr;
    Engine::Get().Queue(request, INTERNET_STATUS_REQUEST_COMPLETE, TRUE, 0);
  } else if (request->finished) {
    // Success with 0 bytes marks the end of the data; a failure carries the error in the delivery
    // instead.
    request->pendingRead->dwBufferLength = 0;
    request->pendingRead = nullptr;
    Engine::Get().Queue(request, INTERNET_STATUS_REQUEST_COMPLETE, request->error ? FALSE : TRUE, request->error);
  }
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  size_t length = size * count;
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  // The body of a redirecting answer is dropped but counted as taken. The transfer then ends
  // normally and Finish can follow the Location.
  if (request->closed || request->redirecting) return length;
  std::shared_ptr<Request> shared = Shared(request);
  if (!shared) return length;
  if (!request->headDone) {
    // A head without a final blank line seen (HTTP/0.9-like answers): take it as in.
    request->headDone = true;
  }
  ReportOpen(shared);
  // Tested before appending, so the buffer can pass the limit by one chunk. libcurl keeps a
  // refused chunk and offers it again after the resume, which is why nothing is stored here.
  if (request->Available() >= kPauseAbove) {
    request->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  request->data.append(bytes, length);
  CompletePendingRead(shared);
  engine.changed.notify_all();
  return length;
}

// Adds the test CA file to the trust store libcurl loaded.
CURLcode OnTlsContext(CURL*, void* context, void*) {
  const char* caFile = std::getenv("TARVEL_CA_FILE");
  if (caFile && *caFile) {
    auto* tls = static_cast<SSL_CTX*>(context);
    // A file that cannot be loaded leaves the existing store in use. Its error is removed from
    // OpenSSL's per-thread queue so that it is not mistaken for a failure of the handshake.
    if (SSL_CTX_load_verify_locations(tls, caFile, nullptr) != 1) ERR_clear_error();
  }
  return CURLE_OK;
}

// Called with the lock held and before the transfer is added, so nothing runs on the handle yet.
// libcurl copies the strings, but uses the error buffer, the header list and the Request pointer
// in place.
void Configure(Request& request, const Root& root) {
  CURL* easy = request.easy;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.errorText);
  // Keeps libcurl from using signals for timeouts, which do not work reliably in a program with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Finish follows redirects itself, so that it can count them and check the scheme of each
  // target.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, root.agent.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, root.connectTimeout);
  curl_easy_setopt(easy, CURLOPT_PROXY, root.proxy.c_str());  // "" also keeps the environment's proxy away
  // Without this, a proxy's answer to CONNECT would reach OnHeader and its 200 would pass for the
  // head of the real answer.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // This is the lowest version accepted; newer ones may still be negotiated.
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
  if (request.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);
}

void Engine::Run() {
  for (;;) {
    // The order of a round matters: commands, transfers, ended transfers, callbacks, and only then
    // m_finished. Post relies on it to promise that earlier callbacks are over.
    RunCommands();
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    // Handle and result are passed by value, because libcurl's message is no longer valid once
    // Finish removes the handle.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
      if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    Deliver();
    {
      std::lock_guard<std::mutex> guard(lock);
      m_finished = m_taken;
    }
    m_done.notify_all();
    bool idle;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Callbacks may have posted commands since this round took its own; going to sleep then
      // would delay them.
      idle = m_commands.empty() && m_deliveries.empty();
    }
    if (idle) curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
  }
}

void Engine::Finish(CURL* easy, CURLcode code) {
  Request* raw = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
  std::shared_ptr<Request> request;
  std::string next;
  {
    std::lock_guard<std::mutex> guard(lock);
    request = Shared(raw);
    // A closed request is left alone here, as the Detach command of InternetCloseHandle cleans it
    // up.
    if (!request || request->closed) return;
    if (code == CURLE_OK && request->redirecting) {
      char* location = nullptr;
      // libcurl resolves a relative Location against the current address. The text belongs to the
      // easy handle, so it is copied into next before that handle is used again.
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
      DWORD failure = 0;
      if (!location) {
        failure = ERROR_HTTP_REDIRECT_FAILED;
      } else {
        next = location;
        bool http = strncasecmp(location, "http://", 7) == 0, https = strncasecmp(location, "https://", 8) == 0;
        // redirects counts those already followed: with 10 done, an eleventh fails.
        if (request->redirects >= kMaxRedirects || (!http && !https))
          failure = ERROR_HTTP_REDIRECT_FAILED;
        else if (http && request->secureStart)
          failure = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
      }
      if (failure) {
        request->finished = true;
        request->error = failure;
        ReportOpen(request);
        changed.notify_all();
        return;
      }
      // Resets what the redirecting answer left behind. headDone and openReported are still false,
      // so the next answer can complete the open.
      ++request->redirects;
      request->redirecting = false;
      request->status = 0;
      request->statusLine.clear();
    } else {
      request->finished = true;
      if (code != CURLE_OK) request->error = tarvel::InternetErrorFromCurl(code, request->errorText);
      // A transfer can end without an error and still have brought no final head; the open must
      // not be reported as complete then.
      if (!request->headDone && !request->error) request->error = ERROR_INTERNET_CONNECTION_ABORTED;
      ReportOpen(request);
      CompletePendingRead(request);
      changed.notify_all();
      return;
    }
  }
  // Follows the redirect with the same handle.
  curl_multi_remove_handle(m_multi, easy);
  // libcurl starts a transfer when its handle is added, so the handle is removed, given the new
  // address and added again.
  request->url = next;
  curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
  curl_multi_add_handle(m_multi, easy);
}

void Engine::Deliver() {
  // Repeats until the queue is empty: a callback that closes a handle runs waiting commands at
  // once, and those can queue further deliveries.
  for (;;) {
    std::vector<Delivery> deliveries;
    {
      std::lock_guard<std::mutex> guard(lock);
      deliveries.swap(m_deliveries);
    }
    if (deliveries.empty()) return;
    for (Delivery& delivery : deliveries) {
      INTERNET_STATUS_CALLBACK callback = nullptr;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Checked for each delivery, since an earlier callback of the same batch may have closed
        // this handle.
        if (delivery.request->closed) continue;
        std::shared_ptr<Root> root = delivery.request->root.lock();
        if (root) callback = root->callback;
      }
      if (!callback || callback == INTERNET_INVALID_STATUS_CALLBACK) continue;
      // Called without the lock, so the callback is free to read, open or close handles.
      callback(delivery.request->handle, delivery.request->context, delivery.status, &delivery.result,
               sizeof delivery.result);
    }
  }
}

// Takes a request out of the engine: on the engine thread.
void Detach(const std::shared_ptr<Request>& request) {
  if (request->easy) {
    // A request closed before its open command ran was never added to the multi handle.
    if (request->added) curl_multi_remove_handle(Engine::Get().Multi(), request->easy);
    curl_easy_cleanup(request->easy);
    request->easy = nullptr;
  }
  // Freed after the easy handle, which refers to this list without copying it.
  if (request->headers) curl_slist_free_all(request->headers);
  request->headers = nullptr;
}

// Call with the lock held, as for FindRequest below; the shared pointer returned stays usable
// after the lock is released.
std::shared_ptr<Root> FindRoot(HINTERNET handle) {
  auto found = Engine::Get().roots.find(handle);
  return found == Engine::Get().roots.end() ? nullptr : found->second;
}

std::shared_ptr<Request> FindRequest(HINTERNET handle) {
  auto found = Engine::Get().requests.find(handle);
  return found == Engine::Get().requests.end() ? nullptr : found->second;
}

void QueueResume(const std::shared_ptr<Request>& request) {
  // Without the lock.
  Engine::Get().Post(
      [request] {
        {
          std::lock_guard<std::mutex> guard(Engine::Get().lock);
          request->resumeQueued = false;
          // The handle may have been closed between posting and running.
          if (request->closed || !request->paused) return;
          request->paused = false;
        }
        // libcurl may call OnBody from inside this call, and OnBody takes the lock, so it must be
        // free by now. The easy handle still exists even if a close comes in meanwhile, because
        // Detach has to run on this same thread.
        curl_easy_pause(request->easy, CURLPAUSE_CONT);
      },
      false);
}

}  // namespace

HINTERNET InternetOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags) {
  auto root = std::make_shared<Root>();
  root->async = (flags & INTERNET_FLAG_ASYNC) != 0;
  root->agent = Utf8(agent);
  if (accessType == INTERNET_OPEN_TYPE_PROXY) {
    root->proxy = Utf8(proxy);
    // An empty proxy means a direct connection to Configure, so accepting it here would silently
    // bypass the proxy asked for.
    if (root->proxy.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (root->proxy.find("://") == std::string::npos) root->proxy = "http://" + root->proxy;
  }
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  root->handle = engine.NewHandle();
  engine.roots[root->handle] = root;
  return root->handle;
}

BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  std::shared_ptr<Root> root = FindRoot(handle);
  if (!root) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT) || !buffer ||
      length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (option == INTERNET_OPTION_CONNECT_TIMEOUT) root->connectTimeout = static_cast<long>(*static_cast<DWORD*>(buffer));
  return TRUE;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> guard(engine.lock);
  std::shared_ptr<Root> root = FindRoot(handle);
  if (!root) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Null would be ambiguous, as it is also the previous value when no callback was set.
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  INTERNET_STATUS_CALLBACK previous = root->callback;
  // Deliver reads the callback at delivery time, so completions already queued go to the new one.
  root->callback = callback;
  return previous;
}

HINTERNET InternetOpenUrl(HINTERNET rootHandle, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                          DWORD_PTR context) {
  Engine& engine = Engine::Get();
  std::string address = Utf8(url);
  while (!address.empty() && (address.back() == ' ' || address.back() == '\r' || address.back() == '\n'))
    address.pop_back();
  while (!address.empty() && address.front() == ' ') address.erase(0, 1);
  // Spaces inside an address are sent escaped; other control characters make it invalid.
  for (size_t space = address.find(' '); space != std::string::npos; space = address.find(' ', space))
    address.replace(space, 1, "%20");
  CURLU* parsed = curl_url();
  // The flag lets schemes libcurl does not support parse too, so an unknown scheme reaches the
  // check below and gets its own error instead of "invalid URL".
  CURLUcode parsedCode = curl_url_set(parsed, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME);
  char* scheme = nullptr;
  if (parsedCode == CURLUE_OK) curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
  std::string schemeText = scheme ? scheme : "";
  curl_free(scheme);
  curl_url_cleanup(parsed);
  if (parsedCode != CURLUE_OK) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  if (schemeText != "http" && schemeText != "https") {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }

  auto request = std::make_shared<Request>();
  request->url = address;
  request->secureStart = schemeText == "https";
  request->context = context;
  request->opener = GetCurrentThreadId();
  std::string extra = Utf8(headers, headers ? headersLength : 0);
  if (headers && headersLength == static_cast<DWORD>(-1)) extra = Utf8(headers);
  size_t start = 0;
  while (start < extra.size()) {
    size_t end = extra.find("\r\n", start);
    if (end == std::string::npos) end = extra.size();
    std::string line = extra.substr(start, end - start);
    // Blank lines are skipped, and so is a line with a lone CR or LF, which would otherwise split
    // into two header lines when sent.
    if (!line.empty() && line.find_first_of("\r\n") == std::string::npos)
      request->headers = curl_slist_append(request->headers, line.c_str());
    start = end + 2;
  }
  bool async;
  {
    std::lock_guard<std::mutex> guard(engine.lock);
    std::shared_ptr<Root> root = FindRoot(rootHandle);
    if (!root) {
      // The request is not registered yet, so no Detach will free this list.
      if (request->headers) curl_slist_free_all(request->headers);
      SetLastError(FindRequest(rootHandle) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
      return nullptr;
    }
    request->easy = curl_easy_init();
    request->root = root;
    request->handle = engine.NewHandle();
    Configure(*request, *root);
    // Registered before the command is posted, so closing the root from another thread already
    // finds this request.
    root->children.push_back(request);
    engine.requests[request->handle] = request;
    async = root->async;
  }
  engine.Post(
      [request] {
        Engine& engine = Engine::Get();
        {
          std::lock_guard<std::mutex> guard(engine.lock);
          // If the close came first, its Detach command follows this one and frees the easy
          // handle.
          if (request->closed) return;
          // Queued before the transfer starts, so HANDLE_CREATED precedes REQUEST_COMPLETE.
          engine.Queue(request, INTERNET_STATUS_HANDLE_CREATED, reinterpret_cast<DWORD_PTR>(request->handle), 0);
          request->added = true;
        }
        curl_multi_add_handle(engine.Multi(), request->easy);
      },
      false);
  if (async) {
    SetLastError(ERROR_IO_PENDING);
    return nullptr;
  }
  std::unique_lock<std::mutex> guard(engine.lock);
  engine.changed.wait(guard, [&] { return request->closed || request->headDone || request->finished; });
  // Tested before the error: once the head is in, the open succeeds even if the body has already
  // failed.
  if (request->headDone) return request->handle;
  DWORD error = request->closed ? ERROR_INTERNET_OPERATION_CANCELLED : request->error;
  // InternetCloseHandle takes the same lock. The error is set after that call, which may set one
  // of its own.
  guard.unlock();
  InternetCloseHandle(request->handle);
  SetLastError(error);
  return nullptr;
}

BOOL InternetReadFileEx(HINTERNET handle, LPINTERNET_BUFFERSA buffers, DWORD flags, DWORD_PTR context) {
  Engine& engine = Engine::Get();
  if (!buffers || (!buffers->lpvBuffer && buffers->dwBufferLength)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Request> request;
  bool resume = false;
  {
    std::unique_lock<std::mutex> guard(engine.lock);
    request = FindRequest(handle);
    if (!request || request->closed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // There is one slot for a waiting buffer, so a second read is refused until the first
    // completes.
    if (request->pendingRead) {
      SetLastError(ERROR_INTERNET_INVALID_OPERATION);
      return FALSE;
    }
    std::shared_ptr<Root> root = request->root.lock();
    bool async = root && root->async;
    if (!async)
      engine.changed.wait(guard, [&] { return request->closed || request->Available() || request->finished; });
    if (request->closed) {
      SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
      return FALSE;
    }
    // Buffered data comes first even when an error is recorded; the error is returned once the
    // buffer is empty.
    if (request->Available()) {
      FillRead(*request, buffers);
    } else if (request->finished) {
      if (request->error) {
        SetLastError(request->error);
        return FALSE;
      }
      buffers->dwBufferLength = 0;
    } else {
      request->pendingRead = buffers;
      SetLastError(ERROR_IO_PENDING);
      return FALSE;
    }
    // The gap between the limits avoids constant switching: a transfer pauses at 4 MiB and resumes
    // only when 2 MiB or less is left.
    if (request->paused && !request->resumeQueued && request->Available() <= kPauseAbove / 2) {
      request->resumeQueued = true;
      resume = true;
    }
  }
  // Done after the block above has released the lock, because Post takes it.
  if (resume) QueueResume(request);
  return TRUE;
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.lpvBuffer = buffer;
  buffers.dwBufferLength = bytesToRead;
  BOOL done = InternetReadFileEx(handle, &buffers, IRF_SYNC, 0);
  if (bytesRead) *bytesRead = done ? buffers.dwBufferLength : 0;
  return done;
}

BOOL HttpQueryInfo(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD length, LPDWORD index) {
  Engine& engine = Engine::Get();
  std::string text;
  long status;
  {
    std::lock_guard<std::mutex> guard(engine.lock);
    std::shared_ptr<Request> request = FindRequest(handle);
    if (!request || request->closed || !request->headDone) {
      SetLastError(request ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    status = request->status;
    if ((infoLevel & 0xFFFF) == HTTP_QUERY_STATUS_TEXT) {
      size_t space = request->statusLine.find(' ');
      // The reason follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at 8 and
      // 12, so the text starts at 13. A line without a second space gives an empty reason.
      space = space == std::string::npos ? std::string::npos : request->statusLine.find(' ', space + 1);
      text = space == std::string::npos ? "" : request->statusLine.substr(space + 1);
    } else if ((infoLevel & 0xFFFF) == HTTP_QUERY_STATUS_CODE) {
      text = std::to_string(status);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((infoLevel & HTTP_QUERY_FLAG_NUMBER) && (infoLevel & 0xFFFF) == HTTP_QUERY_STATUS_CODE) {
    if (*length < sizeof(DWORD) || !buffer) {
      *length = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    *static_cast<DWORD*>(buffer) = static_cast<DWORD>(status);
    *length = sizeof(DWORD);
    return TRUE;
  }
  std::u16string wide(text.begin(), text.end());
  // Counts bytes with the terminator: "404" needs 8, while the length reported on success is 6.
  DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  if (!buffer || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.c_str(), needed);
  *length = needed - sizeof(WCHAR);
  return TRUE;
}

BOOL InternetGetLastResponseInfo(LPDWORD error, LPWSTR buffer, LPDWORD length) {
  std::string line;
  {
    Engine& engine = Engine::Get();
    std::lock_guard<std::mutex> guard(engine.lock);
    // Looks up the calling thread, so a thread that opened no request gets an empty line.
    auto found = engine.lastResponse.find(GetCurrentThreadId());
    if (found != engine.lastResponse.end()) line = found->second;
  }
  if (error) *error = 0;
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int chars = line.empty() ? 0
                           : MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  // The terminator needs room too: "HTTP/1.1 200 OK" has 15 characters, so 16 are required and 15
  // reported.
  if (!buffer || *length < static_cast<DWORD>(chars) + 1) {
    *length = static_cast<DWORD>(chars) + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (chars) MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), buffer, chars);
  buffer[chars] = 0;
  *length = static_cast<DWORD>(chars);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  Engine& engine = Engine::Get();
  std::vector<std::shared_ptr<Request>> closing;
  INTERNET_STATUS_CALLBACK callback = nullptr;
  DWORD_PTR rootContext = 0;
  bool isRoot = false;
  {
    std::lock_guard<std::mutex> guard(engine.lock);
    if (std::shared_ptr<Root> root = FindRoot(handle)) {
      isRoot = true;
      // Copied before the list is cleared, which keeps the requests alive until their closing
      // callbacks have run.
      closing = root->children;
      root->children.clear();
      callback = root->callback;
      engine.roots.erase(handle);
    } else if (std::shared_ptr<Request> request = FindRequest(handle)) {
      closing.push_back(request);
      if (std::shared_ptr<Root> parent = request->root.lock()) {
        callback = parent->callback;
        auto& list = parent->children;
        for (auto it = list.begin(); it != list.end(); ++it)
          if (*it == request) {
            // Otherwise closing the root later would close this request a second time.
            list.erase(it);
            break;
          }
      }
    } else {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    for (auto& request : closing) {
      // From here on the engine stores no more body data, fills no pending read and skips queued
      // deliveries for this request.
      request->closed = true;
      request->pendingRead = nullptr;
      engine.requests.erase(request->handle);
    }
    // Wakes synchronous opens and reads still waiting on these requests; they see closed and fail
    // as cancelled.
    engine.changed.notify_all();
  }
  // Waits until the engine has let go of the transfers and no callback of theirs still runs.
  engine.Post([closing] { for (auto& request : closing) Detach(request); }, true);
  if (callback && callback != INTERNET_INVALID_STATUS_CALLBACK) {
    for (auto& request : closing) {
      HINTERNET closed = request->handle;
      // Called directly on the closing thread, since Deliver skips closed requests. The pointer
      // refers to a local copy and is valid only during the call.
      callback(closed, request->context, INTERNET_STATUS_HANDLE_CLOSING, &closed, sizeof closed);
    }
    // The root is reported last, after all its children.
    if (isRoot) {
      HINTERNET closed = handle;
      callback(closed, rootContext, INTERNET_STATUS_HANDLE_CLOSING, &closed, sizeof closed);
    }
  }
  return TRUE;
}
