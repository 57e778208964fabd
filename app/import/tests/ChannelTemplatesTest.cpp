/*
 * Checks which script each address gets when template files are read, and what adding a channel
 * with a script leaves on disk. The reading tests feed small XML files to CTemplateReading; the
 * others call AddTemplateChannel on a list in a test folder and look at the files there. The
 * fixture gives each test its own folder, store and reading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "PhoneFolder.h"
#include "ScopedFileSizeLimit.h"
#include "COPMLXML.h"
#include "CTemplateXML.h"
#include "ChannelTemplates.h"

namespace {

class Templates : public ::testing::Test {
protected:
  void SetUp() override {
    list = folder.DataPhone("Channels.opml");
    store.SetPath(list, 0);
    store.CreateDefault();
  }
  // Reads the files given (name, text) in order, as the page does.
  void Read(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& file : files) {
      std::string path = folder.Root() + "/" + file.first;
      // The unnamed stream is closed at the end of the statement, so the text is in the file
      // before the reader opens it.
      std::ofstream(path, std::ios::binary) << file.second;
      reading.BeginFile();
      CTemplateXML reader(CTemplateReading::OnTemplateItem, &reading);
      reader.LoadAndWalk(AppTestFolder::Phone(path));
    }
  }

  AppTestFolder folder;
  COPMLXML store{nullptr, nullptr, 1};
  CString list;
  CTemplateReading reading;
};

const char kTwoAndScript[] =
    "<template version=\"1.0\" name=\"Site\"><channel><name>One</name><url>http://127.0.0.1/1</url></channel>"
    "<channel><name>Two</name><url>http://127.0.0.1/2</url></channel>"
    "<parse_article>var page = \"é 😀\";\nstore(page);</parse_article></template>";
const char kNoScript[] =
    "<template name=\"Bare\"><channel><name>Lone</name><url>http://127.0.0.1/lone</url></channel></template>";
const char kScriptOnly[] =
    "<template name=\"Next\"><parse_article>other site</parse_article>"
    "<channel><name>Late</name><url>http://127.0.0.1/late</url></channel>"
    "<parse_article>late script</parse_article></template>";

TEST_F(Templates, ScriptsStayWithTheirOwnFile) {
  Read({{"a.xml", kTwoAndScript}, {"b.xml", kNoScript}, {"c.xml", kScriptOnly}});
  // The script follows both channels in a.xml and serves both. In c.xml the script ahead of the
  // channel is not taken, only the one after it.
  EXPECT_EQ(Utf8Of(reading.ScriptOf(u"http://127.0.0.1/1")), "var page = \"é 😀\";\nstore(page);");
  EXPECT_EQ(reading.ScriptOf(u"http://127.0.0.1/2"), reading.ScriptOf(u"http://127.0.0.1/1"));
  EXPECT_EQ(Utf8Of(reading.ScriptOf(u"http://127.0.0.1/lone")), "");  // nothing lent from the next file
  EXPECT_EQ(Utf8Of(reading.ScriptOf(u"http://127.0.0.1/late")), "late script");
  EXPECT_EQ(Utf8Of(reading.parents[u"http://127.0.0.1/lone"]), "Bare");
  EXPECT_EQ(reading.templates.size(), 3u);
}

TEST_F(Templates, OneAddressInTwoTemplatesTakesTheFirstScript) {
  Read({{"a.xml", kTwoAndScript},
        {"b.xml", "<template name=\"Other\"><channel><name>Again</name><url>http://127.0.0.1/1</url></channel>"
                  "<parse_article>second</parse_article></template>"}});
  // A repeated address is counted again, 2 + 1 = 3. The two lookups differ on it: parents holds
  // the last template, ScriptOf gives the first script.
  EXPECT_EQ(reading.channels.size(), 3u);
  EXPECT_EQ(Utf8Of(reading.parents[u"http://127.0.0.1/1"]), "Other");
  EXPECT_EQ(Utf8Of(reading.ScriptOf(u"http://127.0.0.1/1")).substr(0, 8), "var page");
}

// Each added channel with a script gets ChNNN.tpl as UTF-8 with LF; one without a script gets none; a duplicate
// title touches no file.
TEST_F(Templates, AddedChannelsGetTheirTemplateFile) {
  AddRefusal why = AddRefusal::None;
  int first = AddTemplateChannel(store, u"Others", u"Site - One", u"http://127.0.0.1/1", u"a\r\nb é 😀\rc", &why);
  // Numbering starts at 100 in a new list; the file names below rest on that, hence the ASSERT.
  ASSERT_EQ(first, 100);
  // The CR LF pair becomes one LF, and so does the lone CR.
  EXPECT_EQ(ReadText(folder.Data("Ch100.tpl")), "a\nb é 😀\nc");
  EXPECT_EQ(AddTemplateChannel(store, u"Others", u"Bare - Lone", u"http://127.0.0.1/lone", u"", &why), 101);
  EXPECT_FALSE(std::filesystem::exists(folder.Data("Ch101.tpl")));
  EXPECT_EQ(AddTemplateChannel(store, u"Others", u"Site - One", u"http://127.0.0.1/x", u"new", &why), 0);
  EXPECT_EQ(why, AddRefusal::TitleTaken);
  EXPECT_EQ(ReadText(folder.Data("Ch100.tpl")), "a\nb é 😀\nc");

  // Only the ends are compared, since what precedes them depends on the folder; 22 and 11 are the
  // lengths of the expected texts. A number over 999 keeps all four digits.
  EXPECT_EQ(Utf8Of(ChannelTemplatePath(105)).substr(Utf8Of(ChannelTemplatePath(105)).size() - 22),
            "\\ChannelData\\Ch105.tpl");
  EXPECT_EQ(Utf8Of(ChannelTemplatePath(1000)).substr(Utf8Of(ChannelTemplatePath(1000)).size() - 11),
            "\\Ch1000.tpl");
}

// A template file that cannot be written takes the channel out again: no channel that never gets its full text.
TEST_F(Templates, RefusedWriteTakesTheChannelBack) {
  CString script;
  // 20000 times 8 characters makes 160000 bytes, well over the limit of 65536.
  for (int i = 0; i < 20000; ++i) script += u"script; ";
  AddRefusal why = AddRefusal::None;
  {
    ScopedFileSizeLimit full(64 * 1024);  // the list fits, the script does not
    EXPECT_EQ(AddTemplateChannel(store, u"Others", u"Site - One", u"http://127.0.0.1/1", script, &why), 0);
  }
  EXPECT_EQ(why, AddRefusal::SaveFailed);
  EXPECT_EQ(store.HasChannel(u"http://127.0.0.1/1"), 0);
  // A second store reads the list from disk, to show that the channel is gone there and not just
  // in memory.
  COPMLXML reloaded(nullptr, nullptr, 1);
  ASSERT_EQ(reloaded.LoadAndWalk(list), 1);
  EXPECT_EQ(reloaded.HasChannel(u"http://127.0.0.1/1"), 0);
  // Nothing half written may stay behind, neither a Ch file nor a temporary one.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Data()))
    EXPECT_EQ(entry.path().filename().string(), "Channels.opml");
}

}  // namespace
