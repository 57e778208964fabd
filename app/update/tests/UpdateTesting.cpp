#include "UpdateTesting.h"

#include <WinUser.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppFolder.h"
#include "CUpdateEngine.h"
#include "UpdateMessages.h"
#include "Utf.h"

namespace fs = std::filesystem;

std::string Narrow8(const CString& text) { return ToUtf8(std::u16string(text.GetString(), text.GetLength())); }
// Goes through a null-terminated string, so the text ends at its first null character, whereas
// Narrow8 passes the length along.
CString Wide16(const std::string& text) { return CString(ToUtf16(text).c_str()); }

// A file that cannot be opened reads as an empty string, so use Exists to tell a missing file from
// an empty one.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool Exists(const std::string& path) { return fs::exists(path); }

TestHost::TestHost(const CString& listFile) : store(OnAttribute, this, 1) {
  store.SetPath(listFile, 0);
  ReloadChannels();
  // The load above counted as a reload; starting again from 0 leaves only the reloads a test
  // causes.
  reloads = 0;
}

TestHost::~TestHost() = default;

void TestHost::OnAttribute(void* context, const CString& category, const CString& name, const CString& value) {
  TestHost* host = static_cast<TestHost*>(context);
  TestRow& row = host->m_pending;
  // An empty name with an empty value closes a row. Text "News", uniqueID "7" and a feed address
  // followed by such a call push one row with channelNumber 7; without an address the row is
  // dropped.
  if (name.IsEmpty() && value.IsEmpty()) {
    if (row.info.channelNumber >= 0 && !row.info.feedUrl.IsEmpty()) {
      // Reloading builds the rows anew, so a feed still queued in the engine gets state 2 back
      // here.
      if (host->engine && host->engine->IsQueued(row.info.feedUrl)) row.state = 2;
      host->rows.push_back(row);
    }
    row = TestRow();
    return;
  }
  if (category.IsEmpty()) return;
  row.info.category = category;
  if (name.CompareNoCase(u"text") == 0) row.title = value;
  if (name.CompareNoCase(u"xmlUrl") == 0) row.info.feedUrl = value;
  if (name.CompareNoCase(u"uniqueID") == 0) row.info.channelNumber = _wtoi(value);
  if (name.CompareNoCase(u"lastUpdateTime") == 0) row.lastUpdate = value;
}

std::vector<ChannelRowInfo> TestHost::GetRows() {
  // The hook runs before the copy, so a change it makes to rows shows up in the result.
  if (onGetRows) onGetRows();
  std::vector<ChannelRowInfo> infos;
  for (const TestRow& row : rows) infos.push_back(row.info);
  return infos;
}

// The pointer leads into the rows vector and dangles after the next ReloadChannels. With duplicate
// addresses the first row wins.
TestRow* TestHost::Row(const CString& feedUrl) {
  for (TestRow& row : rows)
    if (row.info.feedUrl == feedUrl) return &row;
  return nullptr;
}

void TestHost::SetRowState(const CString& feedUrl, int state) {
  if (TestRow* row = Row(feedUrl)) row->state = state;
}

void TestHost::SetRowStateAt(int index, int state) {
  if (index >= 0 && index < static_cast<int>(rows.size())) rows[index].state = state;
}

void TestHost::ClearRowStates() {
  for (TestRow& row : rows) row.state = 0;
}

void TestHost::SetRowLastUpdate(const CString& feedUrl, const CString& text) {
  if (TestRow* row = Row(feedUrl)) row->lastUpdate = text;
}

void TestHost::SetRowCounts(const CString& feedUrl, int itemCount, int newItemCount) {
  if (TestRow* row = Row(feedUrl)) {
    row->itemCount = itemCount;
    row->newItemCount = newItemCount;
  }
}

