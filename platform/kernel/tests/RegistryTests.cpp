/*
 * Checks the registry calls against their storage: text files such as HKCU.reg in a configuration
 * folder, with a lock file beside the hive. Each test makes its ScopedConfigHome before its first
 * registry call and finds the files through Folder(). ReadString and WriteString open and close
 * the key on every call, so what one writes reaches the other through the hive. Around them the
 * tests edit, damage, lock or replace the files directly, or fork writers and kill them, and then
 * check what the next call sees.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "TempFolder.h"

namespace {

// Asks for the size first and then for the data. Any failure gives an empty string, so a caller
// that must tell a missing value from an empty one passes "status".
std::u16string ReadString(HKEY root, const WCHAR* path, const WCHAR* name, LONG* status = nullptr) {
  HKEY key = nullptr;
  LONG s = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
  std::u16string value;
  if (s == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    s = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
    if (s == ERROR_SUCCESS) {
      // The size is in bytes and includes the stored terminator: "DEU" gives 8, so 4 units, and
      // the loop below drops the terminator again.
      value.assign(size / 2, u'\0');
      s = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
      while (!value.empty() && value.back() == 0) value.pop_back();
    }
    RegCloseKey(key);
  }
  if (status) *status = s;
  return value;
}

// Creates the key when it does not exist yet, so tests can write to a fresh hive without preparing
// it.
LONG WriteString(HKEY root, const WCHAR* path, const WCHAR* name, const std::u16string& value) {
  HKEY key = nullptr;
  LONG s = RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (s != ERROR_SUCCESS) return s;
  // The size handed over is in bytes and counts the terminator: for "DEU" it is (3 + 1) * 2 = 8.
  s = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return s;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Registry, KeyPathsIgnoreCaseAndLeadingBackslash) {
  ScopedConfigHome config;
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", u"Language", u"DEU"),
            ERROR_SUCCESS);
  // Key path and value name both differ in case from what was written, and the leading backslash
  // is gone.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"software\\KETTERBY\\tarvel touch\\settings", u"language"), u"DEU");
  LONG status;
  ReadString(HKEY_LOCAL_MACHINE, u"Software\\Ketterby\\Tarvel Touch\\Settings", u"Language", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);  // the other hive
  struct stat st;
  // The hive is readable and writable by its owner only.
  ASSERT_EQ(stat((config.Folder() + "/HKCU.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, QuerySizesFollowThePlatform) {
  ScopedConfigHome config;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"System\\Explorer\\Shell Folders", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  const WCHAR text[] = u"\\Program Files";
  ASSERT_EQ(RegSetValueEx(key, u"Program Files", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  DWORD number = 42;
  ASSERT_EQ(RegSetValueEx(key, u"Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // Without a data buffer the call succeeds and only reports type and size. The text has 14
  // characters and a terminator, so the size is 30 bytes.
  EXPECT_EQ(RegQueryValueEx(key, u"program files", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, sizeof text);
  WCHAR small[4];
  // The size goes in as the room available and comes out as the room needed, so it has to be set
  // again before each call. Here 8 bytes go in, and 30 come back along with ERROR_MORE_DATA.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, u"Program Files", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  WCHAR exact[15];
  size = sizeof exact;
  EXPECT_EQ(RegQueryValueEx(key, u"Program Files", nullptr, &type, reinterpret_cast<BYTE*>(exact), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(exact), text);
  DWORD read = 0;
  size = sizeof read;
  EXPECT_EQ(RegQueryValueEx(key, u"Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(read, 42u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  WCHAR name[32];
  // Name lengths count characters, not bytes. They go in as the buffer's capacity and come out
  // without the terminator, as the 8 for "Explorer" shows further down.
  DWORD nameLength = 32;
  EXPECT_EQ(RegEnumValue(key, 0, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  // "Program Files" was written first, yet "Number" comes first: the values are not listed in the
  // order of writing.
  EXPECT_EQ(std::u16string(name), u"Number");
  // Too short for "Program Files", the value at index 1.
  nameLength = 3;
  EXPECT_EQ(RegEnumValue(key, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  nameLength = 32;
  EXPECT_EQ(RegEnumValue(key, 2, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  read = 43;
  // A name in another case replaces the existing value instead of adding a second one.
  ASSERT_EQ(RegSetValueEx(key, u"NUMBER", 0, REG_DWORD, reinterpret_cast<BYTE*>(&read), 4), ERROR_SUCCESS);
  nameLength = 32;
  EXPECT_EQ(RegEnumValue(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Number");  // the value kept its name
  EXPECT_EQ(RegDeleteValue(key, u"NUMBER"), ERROR_SUCCESS);
  // The value is already gone, because the deletion above matched it without case.
  EXPECT_EQ(RegDeleteValue(key, u"Number"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"System", 0, KEY_READ, &key), ERROR_SUCCESS);
  nameLength = 32;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Explorer");
  EXPECT_EQ(nameLength, 8u);
  EXPECT_EQ(RegDeleteKey(key, u"explorer"), ERROR_SUCCESS);  // with everything below it
  nameLength = 32;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"System\\Explorer", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, FileIsReadableAndEveryValueSurvivesIt) {
  ScopedConfigHome config;
  // Each part of this text could break a line-based, quoted file format: tab, quotes, backslash, a
  // line break, and a character outside the basic plane. The surrogate added next has no valid
  // UTF-8 form.
  std::u16string odd = u"tab\there \"quoted\" back\\slash \u00e9\U0001F600 line\nend";
  odd.push_back(0xD800);  // a lone surrogate
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\A", u"Odd", odd), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueEx(key, u"UseStorageCard", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  const BYTE bytes[] = {0, 1, 0xFF};
  RegSetValueEx(key, u"Bytes", 0, REG_BINARY, bytes, sizeof bytes);
  // The terminator that the compiler adds to the literal is the empty string that ends a
  // REG_MULTI_SZ list. With it, sizeof covers 5 units, or 10 bytes.
  const WCHAR multi[] = u"a\0b\0";
  RegSetValueEx(key, u"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
  RegCloseKey(key);

  std::string text = FileText(config.Folder() + "/HKCU.reg");
  // In the file, backslashes in key paths are doubled, a DWORD is written as eight hex digits, and
  // binary data as hex with the type number in brackets, 3 for REG_BINARY.
  EXPECT_NE(text.find("[Software\\\\A]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"UseStorageCard\"=dword:00000001\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Bytes\"=hex(3):00,01,ff\n"), std::string::npos) << text;

  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Odd"), odd);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[16];
  DWORD type = 0, size = sizeof data;
  EXPECT_EQ(RegQueryValueEx(key, u"Multi", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(size, sizeof multi);
  EXPECT_EQ(std::memcmp(data, multi, sizeof multi), 0);
  RegCloseKey(key);
}

TEST(Registry, DamagedFileReadsWhatIsWhole) {
  ScopedConfigHome config;
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\A", u"Name", u"x"), ERROR_SUCCESS);
  // The first text has its damage after a good line: a string without an end, a DWORD that is no
  // number, half a hex byte and an unknown escape in a header. The second has garbage ahead of the
  // good key and ends in the middle of a hex list.
  const char* damaged[] = {
      "[Software\\\\A]\n\"Name\"=\"ok\"\n\"Cut\"=\"no end\n\"Bad\"=dword:xyz\n\"Hex\"=hex(3):0\n[Soft\\q]\n\"X\"=\"y\"\n",
      "\xff\xfe\x01garbage\n[[[\n\"\n\"\\u12\"=\n[Software\\\\A]\n\"Name\"=\"ok\"\n\"Tail\"=hex(3):01,",
  };
  for (const char* content : damaged) {
    { std::ofstream(config.Folder() + "/HKCU.reg", std::ios::binary | std::ios::trunc) << content; }
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Name"), u"ok");
    LONG status;
    // "Cut" occurs only in the first text and "Tail" only in the second. In the other one the name
    // is simply absent, so both checks hold for either text.
    ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Cut", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Tail", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    // Still writable; the rewrite keeps what was whole.
    EXPECT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\A", u"New", u"n"), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Name"), u"ok");
  }
}

TEST(Registry, WrittenByOneProcessReadByAnother) {
  ScopedConfigHome config;
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Shared", u"From", u"parent"), ERROR_SUCCESS);
  // The child starts with a copy of whatever this process has in memory. Its own write can come
  // back only through the hive.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool sawParent = ReadString(HKEY_CURRENT_USER, u"Software\\Shared", u"From") == u"parent";
    LONG written = WriteString(HKEY_CURRENT_USER, u"software\\shared", u"Child", u"child value");
    // _exit ends the child without running the destructors and test reporting that it copied from
    // the parent. The result travels in the exit code, as a failed check in the child would not
    // reach the parent.
    _exit(sawParent && written == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended by itself, so this is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Shared", u"Child"), u"child value");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Shared", u"From"), u"parent");
}

// Reads keep the parsed file only while it is unchanged: every way another program (or an editor) changes the
// file or its folder is seen by the next read, also a rewrite in place to the same size at once.
TEST(Registry, EveryChangeOfTheFileIsSeenByTheNextRead) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder, const std::string& text)> change;
    const char16_t* expected;
  };
  auto replaceOf = [](const std::string& text) {
    std::string changed = text;
    // Both words have five letters, so the file keeps its size and a check of the size alone would
    // miss the change.
    changed.replace(changed.find("first"), 5, "other");
    return changed;
  };
  const Case cases[] = {
      {"rewritten in place to the same size",
       [&](const std::string& folder, const std::string& text) {
         // Opening for both reading and writing does not truncate, so the same file is overwritten
         // in place.
         std::fstream file(folder + "/HKCU.reg", std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(0);
         file << replaceOf(text);
       },
       u"other"},
      {"replaced by a rename",
       [&](const std::string& folder, const std::string& text) {
         std::ofstream(folder + "/new.reg", std::ios::binary) << replaceOf(text);
         // The rename puts a different file under the old name, which a check that looks only at
         // the file seen before would miss.
         std::filesystem::rename(folder + "/new.reg", folder + "/HKCU.reg");
       },
       u"other"},
      {"removed", [](const std::string& folder, const std::string&) { std::filesystem::remove(folder + "/HKCU.reg"); },
       u""},
      {"folder removed and made again",
       [&](const std::string& folder, const std::string& text) {
         std::filesystem::remove_all(folder);
         std::filesystem::create_directories(folder);
         std::ofstream(folder + "/HKCU.reg", std::ios::binary) << replaceOf(text);
       },
       u"other"},
  };
  for (const Case& c : cases) {
    ScopedConfigHome config;
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Kept", u"Value", u"first"), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Kept", u"Value"), u"first") << c.what;
    // Read a second time so that a parsed copy, if one is kept, is in use before the file changes.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Kept", u"Value"), u"first") << c.what;
    c.change(config.Folder(), FileText(config.Folder() + "/HKCU.reg"));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Kept", u"Value"), c.expected) << c.what;
    // A write after it starts from what the file holds now.
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Kept", u"Second", u"s"), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Kept", u"Value"), c.expected) << c.what;
  }
}

// A write changes one value but has to preserve all the others in the hive. If two writers started
// from the same contents, the later one would wipe out the value of the earlier, and the count at
// the end would fall short.
TEST(Registry, ConcurrentWritersLoseNoChange) {
  ScopedConfigHome config;
  const int kChildren = 4, kWrites = 25;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kWrites; ++i) {
        // Every write uses a name of its own, from c0_A to c3_Y, so 4 * 25 = 100 values must be
        // there at the end.
        std::u16string name = u"c" + std::u16string(1, char16_t(u'0' + c)) + u"_" + std::u16string(1, char16_t(u'A' + i));
        if (WriteString(HKEY_CURRENT_USER, u"Software\\Many", name.c_str(), u"v") != ERROR_SUCCESS) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Many", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 0;
  // Only the number of values is asked for; the other results are passed as null.
  EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, DWORD(kChildren * kWrites));
  RegCloseKey(key);
}

TEST(Registry, WriterKilledMidWriteLeavesOldOrNewValue) {
  ScopedConfigHome config;
  // Long enough for a write to take a measurable time, so that a kill can land in the middle of
  // it.
  const size_t kLength = 100000;
  std::u16string a(kLength, u'a'), b(kLength, u'b');
  // The kills are spread over a few writes' time, so that many land inside one.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Big", u"Value", a), ERROR_SUCCESS);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Big", u"Value", b), ERROR_SUCCESS);
  // Two writes were timed, so half the time stands for one.
  auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 2;
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 40; ++round) {
    // The kill moment counts from the child's first whole write.
    int written[2];
    ASSERT_EQ(pipe(written), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(written[0]);
      // Writes the two values in turn, "a" first, until the parent kills it; the loop has no other
      // normal end.
      for (int i = 0;; ++i) {
        WriteString(HKEY_CURRENT_USER, u"Software\\Big", u"Value", (i % 2) ? b : a);
        if (i == 0) {
          char byte = 1;
          if (write(written[1], &byte, 1) != 1) _exit(4);
          close(written[1]);
        }
      }
    }
    // With this end still open here, the read below would block for good if the child died before
    // writing its byte. Closed, the read returns 0 and the assertion reports it.
    close(written[1]);
    char byte = 0;
    ssize_t got;
    // A signal may interrupt the read without anything being wrong, so it is tried again.
    while ((got = read(written[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    close(written[0]);
    ASSERT_EQ(got, 1) << "round " << round << ": the writer wrote nothing";
    // 7 and 40 have no common factor, so the 40 rounds meet each remainder from 0 to 39 once. The
    // delay runs from 0.2 to 4.1 times a write: round 0 waits 2/10, round 1 waits 9/10.
    usleep(static_cast<useconds_t>(oneWrite.count() * ((round * 7) % 40 + 2) / 10));
    kill(child, SIGKILL);
    int status = 0;
    // The child has to be gone before the value is read, so that no write of its own can come
    // after the check.
    waitpid(child, &status, 0);
    std::u16string value = ReadString(HKEY_CURRENT_USER, u"Software\\Big", u"Value");
    ASSERT_TRUE(value == a || value == b) << "round " << round << ": length " << value.size();
    (value == a ? sawA : sawB)++;
  }
  EXPECT_GT(sawA, 0);  // the writer got through whole writes too
  // The lock died with the writer: this process can write again.
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Big", u"Value", a), ERROR_SUCCESS);
}

namespace {

// Gives only the status of an open, and closes the key at once when it succeeds.
LONG OpenStatus(const WCHAR* path) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status;
}

}  // namespace

// A hive that exists but cannot be read must not look like an empty one. A caller would then fall
// back to defaults, and a write could replace the stored settings with a nearly empty file.
TEST(Registry, HiveThatCannotBeReadFailsEveryCall) {
  struct Case {
    const char* what;
    bool descriptorLimit;  // else the hive's name is taken by a folder (a read error)
  } cases[] = {{"read error", false}, {"no descriptor left", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedConfigHome config;
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\S", u"ArticlesNumber", u"500"), ERROR_SUCCESS);
    HKEY key = nullptr;
    // Opened while the hive is still readable, so the query and the set below fail because of the
    // hive and not for lack of a key.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\S", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::string hive = config.Folder() + "/HKCU.reg";
    std::string before = FileText(hive);
    // The results are only collected while the fault is in place and checked after it is undone,
    // as reading the hive for the checks needs a descriptor too.
    LONG open, query, set;
    {
      rlimit old{};
      getrlimit(RLIMIT_NOFILE, &old);
      if (c.descriptorLimit) {
        // Descriptors already open go on working, but no new one can be had. Only the soft limit
        // is lowered; the hard one stays, so the old value can be set again.
        rlimit none = {0, old.rlim_max};
        setrlimit(RLIMIT_NOFILE, &none);
      } else {
        std::filesystem::rename(hive, hive + ".aside");
        // A folder under the hive's name can be opened for reading, but reading from it fails,
        // which gives an error other than "not found".
        std::filesystem::create_directory(hive);
      }
      open = OpenStatus(u"Software\\S");
      DWORD type = 0, size = 0;
      query = RegQueryValueEx(key, u"ArticlesNumber", nullptr, &type, nullptr, &size);
      DWORD value = 1;
      set = RegSetValueEx(key, u"Other", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
      if (c.descriptorLimit) {
        setrlimit(RLIMIT_NOFILE, &old);
      } else {
        std::filesystem::remove(hive);
        std::filesystem::rename(hive + ".aside", hive);
      }
    }
    for (LONG status : {open, query, set}) {
      EXPECT_NE(status, ERROR_SUCCESS);
      EXPECT_NE(status, ERROR_FILE_NOT_FOUND);  // not "no such setting": the caller must not take a default
    }
    if (c.descriptorLimit) EXPECT_EQ(query, ERROR_TOO_MANY_OPEN_FILES);
    // The failed set must not have touched the stored file.
    EXPECT_EQ(FileText(hive), before);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\S", u"ArticlesNumber"), u"500");
    RegCloseKey(key);
  }
}

TEST(Registry, LineThatDoesNotParseEndsItsKeyAndIsKeptBeforeAWrite) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"header without ]", "[Software\\\\A]\n\"Keep\"=\"a\"\n[Software\\\\B\n\"Stray\"=\"s\"\n[Software\\\\C]\n\"C\"=\"c\"\n"},
      {"cut value line", "[Software\\\\A]\n\"Keep\"=\"a\"\n\"Cut\"=dwo\n\"Stray\"=\"s\"\n[Software\\\\C]\n\"C\"=\"c\"\n"},
      {"all garbage", "\x01\x02garbage\nmore garbage\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedConfigHome config;
    std::string hive = config.Folder() + "/HKCU.reg";
    // Brings the hive into being through the registry itself, before its contents are replaced by
    // the damaged text.
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\Z", u"Z", u"z"), ERROR_SUCCESS);
    { std::ofstream(hive, std::ios::binary | std::ios::trunc) << c.text; }
    LONG status;
    // "Stray" follows a line that does not parse, so its key is uncertain. It must not be counted
    // to A, the last key that was read whole.
    ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Stray", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    // This write rewrites the hive, which would lose the lines that did not parse. The copy
    // checked next has to hold the old text byte for byte.
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\New", u"N", u"n"), ERROR_SUCCESS);
    EXPECT_EQ(FileText(hive + ".damaged"), c.text);
    ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Stray", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    // The text that is all garbage has no whole key, so there is nothing to find again.
    if (std::string(c.text).find("Keep") != std::string::npos) {
      EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\A", u"Keep"), u"a");
      EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\C", u"C"), u"c");
    }
    // The rewritten hive is whole: the next write keeps no second copy.
    ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\New", u"M", u"m"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(hive + ".damaged-2"));
  }
}

// A lock that is never released must make a write fail with ERROR_TIMEOUT after a limited wait
// instead of blocking the program for good.
TEST(Registry, StoppedLockHolderBoundsTheWrite) {
  ScopedConfigHome config;
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\L", u"V", u"before"), ERROR_SUCCESS);
  std::string lock = config.Folder() + "/HKCU.reg.lock";
  // The child reports through this pipe once it holds the lock. Without that, the write could get
  // there first and succeed.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Another program takes the lock and never lets it go (as a stopped one would).
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    char taken = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
    (void)!write(ready[1], &taken, 1);
    for (;;) pause();
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\L", u"V", u"during"), ERROR_TIMEOUT);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(20));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\L", u"V"), u"before");  // reads need no lock
  // The death of the holder is all that frees the lock, and waiting for it makes sure that this
  // has happened before the next write.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\L", u"V", u"after"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\L", u"V"), u"after");
}

TEST(Registry, WriteRemovesTemporariesOfKilledWritesOnly) {
  ScopedConfigHome config;
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\T", u"V", u"1"), ERROR_SUCCESS);
  std::string hive = config.Folder() + "/HKCU.reg";
  // Nobody holds a lock on these, which is what marks them as left over.
  for (const char* stale : {".tmp", ".Ab12Cd.tmp", ".XyZ987.tmp"})
    std::ofstream(hive + stale) << "left by a killed write";
  // A temporary that a writer holds is its own.
  std::string live = hive + ".Live00.tmp";
  std::ofstream(live) << "being written";
  // flock belongs to the open file, not to the process. The registry code opens the file anew and
  // so finds it locked, although both run in this process.
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(WriteString(HKEY_CURRENT_USER, u"Software\\T", u"V", u"2"), ERROR_SUCCESS);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(config.Folder()))
    if (entry.path().extension() == ".tmp") left.push_back(entry.path().filename().string());
  // The three leftovers are gone, the locked one is untouched, and the write has left no temporary
  // of its own.
  EXPECT_EQ(left, std::vector<std::string>{"HKCU.reg.Live00.tmp"});
  close(held);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\T", u"V"), u"2");
}
