/*
 * Fetches pictures over libcurl on a single detached thread and hands the decoded bitmaps back to
 * the viewers that asked. Other threads only queue jobs, mark them cancelled or collect results
 * under one lock; transfers and decoding stay on the loader thread. Each round of its loop drops
 * cancelled jobs, starts queued ones, drives libcurl, handles finished transfers and ends those
 * past their deadline. A started job ends with a bitmap or null stored under its viewer's number
 * and a message posted to its window, unless it was cancelled.
 */
#include "RemoteLoader.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Clock.h"
#include "ImageFile.h"
#include "WinGdi.h"

namespace htmlview {

namespace {

// One fetch, shared between the queue, the running list and the loop's local lists. src stays as
// the viewer gave it and goes back with the result, while url is the trimmed address that
// redirects replace.
struct Job {
  uint64_t viewer = 0;
  unsigned generation = 0;
  HWND window = nullptr;
  std::string src;
  std::string url;
  int redirects = 0;
  ULONGLONG deadline = 0;
  std::string body;
  bool cancelled = false;  // under the loader's lock
  CURL* easy = nullptr;    // the loader thread's alone
};

bool StartsWith(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Cuts blanks from both ends only: for two blanks, "ab" and a blank, first is 2 and the last is 3,
// so 2 characters are kept. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

size_t OnBody(char* bytes, size_t size, size_t count, void* data) {
  auto* job = static_cast<Job*>(data);
  size_t length = size * count;
  // Counts what really arrives. With 8,380,000 bytes held, a block of 16,384 would pass the limit
  // of 8,388,608, and the short return makes libcurl fail the transfer, so Done reports null.
  if (job->body.size() + length > RemoteLoader::kMaxBytes) return 0;  // ends the transfer
  job->body.append(bytes, length);
  return length;
}

// The test CA file besides the system's trust store.
CURLcode OnTlsContext(CURL*, void* context, void*) {
  const char* caFile = std::getenv("TARVEL_CA_FILE");
  // A file that can't be loaded doesn't stop the fetch. Its errors are cleared because OpenSSL
  // keeps them in a queue per thread, where a later TLS call could take them for its own.
  if (caFile && *caFile && SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(context), caFile, nullptr) != 1)
    ERR_clear_error();
  return CURLE_OK;
}

}  // namespace

// The lock guards the lists, the results, both counters and each job's cancelled flag. Only the
// loader thread adds to or removes from running, and it alone uses multi, apart from
// curl_multi_wakeup, which libcurl allows from other threads.
struct RemoteLoader::State {
  std::mutex lock;
  std::condition_variable work;     // a job was queued
  std::condition_variable changed;  // a job began or ended
  std::deque<std::shared_ptr<Job>> queued;
  std::vector<std::shared_ptr<Job>> running;
  std::map<uint64_t, std::vector<RemoteResult>> results;
  unsigned long begun = 0;
  unsigned long rounds = 0;  // time-out checks made
  CURLM* multi = nullptr;

  void Run();
  void Begin(const std::shared_ptr<Job>& job);
  void Done(const std::shared_ptr<Job>& job, CURLcode code);
  void End(const std::shared_ptr<Job>& job, HBITMAP bitmap);
  void Release(Job& job);
  std::shared_ptr<Job> Find(CURL* easy);
};

RemoteLoader& RemoteLoader::Get() {
  static RemoteLoader* loader = new RemoteLoader;  // its thread runs as long as the process
  return *loader;
}

RemoteLoader::RemoteLoader() : m_state(new State) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  m_state->multi = curl_multi_init();
  std::thread([state = m_state] { state->Run(); }).detach();
}

bool RemoteLoader::IsRemote(const std::string& src) {
  std::string url = Trimmed(src);
  return StartsWith(url, "http://") || StartsWith(url, "https://");
}

