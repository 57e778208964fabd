// What the channel dialog and sheet tests share: the main program with its message boxes noted, a control's text,
// the wait for the title workers, and the check that no fetched file was left behind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppScreenTest.h"
#include "ChannelInfoForm.h"
#include "MessageBox.h"

inline std::string Text(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return Narrow(text);
}

// Serves the UI thread's messages until the title workers have ended (real threads on a real socket).
inline void WaitForWorkers() {
  for (int i = 0; i < 1000 && ChannelInfoForm::RunningWorkers() > 0; ++i) {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// No file of a title fetch ("Validate...") is left in the folder.
inline void ExpectNoFetchFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().rfind("Validate", 0), std::string::npos) << entry.path();
}

// The main program; RecordBoxes notes each message box shown ("caption: text") and answers OK.
class ChannelScreens : public MainProgram {
protected:
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    MainProgram::TearDown();
  }
  std::vector<std::u16string> boxes;
  void RecordBoxes() {
    SetMessageBoxHook([this](const MessageBoxCall& call) {
      boxes.push_back(call.caption + u": " + call.text);
      return IDOK;
    });
  }
};
