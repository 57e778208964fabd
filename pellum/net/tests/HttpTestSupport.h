// Helpers of the HTTP connection tests: one request from open to stored body.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CHttpConnection.h"
#include "NetTestPeers.h"

struct FetchResult {
  bool opened = false;
  bool answered = false;
  int status = -1;
  bool stored = false;
  DWORD lastError = 0;
  std::string body;  // the file's content afterwards ("<none>" when there is no file)
};

// Opens the connection, sends a GET for target with the given headers and reads the answer's head; none when a step
// fails (opened tells whether the connection stood).
std::unique_ptr<CHttpResponse> Ask(CHttpConnection& connection, int service, const CString& host, int port,
                                   const CString& target, const CHttpHeaderList& headers = {}, bool* opened = nullptr);

FetchResult Fetch(CHttpConnection& connection, int service, const CString& host, int port, const CString& target,
                  const std::string& fileName, const CHttpHeaderList& headers = {});

std::string Narrow(const CString& text);

// Turns the run log on for its lifetime; Text() is what was written to it since.
class RunLogCapture {
public:
  RunLogCapture();
  ~RunLogCapture();
  std::string Text() const;

private:
  std::string m_path;
  size_t m_start;
};