void RemoteLoader::Fetch(uint64_t viewer, unsigned generation, HWND window, const std::string& src) {
  auto job = std::make_shared<Job>();
  job->viewer = viewer;
  job->generation = generation;
  job->window = window;
  job->src = src;
  job->url = Trimmed(src);
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->queued.push_back(job);
  }
  // The loader sleeps in one of two places: on work when nothing runs, or in curl_multi_poll
  // during transfers. Both are woken.
  m_state->work.notify_all();
  curl_multi_wakeup(m_state->multi);
}

void RemoteLoader::Cancel(uint64_t viewer) {
  std::vector<HBITMAP> unused;
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    auto& queued = m_state->queued;
    for (auto it = queued.begin(); it != queued.end();) it = (*it)->viewer == viewer ? queued.erase(it) : it + 1;
    // Running jobs are only marked, since their curl handles belong to the loader thread. Run or
    // End removes them later, and End checks the mark under this same lock, so no result of theirs
    // appears once Cancel has returned.
    for (auto& job : m_state->running)
      if (job->viewer == viewer) job->cancelled = true;
    auto found = m_state->results.find(viewer);
    if (found != m_state->results.end()) {
      for (RemoteResult& result : found->second) unused.push_back(result.bitmap);
      m_state->results.erase(found);
    }
  }
  for (HBITMAP bitmap : unused)
    if (bitmap) DeleteObject(bitmap);
  m_state->changed.notify_all();
  curl_multi_wakeup(m_state->multi);
}

// Empties the viewer's list in one go and passes the bitmaps to the caller. Several messages may
// have been posted for it, so a later one can find nothing here.
std::vector<RemoteResult> RemoteLoader::Take(uint64_t viewer) {
  std::lock_guard<std::mutex> guard(m_state->lock);
  std::vector<RemoteResult> out;
  auto found = m_state->results.find(viewer);
  if (found != m_state->results.end()) {
    out.swap(found->second);
    m_state->results.erase(found);
  }
  return out;
}

bool RemoteLoader::WaitIdle(int milliseconds) {
  std::unique_lock<std::mutex> guard(m_state->lock);
  return m_state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return m_state->queued.empty() && m_state->running.empty(); });
}

bool RemoteLoader::WaitBegun(unsigned long count, int milliseconds) {
  std::unique_lock<std::mutex> guard(m_state->lock);
  return m_state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return m_state->begun >= count; });
}

bool RemoteLoader::WaitRounds(int milliseconds) {
  std::unique_lock<std::mutex> guard(m_state->lock);
  // Two rounds, because the one under way may have read the clock before this call; the second
  // surely reads it afterwards.
  unsigned long until = m_state->rounds + 2;
  return m_state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [&] { return m_state->rounds >= until; });
}

unsigned long RemoteLoader::Begun() {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->begun;
}

