/*
 * Takes a request through its whole life and notes how far it got, so that tests can check each
 * stage. Ask opens the connection, sends a GET and receives the response; Fetch builds on it,
 * stores the body in the test folder and closes. RunLogCapture remembers how long the log was at
 * its start and returns what came after.
 */
#include "HttpTestSupport.h"
#include "Utf.h"

#include <memory>

#include "AppFolder.h"
#include "RunLog.h"

std::string Narrow(const CString& text) {
  return LowBytes(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// Leaves the connection open on success, because the body is still to be read from it; closing is
// up to the caller.
std::unique_ptr<CHttpResponse> Ask(CHttpConnection& connection, int service, const CString& host, int port,
                                   const CString& target, const CHttpHeaderList& headers, bool* opened) {
  bool open = connection.Open(service, host, port);
  if (opened) *opened = open;
  if (!open) return nullptr;
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(target, HTTP_METHOD_GET));
  request->AddHeaders(headers);
  connection.SendRequest(request.get());
  return std::unique_ptr<CHttpResponse>(connection.ReceiveResponse());
}

FetchResult Fetch(CHttpConnection& connection, int service, const CString& host, int port, const CString& target,
                  const std::string& fileName, const CHttpHeaderList& headers) {
  FetchResult result;
  NetTestPeers& peers = NetTestPeers::Get();
  std::unique_ptr<CHttpResponse> response = Ask(connection, service, host, port, target, headers, &result.opened);
  if (result.opened) {
    if (response) {
      result.answered = true;
      result.status = response->statusCode;
      // GetFile and GetLastError must come before Close, as both work on the connection that
      // delivered the response.
      result.stored = connection.GetFile(response.get(), peers.PhonePath(fileName).c_str());
      result.lastError = connection.GetLastError();
    }
    connection.Close();
  }
  std::string path = peers.LinuxPath(fileName);
  // The file is looked up whatever the outcome, so a leftover of the same name would show here;
  // use a fresh name for each fetch.
  result.body = FileExistsOnDisk(path) ? ReadFileText(path) : "<none>";
  return result;
}

RunLogCapture::RunLogCapture() {
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  for (const WCHAR* p = folder; *p; ++p) m_path += *p == u'\\' ? '/' : static_cast<char>(*p);
  m_path += "/Tarvel_RunLog.txt";
  // Measured before logging is turned on. A missing log reads as empty and gives 0.
  m_start = ReadFileText(m_path).size();
  SetRunLogEnabled(1);
}

RunLogCapture::~RunLogCapture() { SetRunLogEnabled(0); }

std::string RunLogCapture::Text() const {
  std::string text = ReadFileText(m_path);
  // The comparison also guards substr, which throws when the start lies beyond the end.
  return text.size() > m_start ? text.substr(m_start) : std::string();
}
