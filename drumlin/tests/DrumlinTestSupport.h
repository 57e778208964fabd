// The plug-in as the panel manager loads it, a host thread with a message loop, panel entries in a registry of
// the test's own, the target programs, and a driver that moves the fixed clock while a call blocks.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "Clock.h"
#include "CodePage.h"
#include "Files.h"
#include "MessageBox.h"
#include "Process.h"
#include "ProgramLink.h"
#include "TempFolder.h"
#include "WinUser.h"
#include "WindowSystem.h"

namespace drumlin_test {

typedef HWND (*CreatePanelWindowProc)(const BYTE* record, HWND parent);
typedef INT_PTR (*PanelDialogProcProc)(HWND, UINT, WPARAM, LPARAM);
typedef LONG (*DestroyPanelWindowProc)(BOOL destroy, DWORD unused);
typedef HRESULT (*PanelNotSupportedProc)();
typedef LONG (*GetPanelValueProc)(DWORD* value);

inline std::string LibraryFile() { return std::string(TARVEL_PROGRAM_DIR) + "/libDrumlin.so"; }

// Loaded once for the process, as a host loads it.
struct Plugin {
  void* handle = nullptr;
  CreatePanelWindowProc CreatePanelWindow = nullptr;
  PanelDialogProcProc PanelDialogProc = nullptr;
  DestroyPanelWindowProc DestroyPanelWindow = nullptr;
  PanelNotSupportedProc PanelNotSupported = nullptr;
  GetPanelValueProc GetPanelValue = nullptr;

  static Plugin& Get() {
    static Plugin plugin = [] {
      Plugin p;
      p.handle = dlopen(LibraryFile().c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!p.handle) return p;
      p.CreatePanelWindow = reinterpret_cast<CreatePanelWindowProc>(dlsym(p.handle, "CreatePanelWindow"));
      p.PanelDialogProc = reinterpret_cast<PanelDialogProcProc>(dlsym(p.handle, "PanelDialogProc"));
      p.DestroyPanelWindow = reinterpret_cast<DestroyPanelWindowProc>(dlsym(p.handle, "DestroyPanelWindow"));
      p.PanelNotSupported = reinterpret_cast<PanelNotSupportedProc>(dlsym(p.handle, "PanelNotSupported"));
      p.GetPanelValue = reinterpret_cast<GetPanelValueProc>(dlsym(p.handle, "GetPanelValue"));
      return p;
    }();
    return plugin;
  }
};

// The panel manager's creation record.
struct Record {
  BYTE bytes[128] = {0};
  explicit Record(const std::u16string& name, DWORD enabled = 1, WORD kind = 0x004E) {
    std::memcpy(bytes, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    std::memcpy(bytes + 76, &enabled, sizeof(enabled));
    std::memcpy(bytes + 86, &kind, sizeof(kind));
  }
};

// A thread standing for the host's user-interface thread: a home window and a message loop running tasks.
class HostThread {
public:
  HostThread() {
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread = std::thread([this, &ready] {
      MSG message;
      PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
      m_id = GetCurrentThreadId();
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = u"DrumlinTestHome";
      RegisterClass(&wc);
      m_home = CreateWindowEx(0, u"DrumlinTestHome", u"Home", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                              nullptr, nullptr);
      ready.set_value();
      while (GetMessage(&message, nullptr, 0, 0) > 0) {
        if (!message.hwnd && message.message == WM_APP) {
          auto* task = reinterpret_cast<std::function<void()>*>(message.lParam);
          (*task)();
          delete task;
          continue;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
      DestroyWindow(m_home);
    });
    started.wait();
  }
  ~HostThread() {
    PostThreadMessage(m_id, WM_QUIT, 0, 0);
    m_thread.join();
  }
  HWND Home() const { return m_home; }

  template <class F>
  auto Start(F f) -> std::future<decltype(f())> {
    auto promise = std::make_shared<std::promise<decltype(f())>>();
    auto future = promise->get_future();
    auto* task = new std::function<void()>([promise, f]() mutable {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        promise->set_value();
      } else {
        promise->set_value(f());
      }
    });
    PostThreadMessage(m_id, WM_APP, 0, reinterpret_cast<LPARAM>(task));
    return future;
  }

private:
  std::thread m_thread;
  DWORD m_id = 0;
  HWND m_home = nullptr;
};

// Advances the fixed clock by step ms at a time while the call has not returned; the ms advanced when it did.
// A step of 0 only waits: sends then never time out.
template <class T>
DWORD DriveClock(std::future<T>& call, DWORD step, DWORD limit = 400000) {
  if (step == 0) {
    call.wait_for(std::chrono::seconds(120));
    return 0;
  }
  DWORD advanced = 0;
  while (call.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && advanced < limit) {
    PlatformClock::Advance(step);
    advanced += step;
  }
  return advanced;
}

// Whether the call is still blocked after a short real wait.
template <class T>
bool StillBlocked(std::future<T>& call) {
  return call.wait_for(std::chrono::milliseconds(300)) != std::future_status::ready;
}

inline std::u16string OwnFolder() {
  WCHAR file[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, file, MAX_PATH);
  std::u16string path(file, length);
  return path.substr(0, path.rfind(u'\\'));
}

inline std::u16string OwnProgram() {
  WCHAR file[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, file, MAX_PATH);
  return std::u16string(file, length);
}

// The target program's file, as its window's process reports it.
inline std::u16string TargetProgram(const char16_t* name = u"panel_target") { return OwnFolder() + u"\\" + name; }

inline void WritePanelEntry(const std::u16string& subKey, const std::u16string& name, const std::u16string& path,
                            const std::u16string& windowClass, const std::u16string& process) {
  HKEY key;
  std::u16string full = u"Software\\Varnholt\\PanelManager\\Panels\\" + subKey;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, full.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, nullptr));
  auto set = [&](const char16_t* value, const std::u16string& text) {
    if (text.empty() && value != std::u16string(u"Name")) return;
    RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>((text.size() + 1) * 2));
  };
  set(u"Name", name);
  set(u"Path", path);
  set(u"Class", windowClass);
  set(u"Process", process);
  RegCloseKey(key);
}

