/*
 * Checks the shell's open and mail calls by the processes they start and the arguments those
 * processes get. The fixture writes a recorder script and names it in environment variables as
 * both desktop helpers. A test makes its call, has Finish give the exit code of the returned
 * process, and then compares the record file. The record is removed before each call, so a missing
 * file means that no helper wrote one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ProcessTestSupport.h"
#include "shellapi.h"

namespace {

// Stand-ins for xdg-open and xdg-email that write each argument they get, in brackets, to a file.
class Shell : public ::testing::Test {
protected:
  void SetUp() override {
    m_record = m_runtime.File("record");
    std::string recorder = m_runtime.File("recorder");
    std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$TARVEL_RECORD\"\n";
    // The stream above is a temporary, so the script is written and closed by now; it still needs
    // the execute bit before it can be started by its path.
    chmod(recorder.c_str(), 0700);
    setenv("TARVEL_RECORD", m_record.c_str(), 1);
    setenv("TARVEL_XDG_OPEN", recorder.c_str(), 1);
    setenv("TARVEL_XDG_EMAIL", recorder.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TARVEL_XDG_OPEN");
    unsetenv("TARVEL_XDG_EMAIL");
  }

  // Leaves the exit code in m_code, or 0 when the call fails. hInstApp is checked both ways: above
  // 32 after a success, SE_ERR_FNF after a failure.
  BOOL Open(const std::u16string& file, const char16_t* parameters = u"") {
    unlink(m_record.c_str());
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS is what hands back hProcess; without it there would be no process to
    // finish and no exit code.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_SHOW;
    BOOL result = ShellExecuteEx(&info);
    m_code = 0;
    if (result) {
      EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
      PROCESS_INFORMATION process{info.hProcess, nullptr, 0, 0};
      m_code = Finish(process);
    } else {
      EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), SE_ERR_FNF);
    }
    return result;
  }

  TempRuntime m_runtime;
  std::string m_record;
  DWORD m_code = 0;
};

TEST_F(Shell, WebLinksGoToTheOpenerAsOneArgument) {
  // The space, quotes and $(id) would be split or expanded if a command line went through sh. The
  // upper-case link shows that the scheme matches in either case and is passed on unchanged.
  const char16_t* links[] = {u"http://a.example/x?y=1&z=\"q\" 'r' $(id)", u"HTTPS://A.EXAMPLE/"};
  for (const char16_t* link : links) {
    ASSERT_TRUE(Open(link)) << tarvel::WideToUtf8(link);
    EXPECT_EQ(ReadText(m_record), "[" + tarvel::WideToUtf8(link) + "]\n");
  }
}

TEST_F(Shell, OtherSchemesFailQuietly) {
  for (const char16_t* link : {u":MSREMNET", u"ftp://a.example/", u"mailto:a@b.example", u"file:///etc/passwd"}) {
    EXPECT_FALSE(Open(link)) << tarvel::WideToUtf8(link);
    EXPECT_EQ(access(m_record.c_str(), F_OK), -1) << tarvel::WideToUtf8(link);
  }
}

TEST_F(Shell, ProgramPathStartsTheProgram) {
  ASSERT_TRUE(Open(PeerPath(), u"exit 3"));
  // Code 3 can only come from the parameters reaching the program, since m_code starts at 0.
  EXPECT_EQ(m_code, 3u);
  EXPECT_FALSE(Open(ProgramBeside("tarvel_no_such_program")));
}

TEST_F(Shell, MailPassesEachTextAsItStands) {
  struct Case {
    const char16_t *recipient, *subject, *body;
    // One bracketed line for each argument, in order. The body's own newline stays inside its
    // brackets, and u00fc becomes the two bytes c3 bc. The literal is split before "ber" because b
    // and e are hex digits and would lengthen the escape. In the second case an empty subject
    // drops the option along with its value.
    std::string recorded;
  } cases[] = {
      {u"a@b.example", u"Tom & \"Jerry\"", u"see http://x.example/?a=1&b=2\n\u00fcber",
       "[--utf8]\n[--subject]\n[Tom & \"Jerry\"]\n[--body]\n[see http://x.example/?a=1&b=2\n\xc3\xbc" "ber]\n"
       "[a@b.example]\n"},
      {u"a@b.example", u"", u"body", "[--utf8]\n[--body]\n[body]\n[a@b.example]\n"},
  };
  for (const Case& c : cases) {
    unlink(m_record.c_str());
    HANDLE process = nullptr;
    ASSERT_TRUE(ComposeMail(c.recipient, c.subject, c.body, &process));
    PROCESS_INFORMATION info{process, nullptr, 0, 0};
    EXPECT_EQ(Finish(info), 0u);
    EXPECT_EQ(ReadText(m_record), c.recorded);
  }
}

}  // namespace
