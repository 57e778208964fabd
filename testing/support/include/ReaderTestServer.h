// A Google Reader service for the tests, over HTTPS on 127.0.0.1: it checks every request as the service does
// (method, path, query, headers, form body, tokens) and answers with its formats.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"

struct EditTagCall {
  std::string body;
  std::string item;   // decoded
  std::string state;  // decoded
  std::string token;
};

class ReaderTestServer {
public:
  // The account as the form body carries it (already URL-encoded by the caller).
  std::string email = "reader%40example.com";
  std::string password = "s%26cret";
  std::string lineEnd = "\n";
  std::string authToken = "DQAAAHtoken-1";
  std::string editToken = "edit/token-2";
  std::string subscriptionList;
  std::map<std::string, std::string> feeds;  // feed id (decoded path after /reader/atom/feed/) -> Atom text
  std::atomic<int> rejectEditTags{0};        // answer the next ones with 401
  std::atomic<int> feedDelayMilliseconds{0};

  bool Start(const std::string& certificateFile, const std::string& keyFile);
  void Stop() { m_server.Stop(); }
  int Port() const { return m_server.Port(); }
  std::vector<HttpTestRequest> Requests() { return m_server.Requests(); }
  void ClearRequests() { m_server.ClearRequests(); }
  std::vector<EditTagCall> EditTags();
  // Requests that came with a problem the service would refuse (wrong method, header, query, body or token).
  std::vector<std::string> Complaints();
  void ClearComplaints();
  int CountPath(const std::string& path);
  // Answers the next count requests whose path starts with the prefix with 500, after checking them.
  void FailNext(const std::string& pathPrefix, int count);

private:
  HttpTestResponse Answer(const HttpTestRequest& request);
  bool TakeFailure(const std::string& path);
  HttpTestResponse Complain(const std::string& what, int status = 400);

  LoopbackHttpServer m_server;
  std::mutex m_lock;
  std::vector<EditTagCall> m_editTags;
  std::vector<std::string> m_complaints;
  std::map<std::string, int> m_failures;
};
