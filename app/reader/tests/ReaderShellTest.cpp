/*
 * Checks which article links may open in a browser and what the article mail hands to the mailer.
 * The link test runs a table through BrowsableLink. The mail tests start a mailer script through
 * EmailArticle, wait for the arguments it records, undo the percent escapes and search the
 * resulting text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "PhoneFolder.h"
#include "TempFolder.h"
#include "ReaderShell.h"
#include "ReaderTesting.h"

namespace {

struct LinkCase {
  const char16_t* link;
  const char16_t* opened;  // empty: nothing opens
};

const LinkCase kLinks[] = {
    {u"http://x.org/a", u"http://x.org/a"},
    {u"https://x.org/a", u"https://x.org/a"},
    {u"HTTPS://X.org/a", u"HTTPS://X.org/a"},
    {u"h t t p://x", u"http://x"},
    {u"file:///a?http://x", u""},
    {u"mailto:a@b", u""},
    {u"javascript:alert(1)", u""},
    {u"http://x/?a=1&b=\"2\"", u"http://x/?a=1&b=\"2\""},
};

TEST(ReaderLinks, OnlyHttpAndHttpsOpen) {
  for (const LinkCase& c : kLinks)
    EXPECT_EQ(Utf8Of(BrowsableLink(c.link)), Utf8Of(CString(c.opened))) << Utf8Of(CString(c.link));
}

// The real xdg-email with a mailer that records its arguments, one a line.
class ReaderMail : public ::testing::Test {
protected:
  void SetUp() override {
    script = folder.File("mailer.sh");
    record = folder.File("mail.txt");
    std::ofstream out(script);
    // The script writes to a .part file and renames it, so the record appears only when it is
    // complete and Recorded can't read half of it.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".part\nmv " << record
        << ".part " << record << "\n";
    // The script's text must be out of the stream's buffer before anything runs it.
    out.close();
    std::string chmod = "chmod +x " + script;
    ASSERT_EQ(std::system(chmod.c_str()), 0);
    setenv("MAILER", script.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);
    unsetenv("TARVEL_XDG_EMAIL");
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    unsetenv("MAILER");
    // Without this the "sms" value of one test could change the subject in the next.
    ClearSetting(u"EmailAccount");
  }
  std::string Recorded() {
    // The mailer may finish after EmailArticle returns, so this polls for up to 500 x 10 ms, about
    // five seconds. An empty result makes the searches for "mailto:" fail.
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(record);
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  ScopedConfigHome home;
  ReaderTestApp app;
  TempFolder folder{"tarvel-mail"};
  std::string script, record;
};

// Decodes one level only: "%2525" becomes "%25" and is not scanned again. A '%' without two
// characters after it is copied as it is.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST_F(ReaderMail, SubjectAndBodyReachTheMailer) {
  EmailArticle(u"http://x.org/?q=100%25&a=\"b\"", u"The \"best\" news \u00e9t\u00e9");
  std::string mailto = Decode(Recorded());
  EXPECT_NE(mailto.find("mailto:"), std::string::npos) << mailto;
  EXPECT_NE(mailto.find("subject=The best news \xc3\xa9t\xc3\xa9"), std::string::npos) << mailto;
  // The link's own "%25" must survive one decoding, so it has to travel as "%2525". Quotes leave
  // the title but stay in the link.
  EXPECT_NE(mailto.find("http://x.org/?q=100%25&a=\"b\""), std::string::npos) << mailto;
  EXPECT_NE(mailto.find("Here is a link to an article"), std::string::npos) << mailto;
  EXPECT_EQ(mailto.find("subject=The best news \xc3\xa9t\xc3\xa9 http"), std::string::npos) << mailto;
}

TEST_F(ReaderMail, SmsAccountAddsTheLinkToTheSubject) {
  SetSetting(u"EmailAccount", CString(u"sms"));
  EmailArticle(u"http://x.org/1", u"Title");
  std::string mailto = Decode(Recorded());
  EXPECT_NE(mailto.find("subject=Title http://x.org/1"), std::string::npos) << mailto;
}

// A title that is empty once its quotes are gone must leave out the subject field altogether, not
// send an empty one.
TEST_F(ReaderMail, AllQuotesTitleGivesNoSubject) {
  CString subject, body;
  BuildArticleMail(u"http://x.org/1", u"\"\"\"", &subject, &body);
  EXPECT_TRUE(subject.IsEmpty());
  EmailArticle(u"http://x.org/1", u"\"\"\"");
  std::string mailto = Decode(Recorded());
  EXPECT_NE(mailto.find("mailto:"), std::string::npos) << mailto;
  EXPECT_EQ(mailto.find("subject="), std::string::npos) << mailto;
}

}  // namespace
