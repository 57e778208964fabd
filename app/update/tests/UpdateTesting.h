// Helpers of the update tests: a channel list of the test's own over a real channel list file, a main window that
// records what it gets, the data root on a card of the test's own, and a message pump.
#pragma once

#include <afx.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "COPMLXML.h"
#include "IUpdateHost.h"
#include "StorageCardRoot.h"
#include "TempFolder.h"

class CUpdateEngine;

struct TestRow {
  ChannelRowInfo info;
  CString title;
  int state = 0;
  CString lastUpdate;
  int itemCount = -1;
  int newItemCount = -1;
};

class TestHost : public IUpdateHost {
public:
  explicit TestHost(const CString& listFile);
  ~TestHost() override;

  bool HasChannelList() override { return hasList; }
  std::vector<ChannelRowInfo> GetRows() override;
  void SetRowState(const CString& feedUrl, int state) override;
  void SetRowStateAt(int index, int state) override;
  void ClearRowStates() override;
  void SetRowLastUpdate(const CString& feedUrl, const CString& text) override;
  void SetRowCounts(const CString& feedUrl, int itemCount, int newItemCount) override;
  void ReloadChannels() override;
  COPMLXML* GetStore() override { return &store; }
  HWND GetThumbnailWindow() override { return thumbnailWindow; }
  void OnUpdateStateChanged(int downloading) override { stateChanges.push_back(downloading); }
  void DrawProgress(int percent) override { progress.push_back(percent); }
  bool IsUpdateMode() override { return updateMode; }

  TestRow* Row(const CString& feedUrl);

  COPMLXML store;
  std::vector<TestRow> rows;
  bool hasList = true;
  bool updateMode = false;
  HWND thumbnailWindow = nullptr;
  int reloads = 0;
  std::vector<int> stateChanges;
  std::vector<int> progress;
  std::function<void()> onGetRows;  // may throw
  std::vector<int> queuedAfterReload;  // states seen right after each reload, in row order
  CUpdateEngine* engine = nullptr;

private:
  static void OnAttribute(void* context, const CString& category, const CString& name, const CString& value);
  TestRow m_pending;
};

// A top-level window of the test thread: records every message from WM_USER up and the registered messages by
// name, forwards WM_CHANNELS_DOWNLOAD_END to the engine, answers WM_MAKE_THUMBNAIL with thumbnailAnswer.
class TestMainWindow {
public:
  TestMainWindow();
  ~TestMainWindow();
  HWND Handle() const { return m_hWnd; }
  int Count(UINT message) const;
  int CountRegistered(const WCHAR* name) const;
  int CountCommand(WPARAM command) const;
  std::vector<std::pair<WPARAM, LPARAM>> Messages(UINT message) const;
  void Clear();

  CUpdateEngine* engine = nullptr;
  int thumbnailAnswer = 1;
  std::vector<std::pair<CString, CString>> thumbnails;

private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  struct Record {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Record> m_records;
  HWND m_hWnd;
};

// Dispatches this thread's messages until done() holds or 30 s of real time have passed; false on the time-out.
bool PumpUntil(const std::function<bool()>& done);
// Dispatches what is queued now, and a little more for the posts that follow it.
void PumpBriefly();

// The settings of the profile (sections "Settings" and "Pellum").
void SetSetting(const WCHAR* name, int value);
void SetSetting(const WCHAR* name, const CString& value);
void SetPellum(const WCHAR* name, int value);
void SetPellum(const WCHAR* name, const CString& value);

// The data root on a card in the folder; restored at the end.
class TestDataRoot {
public:
  explicit TestDataRoot(const TempFolder& folder);
  CString Root() const { return m_root; }              // ...\ChannelData
  std::string Linux(const CString& phone) const;       // a phone path as a Linux path
  CString Channel(int number) const;                   // the channel folder
  CString ListFile() const { return m_root + u"\\Channels.opml"; }

private:
  StorageCardRoot m_card;
  CString m_root;
};

std::string Narrow8(const CString& text);
CString Wide16(const std::string& text);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
