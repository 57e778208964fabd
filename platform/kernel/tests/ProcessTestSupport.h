// A private runtime folder for one test, and the peer program started from it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CodePage.h"
#include "Files.h"
#include "Module.h"
#include "Process.h"
#include "TempFolder.h"

class TempRuntime {
public:
  TempRuntime() { setenv("TARVEL_RUNTIME_DIR", m_folder.Path().c_str(), 1); }
  const std::string& Root() const { return m_folder.Path(); }
  std::string File(const char* name) const { return m_folder.File(name); }

private:
  TempFolder m_folder{"tarvel-run"};
};

// The phone path of a program beside the test, named with ".exe" as the programs name one another.
inline std::u16string ProgramBeside(const char* name) {
  WCHAR own[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, own, MAX_PATH);
  std::u16string path(own, length);
  return path.substr(0, path.rfind(u'\\') + 1) + tarvel::Utf8ToWide(name) + u".exe";
}

inline std::u16string PeerPath() { return ProgramBeside("kernel_peer"); }

inline PROCESS_INFORMATION StartPeer(const std::u16string& arguments, const std::u16string& program = PeerPath()) {
  std::u16string line = arguments;
  PROCESS_INFORMATION info{};
  EXPECT_TRUE(CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info))
      << tarvel::WideToUtf8(arguments);
  return info;
}

// Waits for the end and gives the exit code; closes the handles.
inline DWORD Finish(PROCESS_INFORMATION& info) {
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
