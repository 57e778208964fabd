/*
 * Starts the kernel_peer program with different arguments and checks what passes between the two
 * processes: exit codes, signals, command lines, ids and handles. StartPeer creates the process,
 * and Finish waits for it, fetches its code and closes both handles, so a peer that does not end
 * by itself must be terminated before Finish. Some peers report through a text file in the runtime
 * folder, which is read only after the peer has ended.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>
#include <thread>

#include "Clock.h"
#include "CommandLine.h"
#include "ProcessTestSupport.h"

// Handed to posix_spawn, so that a peer started that way gets this process's variables too,
// TARVEL_RUNTIME_DIR among them.
extern char** environ;

namespace {

class Processes : public ::testing::Test {
protected:
  // Built before the test body runs, so the runtime folder is in the environment before a peer is
  // started and inherits it.
  TempRuntime m_runtime;
};

struct ExitCase {
  const char16_t* arguments;
  DWORD code;
};

// A Linux wait status holds only the low 8 bits of an exit code: 12029 is 0x2EFD and would arrive
// as 0xFD, or 253. The full 32 bits therefore have to come back in another way, whichever way the
// peer exits.
TEST_F(Processes, ExitCodesKeepAllTheirBits) {
  const ExitCase cases[] = {
      {u"exit 0", 0},
      {u"exit 1", 1},
      {u"exit -1", 0xFFFFFFFFu},
      {u"exit 12029", 12029},
      {u"exitcall 12029", 12029},
      {u"exitcall -1", 0xFFFFFFFFu},
      {u"exitprocess 12029", 12029},  // from a second thread while main blocks
      {u"exitprocess 0xFFFFFFFF", 0xFFFFFFFFu},
  };
  for (const ExitCase& c : cases) {
    PROCESS_INFORMATION info = StartPeer(c.arguments);
    EXPECT_EQ(Finish(info), c.code) << tarvel::WideToUtf8(c.arguments);
  }
}

TEST_F(Processes, CrashedChildEndsWithTheSignal) {
  // The peer must die of the signal itself, not of the sanitizer's report.
  std::string options = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  // Only the child needs the option. It gets its copy of the environment when it starts, so the
  // old value can be put back directly afterwards.
  setenv("ASAN_OPTIONS", (options + ":handle_segv=0").c_str(), 1);
  PROCESS_INFORMATION info = StartPeer(u"crash");
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  EXPECT_EQ(Finish(info), 128u + SIGSEGV);
}

TEST_F(Processes, RunningChildIsStillActiveUntilTerminated) {
  PROCESS_INFORMATION info = StartPeer(u"sleep");
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));

  // A wait with a time-out ends when the waiting side's clock passes it.
  PlatformClock::SetFixed(FILETIME{0, 0x01D00000});
  // The wait runs on a second thread because this one has to move the clock meanwhile.
  auto wait = std::async(std::launch::async, [&] { return WaitForSingleObject(info.hProcess, 60000); });
  // One step forward would not be enough: it could come before the other thread has begun its
  // wait, whose 60000 ms would then count from the later time. The clock is moved on until the
  // wait returns.
  while (wait.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    PlatformClock::Advance(60000);
    std::this_thread::yield();
  }
  EXPECT_EQ(wait.get(), WAIT_TIMEOUT);
  PlatformClock::UseReal();
  // The thread handle follows the process: not signalled while the peer runs, signalled once it
  // has been terminated.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_TIMEOUT);

  ASSERT_TRUE(TerminateProcess(info.hProcess, 0xC0DE));
  EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Finish(info), 0xC0DEu);
}

TEST_F(Processes, GrandchildSeesNoChannel) {
  std::string file = m_runtime.File("probe");
  // Only the direct child is waited for, so the probe file has to be complete by the time that
  // child ends.
  PROCESS_INFORMATION info = StartPeer(u"grandchild " + tarvel::Utf8ToWide(file));
  EXPECT_EQ(Finish(info), 0u);
  EXPECT_EQ(ReadText(file), "0 0\n");
}

TEST_F(Processes, ChildOutlivesItsParent) {
  std::string file = m_runtime.File("orphan");
  PROCESS_INFORMATION info = StartPeer(u"orphan " + tarvel::Utf8ToWide(file));
  EXPECT_EQ(Finish(info), 0u);
  // The file holds a process id as decimal text. The peer that was started has already ended, and
  // the process with this id must still be running.
  DWORD pid = static_cast<DWORD>(std::stoul(ReadText(file)));
  HANDLE orphan = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(WaitForSingleObject(orphan, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(TerminateProcess(orphan, 0xFFFFFFFFu));
  EXPECT_EQ(WaitForSingleObject(orphan, INFINITE), WAIT_OBJECT_0);
  CloseHandle(orphan);
  // Once the process has ended, its id no longer opens.
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid), nullptr);
}

TEST_F(Processes, ModuleFileNameOfAnotherProgramByItsId) {
  PROCESS_INFORMATION info = StartPeer(u"sleep");
  WCHAR name[MAX_PATH] = {};
  // The process id stands in the place of the module handle, and the call answers with that
  // program's path instead of this one's.
  DWORD length = GetModuleFileName(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(info.dwProcessId)), name, MAX_PATH);
  std::u16string expected = PeerPath();
  expected.resize(expected.size() - 4);  // the built program has no ".exe"
  EXPECT_EQ(std::u16string(name, length), expected);
  EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
  TerminateProcess(info.hProcess, 1);
  Finish(info);
}

struct LineCase {
  const char16_t* line;
  std::vector<std::u16string> arguments;
};

TEST_F(Processes, CommandLineArrivesAsGivenAndSplitByThePlatformRules) {
  // The quoting rules in these rows: a doubled quote inside quotes is one literal quote, and a
  // backslash before a quote makes the quote literal. Four backslashes before a quote give two,
  // and the quote then opens a quoted part. Backslashes elsewhere stay as they are.
  const LineCase cases[] = {
      {u"-p None \"http://a.example/x?y=1&z=2\" \"\\My Documents\\page.htm\" \"\\Storage\\s.js\"",
       {u"-p", u"None", u"http://a.example/x?y=1&z=2", u"\\My Documents\\page.htm", u"\\Storage\\s.js"}},
      {u"\"http://a.example/\" \"\\Temp\\f.htm\"", {u"http://a.example/", u"\\Temp\\f.htm"}},
      {u"a \"b c\" d\"e f\"g", {u"a", u"b c", u"de fg"}},
      {u"\"say \"\"hi\"\"\" x\\\"y", {u"say \"hi\"", u"x\"y"}},
      {u"a\\\\\\\\\"b c\" d\\e \\\\", {u"a\\\\b c", u"d\\e", u"\\\\"}},
      {u"\"\" x \"\"", {u"", u"x", u""}},
      {u"  spaced   out\t", {u"spaced", u"out"}},
      {u"", {}},
      {u"Gr\u00fc\u00dfe \u65e5\u672c", {u"Gr\u00fc\u00dfe", u"\u65e5\u672c"}},
  };
  std::string file = m_runtime.File("args");
  for (const LineCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << tarvel::WideToUtf8(c.line);
    // Joining need not give back the same text, only a line that splits into the same arguments.
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(c.arguments)), c.arguments) << tarvel::WideToUtf8(c.line);
    PROCESS_INFORMATION info = StartPeer(u"args " + tarvel::Utf8ToWide(file) + u" " + c.line);
    ASSERT_EQ(Finish(info), 0u);
    // The first line of the peer's report is the command line character for character, extra
    // spaces and tabs included; the split arguments follow, one to a line.
    std::string expected = "args " + file + " " + tarvel::WideToUtf8(c.line) + "\n[args]\n[" + file + "]\n";
    for (const std::u16string& argument : c.arguments) expected += "[" + tarvel::WideToUtf8(argument) + "]\n";
    EXPECT_EQ(ReadText(file), expected) << tarvel::WideToUtf8(c.line);
  }
}

TEST_F(Processes, StartedWithoutTheChannelTheArgumentsAreJoinedByThePlatformRules) {
  std::string file = m_runtime.File("args");
  // posix_spawn needs the real file, so the ".exe" is cut off and the phone path turned into a
  // Linux one.
  std::string peer = PhonePathToLinux(PeerPath().substr(0, PeerPath().size() - 4).c_str());
  std::vector<std::string> arguments{peer, "args", file, "b c", "d\"e", "", "f\\"};
  std::vector<char*> argv;
  // The pointers go into the strings' own buffers, so "arguments" must not change until the spawn
  // is done.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, peer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text = ReadText(file);
  EXPECT_EQ(text.substr(0, text.find('\n')), "args " + file + " \"b c\" \"d\\\"e\" \"\" f\\");
}

TEST_F(Processes, ProgramPathsMapToTheBuiltPrograms) {
  std::string file = m_runtime.File("args");
  std::u16string upper = PeerPath();
  upper.replace(upper.size() - 4, 4, u".EXE");
  std::u16string bare = PeerPath();
  bare.resize(bare.size() - 4);
  for (const std::u16string& program : {upper, bare}) {
    PROCESS_INFORMATION info = StartPeer(u"args " + tarvel::Utf8ToWide(file), program);
    EXPECT_EQ(Finish(info), 0u) << tarvel::WideToUtf8(program);
  }
  // Without a program name the first argument is the program.
  std::u16string line = u"\"" + PeerPath() + u"\" exit 5";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(Finish(info), 5u);

  std::u16string missing = ProgramBeside("tarvel_no_such_program");
  std::u16string arguments = u"x";
  EXPECT_FALSE(CreateProcess(missing.c_str(), arguments.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                             &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Processes, OpenProcessRefusesUnknownIds) {
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0x3FFFFF), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Root may open process 1, so the refusal below holds only for other users.
  if (getuid() == 0) return;
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 1), nullptr);  // another user's
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
