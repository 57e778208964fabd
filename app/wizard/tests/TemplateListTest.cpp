/*
 * Checks how a list file is turned into template names and which names are accepted. Both tests
 * walk a table of inputs and print the input that fails.
 */
#include "TemplateList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PhoneFolder.h"

namespace {

std::vector<std::string> Names(const std::vector<CString>& list) {
  std::vector<std::string> out;
  for (const CString& name : list) out.push_back(Utf8Of(name));
  return out;
}

TEST(TemplateList, LastLineFirstWithLineEndsCutAndBlankLinesSkipped) {
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"one.txt\r\n\r\ntwo.txt\r\n", {"two.txt", "one.txt"}},
      {"one.txt\n\ntwo.txt", {"two.txt", "one.txt"}},
      {"only\r\n", {"only"}},
      {"\r\n\n", {}},
      {"", {}},
  };
  PhoneFolder folder("wizard-list");
  for (const Case& c : cases) {
    // Binary mode writes the line ends just as the table has them, and the unnamed stream closes
    // at the end of the statement, before the file is read.
    std::ofstream(folder.File("list.txt"), std::ios::binary) << c.bytes;
    EXPECT_EQ(Names(ReadTemplateList(folder.Phone("list.txt"))), c.names) << c.bytes;
  }
  EXPECT_TRUE(ReadTemplateList(folder.Phone("missing.txt")).empty());
}

TEST(TemplateList, OnlyNamesThatStayInTheFolderAreSafe) {
  // Two dots in a row are refused even inside a name, as in "x..txt".
  struct Case {
    const WCHAR* name;
    bool safe;
  } cases[] = {{u"site.txt", true}, {u"a.b.txt", true}, {u"../x", false}, {u"..", false},
               {u"sub/x.txt", false}, {u"sub\\x.txt", false}, {u"x..txt", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSafeTemplateName(c.name), c.safe) << Utf8Of(c.name);
}

}  // namespace