void RemoteLoader::State::Run() {
  for (;;) {
    std::vector<std::shared_ptr<Job>> starting, dropped;
    {
      std::unique_lock<std::mutex> guard(lock);
      // Sleeps only when nothing runs; otherwise the loop must go on serving the transfers.
      if (running.empty()) work.wait(guard, [&] { return !queued.empty(); });
      for (auto it = running.begin(); it != running.end();) {
        if ((*it)->cancelled) {
          dropped.push_back(*it);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
      while (running.size() < kParallel && !queued.empty()) {
        std::shared_ptr<Job> job = queued.front();
        queued.pop_front();
        // Time spent in the queue doesn't count. A job begun at tick 1000 is late from tick 31000,
        // redirects included.
        job->deadline = PlatformClock::Ticks() + kTimeoutMs;
        ++begun;
        running.push_back(job);
        starting.push_back(job);
      }
    }
    // Done outside the lock, as are Begin and Done below: they can reach End, which takes this
    // non-recursive mutex itself.
    for (auto& job : dropped) Release(*job);
    for (auto& job : starting) Begin(job);
    if (!starting.empty() || !dropped.empty()) changed.notify_all();

    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message must not be read after Done, which may remove the handle and so invalidate it;
      // the result code is passed by value.
      if (std::shared_ptr<Job> job = Find(message->easy_handle)) Done(job, message->data.result);
    }
    // Time-outs on the platform clock, which tests move by hand.
    std::vector<std::shared_ptr<Job>> late;
    {
      std::lock_guard<std::mutex> guard(lock);
      ULONGLONG now = PlatformClock::Ticks();
      for (auto& job : running)
        if (now >= job->deadline) late.push_back(job);
    }
    for (auto& job : late) End(job, nullptr);
    {
      std::lock_guard<std::mutex> guard(lock);
      ++rounds;
    }
    changed.notify_all();
    // Waits at most 50 ms, so cancellations and deadlines are looked at even when the network is
    // silent.
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
}

std::shared_ptr<Job> RemoteLoader::State::Find(CURL* easy) {
  std::lock_guard<std::mutex> guard(lock);
  for (auto& job : running)
    if (job->easy == easy) return job;
  return nullptr;
}

void RemoteLoader::State::Begin(const std::shared_ptr<Job>& job) {
  CURL* easy = curl_easy_init();
  if (!easy) {
    End(job, nullptr);
    return;
  }
  job->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  // libcurl gets a bare pointer. The job stays alive through the shared pointers until Release has
  // removed the handle.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked here, one by one
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) End(job, nullptr);
}

void RemoteLoader::State::Done(const std::shared_ptr<Job>& job, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    End(job, nullptr);
    return;
  }
  if (status >= 300 && status < 400) {
    char* location = nullptr;
    curl_easy_getinfo(job->easy, CURLINFO_REDIRECT_URL, &location);
    // Copied at once, as the string belongs to the easy handle, which is reused or freed below.
    std::string next = location ? location : "";
    bool http = StartsWith(next, "http://"), https = StartsWith(next, "https://");
    // Ten redirects pass, with the count at 0 to 9; the eleventh ends the job, as does a step from
    // https down to http.
    if ((!http && !https) || (http && StartsWith(job->url, "https://")) || job->redirects >= kMaxRedirects) {
      End(job, nullptr);
      return;
    }
    ++job->redirects;
    job->url = next;
    // Drops the redirect's own body, which would otherwise stand in front of the picture's bytes.
    job->body.clear();
    // Removing and adding the handle again starts a new transfer with the same options and the new
    // address.
    curl_multi_remove_handle(multi, job->easy);
    curl_easy_setopt(job->easy, CURLOPT_URL, job->url.c_str());
    if (curl_multi_add_handle(multi, job->easy) != CURLM_OK) End(job, nullptr);
    return;
  }
  HBITMAP bitmap = nullptr;
  if (status >= 200 && status < 300) bitmap = LoadImageFromMemory(job->body.data(), job->body.size());
  End(job, bitmap);
}

void RemoteLoader::State::Release(Job& job) {
  if (job.easy) {
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_cleanup(job.easy);
    job.easy = nullptr;
  }
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(job.body);
}

void RemoteLoader::State::End(const std::shared_ptr<Job>& job, HBITMAP bitmap) {
  // Stops the transfer first, so libcurl no longer writes to the job once it leaves the running
  // list.
  Release(*job);
  {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = running.begin(); it != running.end(); ++it)
      if (*it == job) {
        running.erase(it);
        break;
      }
    // Removal, storing and posting share one hold of the lock, so WaitIdle can't see an empty
    // running list before the result is in place. A cancelled job's bitmap has no taker and is
    // deleted here.
    if (job->cancelled) {
      if (bitmap) DeleteObject(bitmap);
    } else {
      results[job->viewer].push_back(RemoteResult{job->generation, job->src, bitmap});
      PostMessage(job->window, kRemotePictureMessage, 0, 0);
    }
  }
  changed.notify_all();
}

}  // namespace htmlview
