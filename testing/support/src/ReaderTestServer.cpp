/*
 * Plays a Google Reader style web service for client tests, with login, edit token, subscription
 * list, feeds and read-state edits. Answer takes a request through the header checks, then the
 * login, then the authorization, then a planned failure, and only after that to the handler for
 * its path. A request of the wrong form goes through Complain, which answers with an error and
 * also stores the reason, so a test can assert afterwards that the client sent nothing odd.
 * Recorded edits, complaints and planned failures share m_lock between the answering side and the
 * test.
 */
#include "ReaderTestServer.h"

namespace {

// Undoes form encoding: "a%2Fb+c" becomes "a/b c". A '%' with fewer than two characters after it
// is copied as it stands, while two characters that are not hex digits make std::stoi throw.
std::string FormDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at '&' and then at the first '=', so "i=x&a=y=z" gives (i, x) and (a, y=z). Pieces
// without '=' are dropped, which also makes an empty body give an empty list. Names and values
// stay encoded; Answer decodes the values it needs.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string field = body.substr(start, end - start);
    size_t equals = field.find('=');
    if (equals != std::string::npos) fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
    start = end + 1;
  }
  return fields;
}

// Puts validators on each successful answer on purpose: a client that stores them and sends them
// back is caught by the conditional request check in Answer.
HttpTestResponse Ok(const std::string& body, const std::string& type) {
  HttpTestResponse response;
  response.body = body;
  response.headers = {{"Content-Type", type}, {"ETag", "\"v1\""}, {"Last-Modified", "Mon, 21 Dec 2026 10:00:00 GMT"}};
  return response;
}

}  // namespace

// The callback holds a bare this, so the object must outlive the server's use of it.
bool ReaderTestServer::Start(const std::string& certificateFile, const std::string& keyFile) {
  return m_server.Start([this](const HttpTestRequest& request) { return Answer(request); }, certificateFile, keyFile);
}

std::vector<EditTagCall> ReaderTestServer::EditTags() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_editTags;
}

std::vector<std::string> ReaderTestServer::Complaints() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_complaints;
}

void ReaderTestServer::ClearComplaints() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_complaints.clear();
}

int ReaderTestServer::CountPath(const std::string& path) {
  int count = 0;
  for (const HttpTestRequest& request : Requests()) count += request.path == path ? 1 : 0;
  return count;
}

// Sets the number of failures still to come for this prefix, replacing what was left; 0 switches
// them off.
void ReaderTestServer::FailNext(const std::string& pathPrefix, int count) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_failures[pathPrefix] = count;
}

// Uses up one planned failure if the path begins with a prefix that has some left. Used-up entries
// stay in the map at 0 and are skipped.
bool ReaderTestServer::TakeFailure(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& [prefix, count] : m_failures) {
    if (count > 0 && path.rfind(prefix, 0) == 0) {
      --count;
      return true;
    }
  }
  return false;
}

// Takes m_lock itself, and the mutex is not recursive, so callers must not hold it.
HttpTestResponse ReaderTestServer::Complain(const std::string& what, int status) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_complaints.push_back(what);
  }
  HttpTestResponse response;
  response.status = status;
  response.reason = status == 401 ? "Unauthorized" : "Bad Request";
  response.body = "Error=" + what + "\n";
  return response;
}

HttpTestResponse ReaderTestServer::Answer(const HttpTestRequest& request) {
  // The service answers every request on its own; a kept validator must never make one conditional.
  if (request.HasHeader("If-None-Match") || request.HasHeader("If-Modified-Since")) {
    return Complain("conditional request to " + request.path);
  }
  if (request.Header("Host") != "localhost:" + std::to_string(Port())) return Complain("Host " + request.Header("Host"));

  if (request.path == "/accounts/ClientLogin") {
    if (request.method != "POST") return Complain("ClientLogin method");
    if (request.Header("Content-Type") != "application/x-www-form-urlencoded") return Complain("ClientLogin type");
    std::string expected = "accountType=GOOGLE&Email=" + email + "&Passwd=" + password +
                           "&service=reader&source=Tarvel";
    // The raw body is compared, so field order and encoding count too. A mismatch is a normal
    // refused login and leaves no complaint.
    if (request.body != expected) {
      HttpTestResponse refused;
      refused.status = 403;
      refused.reason = "Forbidden";
      refused.body = "Error=BadAuthentication" + lineEnd;
      return refused;
    }
    return Ok("SID=sid-value" + lineEnd + "LSID=lsid-value" + lineEnd + "Auth=" + authToken + lineEnd, "text/plain");
  }

  if (request.Header("Authorization") != "GoogleLogin auth=" + authToken) {
    return Complain("Authorization on " + request.path, 401);
  }

  // Placed after login and authorization, so neither a login nor a request with a bad token uses
  // up a planned failure.
  if (TakeFailure(request.path)) {
    HttpTestResponse failed;
    failed.status = 500;
    failed.reason = "Internal Server Error";
    failed.body = "busy";
    return failed;
  }

  if (request.path == "/reader/api/0/token") {
    if (request.method != "GET" || !request.query.empty()) return Complain("token request");
    return Ok(editToken, "text/plain");
  }
  if (request.path == "/reader/api/0/subscription/list") {
    if (request.method != "GET" || request.query != "output=xml") return Complain("subscription list request");
    return Ok(subscriptionList, "text/xml; charset=UTF-8");
  }
  const std::string feedPrefix = "/reader/atom/feed/";
  if (request.path.rfind(feedPrefix, 0) == 0) {
    if (request.method != "GET" || request.query.rfind("n=", 0) != 0) return Complain("feed request");
    // With a delay set, a feed request gets a late, empty 503, whether or not the feed exists.
    if (feedDelayMilliseconds > 0) {
      HttpTestResponse slow = Ok("", "text/plain");
      slow.delayMilliseconds = feedDelayMilliseconds;
      slow.status = 503;
      return slow;
    }
    auto feed = feeds.find(request.path.substr(feedPrefix.size()));
    if (feed == feeds.end()) return Complain("unknown feed " + request.path, 404);
    return Ok(feed->second, "application/atom+xml; charset=UTF-8");
  }
  if (request.path == "/reader/api/0/edit-tag") {
    if (request.method != "POST") return Complain("edit-tag method");
    if (request.Header("Content-Type") != "application/x-www-form-urlencoded") return Complain("edit-tag type");
    EditTagCall call;
    call.body = request.body;
    auto fields = FormFields(request.body);
    // The order i, a, T is part of the check, not just the presence of the three fields.
    if (fields.size() != 3 || fields[0].first != "i" || fields[1].first != "a" || fields[2].first != "T") {
      return Complain("edit-tag fields");
    }
    call.item = FormDecode(fields[0].second);
    call.state = FormDecode(fields[1].second);
    call.token = FormDecode(fields[2].second);
    if (call.token != editToken) return Complain("edit token");
    if (call.state != "user/-/state/com.google/read" && call.state != "user/-/state/com.google/kept-unread") {
      return Complain("state " + call.state);
    }
    // Refuses the next well-formed edits as if the token had run out. Each refusal is stored as a
    // complaint and not as an edit, so a test that plans one has to expect it.
    if (rejectEditTags > 0) {
      --rejectEditTags;
      return Complain("token expired", 401);
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_editTags.push_back(call);
    }
    return Ok("OK", "text/plain");
  }
  if (request.path == "/reader/atom/user/-/state/com.google/reading-list") {
    if (request.method != "GET") return Complain("reading list method");
    return Ok(feeds.empty() ? std::string() : feeds.begin()->second, "application/atom+xml");
  }
  return Complain("unknown path " + request.path, 404);
}