void TestHost::ReloadChannels() {
  ++reloads;
  // Old rows and a half-filled one must go before the walk, because OnAttribute appends to them.
  rows.clear();
  m_pending = TestRow();
  CString path = store.GetPath();
  if (!FileExists(path) || !store.LoadAndWalk(path)) store.CreateDefault();
  queuedAfterReload.clear();
  for (const TestRow& row : rows) queuedAfterReload.push_back(row.state);
}

TestMainWindow::TestMainWindow() {
  // A window class can be registered once per process, so later windows reuse the first
  // registration.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"UpdateTestMain";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  m_hWnd = CreateWindowEx(0, u"UpdateTestMain", u"main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TestMainWindow::~TestMainWindow() {
  // Without its object pointer the window hands messages sent during destruction to DefWindowProc,
  // as it does during creation.
  SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
  DestroyWindow(m_hWnd);
}

LRESULT CALLBACK TestMainWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestMainWindow* self = reinterpret_cast<TestMainWindow*>(GetWindowLongPtr(window, GWLP_USERDATA));
  // WM_COMMAND lies below WM_USER and needs its own exception to be recorded.
  if (!self || (message < WM_USER && message != WM_COMMAND)) return DefWindowProc(window, message, wParam, lParam);
  self->m_records.push_back({message, wParam, lParam});
  if (message == WM_CHANNELS_DOWNLOAD_END && self->engine) self->engine->OnChannelsDownloadEnd();
  if (message == WM_MAKE_THUMBNAIL) {
    // Copies both texts at once, since the sender's buffers need not outlive the call.
    self->thumbnails.emplace_back(CString(reinterpret_cast<const WCHAR*>(wParam)),
                                  CString(reinterpret_cast<const WCHAR*>(lParam)));
    return self->thumbnailAnswer;
  }
  return 0;
}

int TestMainWindow::Count(UINT message) const {
  int count = 0;
  for (const Record& record : m_records) count += record.message == message;
  return count;
}

int TestMainWindow::CountRegistered(const WCHAR* name) const { return Count(RegisterWindowMessage(name)); }

int TestMainWindow::CountCommand(WPARAM command) const {
  int count = 0;
  // Compares the whole wParam, so a command with a notification code in its high word is not
  // counted.
  for (const Record& record : m_records) count += record.message == WM_COMMAND && record.wParam == command;
  return count;
}

std::vector<std::pair<WPARAM, LPARAM>> TestMainWindow::Messages(UINT message) const {
  std::vector<std::pair<WPARAM, LPARAM>> found;
  for (const Record& record : m_records)
    if (record.message == message) found.emplace_back(record.wParam, record.lParam);
  return found;
}

// Leaves the thumbnails list as it is.
void TestMainWindow::Clear() { m_records.clear(); }

bool PumpUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // Tested after the queue is drained and before the deadline, so a condition met by the last
    // messages still counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpBriefly() {
  // Twenty rounds of at least 2 ms give other threads about 40 ms to post follow-up messages.
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void SetSetting(const WCHAR* name, int value) { AfxGetApp()->WriteProfileInt(u"Settings", name, value); }
void SetSetting(const WCHAR* name, const CString& value) { AfxGetApp()->WriteProfileString(u"Settings", name, value); }
void SetPellum(const WCHAR* name, int value) { AfxGetApp()->WriteProfileInt(u"Pellum", name, value); }
void SetPellum(const WCHAR* name, const CString& value) { AfxGetApp()->WriteProfileString(u"Pellum", name, value); }

TestDataRoot::TestDataRoot(const TempFolder& folder) : m_card(folder.File("Card")) {
  m_root = m_card.Root() + u"\\ChannelData";
  fs::create_directories(Linux(m_root));
}

std::string TestDataRoot::Linux(const CString& phone) const { return StorageCardRoot::Linux(phone); }

CString TestDataRoot::Channel(int number) const {
  CString name;
  // Pads to three digits: 7 gives Ch007 and 1234 gives Ch1234. The folder itself is not created.
  name.Format(u"\\Ch%03d", number);
  return m_root + name;
}