inline std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

// A started target program with its log; killed at the end unless it has ended.
class TargetProcess {
public:
  TargetProcess(const std::string& log, const std::string& windowClass, const std::string& mode,
                const char16_t* program = u"panel_target")
      : m_log(log) {
    WriteTargetSettings(log, windowClass, mode);
    std::u16string line;
    PROCESS_INFORMATION info{};
    if (CreateProcess(TargetProgram(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      nullptr, &info)) {
      CloseHandle(info.hThread);
      m_process = info.hProcess;
    }
  }
  ~TargetProcess() {
    if (m_process) {
      TerminateProcess(m_process, 1);
      CloseHandle(m_process);
    }
  }
  HANDLE Process() const { return m_process; }
  std::vector<std::string> Log() const { return ReadLines(m_log); }

  // What the next target started reads, in the file "drumlin-target" of the config folder. A file, not the
  // environment: a setenv while the test's threads read the environment may crash them.
  static void WriteTargetSettings(const std::string& log, const std::string& windowClass, const std::string& mode) {
    std::string file = std::string(getenv("TARVEL_CONFIG_HOME")) + "/drumlin-target";
    {
      std::ofstream out(file + ".new", std::ios::trunc);
      out << log << "\n" << windowClass << "\n" << mode << "\n";
    }
    std::rename((file + ".new").c_str(), file.c_str());  // whole for a target starting meanwhile
  }

private:
  std::string m_log;
  HANDLE m_process = nullptr;
};

// The window of that class and process, waited for on the real clock.
inline HWND WaitForWindow(const std::u16string& windowClass, DWORD processId, int seconds = 60) {
  for (int i = 0; i < seconds * 50; ++i) {
    HWND found = nullptr;
    struct Search {
      const std::u16string* cls;
      DWORD pid;
      HWND* found;
    } search{&windowClass, processId, &found};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          WCHAR name[261];
          int n = GetClassName(w, name, 261);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          if (n > 0 && std::u16string(name, n) == *s->cls && (!s->pid || pid == s->pid)) {
            *s->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// Ends the program whose log's first line is "start PID".
inline void KillLogged(const std::string& log) {
  for (const std::string& line : ReadLines(log)) {
    if (line.rfind("start ", 0) != 0) continue;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(std::stoul(line.substr(6))));
    if (process) {
      TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
}

inline bool Ended(HANDLE process, int seconds = 30) {
  for (int i = 0; i < seconds * 50; ++i) {
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A registry, a folder for logs and a fixed clock of the test's own; panels left over are destroyed.
class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(nullptr, Plugin::Get().handle) << dlerror();
    m_temp.emplace("drumlin-test");
    m_root = m_temp->Path();
    setenv("TARVEL_CONFIG_HOME", m_root.c_str(), 1);
    m_class = "DrumlinTarget" + std::to_string(getpid());
    PlatformClock::SetFixed(FILETIME{0, 30000000});
    m_host = std::make_unique<HostThread>();
  }
  void TearDown() override {
    auto destroyed = m_host->Start([] { Plugin::Get().DestroyPanelWindow(TRUE, 0); });
    DriveClock(destroyed, 100);
    m_host.reset();
    PlatformClock::UseReal();
    m_temp.reset();
  }
  std::string LogFile(const std::string& name) const { return m_root + "/" + name + ".log"; }
  std::u16string Class() const { return tarvel::Utf8ToWide(m_class); }

  // Creates the panel on the host thread, moving the clock until the call returns.
  HWND CreatePanel(const std::u16string& name, DWORD step = 0, DWORD* advanced = nullptr) {
    HWND home = m_host->Home();
    auto created = m_host->Start([name, home] { return Plugin::Get().CreatePanelWindow(Record(name).bytes, home); });
    DWORD moved = DriveClock(created, step);
    if (advanced) *advanced = moved;
    return created.get();
  }
  DWORD DestroyPanel(DWORD step = 100) {
    auto destroyed = m_host->Start([] { Plugin::Get().DestroyPanelWindow(TRUE, 0); });
    return DriveClock(destroyed, step);
  }

  std::optional<TempFolder> m_temp;
  std::string m_root;
  std::string m_class;
  std::unique_ptr<HostThread> m_host;
};

}  // namespace drumlin_test
