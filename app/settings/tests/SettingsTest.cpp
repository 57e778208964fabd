/*
 * Tests the settings catalogue, the setting readers and the protection of the Pellum password
 * against a registry set up for this program alone. The tests that look at stored values first
 * call DeleteProfile, so none of them depends on what an earlier one left. WriteDword and
 * WriteText then store values straight through the registry API, past the code under test, and the
 * assertions read them back through the readers or through CWinApp.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "PellumPassword.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"
#include "TempFolder.h"
#include "WinApp.h"

namespace {

// A registry of this test program's own.
class RegistryEnvironment : public ::testing::Environment {
public:
  void SetUp() override { m_home.emplace(); }
  void TearDown() override { m_home.reset(); }
  // An optional, so that the folder is made when GoogleTest sets the environment up, not during
  // static initialisation, and goes in TearDown, before static destruction.
  std::optional<ScopedConfigHome> m_home;
};

// GoogleTest owns and deletes the object. The constant is there so that the registration runs
// before the tests start.
const ::testing::Environment* const g_registry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

const WCHAR kProfileKey[] = u"\\Software\\Ketterby\\Tarvel Touch";

// Creates the section key when it is missing. A failed ASSERT_EQ returns from this helper only:
// the failure is recorded, but the calling test goes on.
void WriteDword(const WCHAR* section, const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  std::u16string path = std::u16string(kProfileKey) + u"\\" + section;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, nullptr));
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void WriteText(const WCHAR* section, const WCHAR* name, const std::u16string& value) {
  HKEY key = nullptr;
  std::u16string path = std::u16string(kProfileKey) + u"\\" + section;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, nullptr));
  // The size is in bytes and includes the closing null: "Deutsch" has 7 characters, so (7 + 1) * 2
  // = 16.
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

// The result is ignored: when the key does not exist yet, there is nothing to delete.
void DeleteProfile() { RegDeleteKey(HKEY_CURRENT_USER, kProfileKey); }

// CWinApp joins company and program name to Software\Ketterby\Tarvel Touch, the key that
// kProfileKey names, so its profile calls see what WriteText stored.
class TestApp : public CWinApp {
public:
  TestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

}  // namespace

TEST(SettingsCatalogueTest, OneEntryPerNameWithItsType) {
  size_t count = 0;
  const SettingEntry* entries = SettingsCatalogue(&count);
  std::set<std::u16string> names;
  for (size_t i = 0; i < count; ++i)
    EXPECT_TRUE(names.insert(std::u16string(entries[i].section) + u"\\" + entries[i].name).second);
  const struct {
    const WCHAR* section;
    const WCHAR* name;
    SettingType type;
  } cases[] = {
      {u"Settings", u"articlesnumber", SettingDword},
      {u"Settings", u"NetAgencyIP", SettingText},
      {u"Settings", u"SecondSupportWebsite", SettingText},
      {u"Pellum", u"Password", SettingText},
      {u"Pellum", u"Sync", SettingDword},
  };
  for (const auto& c : cases) {
    const SettingEntry* entry = FindSetting(c.section, c.name);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(c.type, entry->type);
  }
  // The first case finds this name, in other letter case, under Settings; under Pellum it must
  // stay unknown.
  EXPECT_EQ(nullptr, FindSetting(u"Pellum", u"ArticlesNumber"));
}

TEST(SettingReadersTest, WithoutTheKeyEveryReaderHasItsOwnDefault) {
  DeleteProfile();
  TestApp app;
  size_t count = 0;
  const SettingEntry* entries = SettingsCatalogue(&count);
  for (size_t i = 0; i < count; ++i) {
    const SettingEntry& entry = entries[i];
    if (entry.type == SettingDword) {
      // ReadSettingDword and ReadSettingString take no section, so they are tried for Settings
      // entries only; CWinApp's calls cover both sections.
      if (entry.section == kSectionSettings) {
        EXPECT_EQ(50u, ReadSettingDword(entry.name, 50, u""));
        EXPECT_EQ(19u, ReadSettingDword(entry.name, 19, nullptr));
      }
      EXPECT_EQ(7u, app.GetProfileInt(entry.section, entry.name, 7));
    } else {
      if (entry.section == kSectionSettings) EXPECT_TRUE(ReadSettingString(entry.name, u"").IsEmpty());
      EXPECT_EQ(CString(u"ActiveSync"), app.GetProfileString(entry.section, entry.name, u"ActiveSync"));
    }
  }
}

TEST(SettingReadersTest, AnotherProgramsChangeIsReadAtTheNextCall) {
  DeleteProfile();
  WriteDword(kSectionSettings, kSettingArticlesNumber, 20);
  EXPECT_EQ(20u, ReadSettingDword(kSettingArticlesNumber, 50, u""));
  pid_t child = fork();
  if (child == 0) {
    WriteDword(kSectionSettings, kSettingArticlesNumber, 120);
    WriteText(kSectionSettings, kSettingLanguage, u"Deutsch");
    // Leaves without the exit handlers and destructors copied from the parent. A plain return
    // would let the child run the remaining tests a second time.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The parent has already read 20, so a reader that kept its first value would fail here.
  EXPECT_EQ(120u, ReadSettingDword(kSettingArticlesNumber, 50, u""));
  EXPECT_EQ(CString(u"Deutsch"), ReadSettingString(kSettingLanguage, u""));
  // A text where a number is read gives the default; the text reader ignores the type.
  EXPECT_EQ(50u, ReadSettingDword(kSettingLanguage, 50, u""));
  EXPECT_FALSE(ReadSettingString(kSettingArticlesNumber, u"").IsEmpty());
}

TEST(PellumPasswordTest, StoredProtectedAndReadBack) {
  const CString clears[] = {CString(u"wonder land"), CString(u"\u00fcber-geheim \u20ac"), CString(u"p@ss")};
  for (const CString& clear : clears) {
    CString stored = ProtectPassword(clear);
    EXPECT_EQ(0, stored.Find(kProtectedPasswordPrefix));
    EXPECT_EQ(-1, stored.Find(clear));
    // Starts as TRUE, so the check below proves that UnprotectPassword wrote FALSE.
    BOOL wasClear = TRUE;
    EXPECT_EQ(clear, UnprotectPassword(stored, &wasClear));
    EXPECT_FALSE(wasClear);
  }
  EXPECT_TRUE(ProtectPassword(CString()).IsEmpty());
  // A changed blob does not open.
  CString stored = ProtectPassword(CString(u"secret"));
  // An A becomes B and any other character becomes A, so the text surely changes while its length
  // stays.
  stored.SetAt(stored.GetLength() - 5, stored.GetAt(stored.GetLength() - 5) == u'A' ? u'B' : u'A');
  EXPECT_TRUE(UnprotectPassword(stored).IsEmpty());
  EXPECT_TRUE(UnprotectPassword(CString(u"protected:%%%%")).IsEmpty());
}

TEST(PellumPasswordTest, AClearValueIsUsedAndProtectedAtOnce) {
  DeleteProfile();
  TestApp app;
  WriteText(kSectionPellum, kPellumPassword, u"typed by hand");
  EXPECT_EQ(CString(u"typed by hand"), ReadPellumPassword());
  // Reads the raw value: the first ReadPellumPassword must have replaced the clear text, and the
  // second one then has to open the protected form.
  CString stored = app.GetProfileString(kSectionPellum, kPellumPassword, u"");
  EXPECT_EQ(0, stored.Find(kProtectedPasswordPrefix));
  EXPECT_EQ(CString(u"typed by hand"), ReadPellumPassword());
  EXPECT_TRUE(WritePellumPassword(CString(u"new one")));
  EXPECT_EQ(-1, app.GetProfileString(kSectionPellum, kPellumPassword, u"").Find(u"new one"));
  EXPECT_EQ(CString(u"new one"), ReadPellumPassword());
}
