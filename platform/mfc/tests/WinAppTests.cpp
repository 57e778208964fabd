/*
 * Tests the registry profile of CWinApp, the locks and the worker threads with real processes and
 * threads. The profile tests work under a ScopedConfigHome: one compares the profile methods with
 * direct registry calls, the other reads while a forked child keeps rewriting the same values. The
 * remaining tests hold a section on a second thread and run a worker whose object the test itself
 * deletes.
 */
#include <gtest/gtest.h>
#include <afx.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TempFolder.h"

TEST(WinApp, ProfileAndDirectReadsMeetInOneKey) {
  ScopedConfigHome config;
  CWinApp app(u"Tarvel Touch");
  EXPECT_EQ(AfxGetApp(), &app);
  // With no registry key set, the read gives its default and the write below fails, as neither can
  // form a path.
  EXPECT_EQ(app.GetProfileInt(u"Settings", u"UseStorageCard", 7), 7u);  // no registry key yet
  EXPECT_FALSE(app.WriteProfileInt(u"Settings", u"UseStorageCard", 1));
  app.SetRegistryKey(u"Ketterby");
  EXPECT_EQ(std::u16string(app.m_pszRegistryKey), u"Ketterby");
  EXPECT_EQ(std::u16string(app.m_pszProfileName), u"Tarvel Touch");

  ASSERT_TRUE(app.WriteProfileInt(u"Settings", u"UseStorageCard", 1));
  ASSERT_TRUE(app.WriteProfileString(u"Settings", u"StorageCardName", u"Storage Card"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueEx(key, u"UseStorageCard", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 1u);
  WCHAR text[MAX_PATH] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueEx(key, u"StorageCardName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::u16string(text), u"Storage Card");
  RegCloseKey(key);

  // Written directly, read through the profile.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Ketterby\\Tarvel Touch\\Pellum", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const WCHAR user[] = u"reader@example.org";
  RegSetValueEx(key, u"User", 0, REG_SZ, reinterpret_cast<const BYTE*>(user), sizeof user);
  value = 300;
  RegSetValueEx(key, u"Interval", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  // Section and entry names match without regard to case.
  EXPECT_EQ(app.GetProfileString(u"pellum", u"user").GetString(), std::u16string(user));
  EXPECT_EQ(app.GetProfileInt(u"Pellum", u"Interval", 0), 300u);
  EXPECT_EQ(app.GetProfileInt(u"Pellum", u"User", 5), 5u);  // not a DWORD
  EXPECT_EQ(std::u16string(app.GetProfileString(u"Pellum", u"Missing", u"dflt")), u"dflt");
  EXPECT_TRUE(app.GetProfileString(u"Nowhere", u"Missing").IsEmpty());

  // A null value deletes the entry, and a null entry further down deletes the whole section, so
  // the reads that follow fall back to their defaults.
  EXPECT_TRUE(app.WriteProfileString(u"Pellum", u"User", nullptr));
  EXPECT_EQ(std::u16string(app.GetProfileString(u"Pellum", u"User", u"gone")), u"gone");
  EXPECT_TRUE(app.WriteProfileString(u"Pellum", nullptr, nullptr));
  EXPECT_EQ(app.GetProfileInt(u"Pellum", u"Interval", 1), 1u);
}

TEST(WinApp, ProfileReadWhileAnotherProcessResizesTheValue) {
  ScopedConfigHome config;
  CWinApp app(u"Tarvel Touch");
  app.SetRegistryKey(u"Ketterby");
  // The two texts take 20 and 6000 bytes, so a buffer sized for the short one is too small for the
  // long one.
  const std::u16string shortText(10, u's'), longText(3000, u'l');
  ASSERT_TRUE(app.WriteProfileString(u"Settings", u"Name", shortText.c_str()));
  ASSERT_TRUE(app.WriteProfileBinary(u"Settings", u"Blob", reinterpret_cast<const BYTE*>(shortText.data()), 20));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child never leaves this loop and so never returns into the test framework; the parent ends
  // it with SIGKILL.
  if (child == 0) {
    for (int i = 0;; ++i) {
      const std::u16string& text = i % 2 ? shortText : longText;
      app.WriteProfileString(u"Settings", u"Name", text.c_str());
      app.WriteProfileBinary(u"Settings", u"Blob", reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<UINT>(text.size() * 2));
    }
  }
  int misses = 0;
  for (int i = 0; i < 1500; ++i) {
    std::u16string got(app.GetProfileString(u"Settings", u"Name", u"default").GetString());
    // Anything but one whole text, such as a mix, a cut or the default, counts as a miss.
    if (got != shortText && got != longText) ++misses;
    BYTE* data = nullptr;
    UINT bytes = 0;
    if (!app.GetProfileBinary(u"Settings", u"Blob", &data, &bytes) || (bytes != 20 && bytes != 6000)) ++misses;
    delete[] data;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(misses, 0);
}

TEST(WinApp, TimedSectionLockTakesAFreedSectionWhileTheClockStands) {
  // The platform clock stands still from here on, so Lock(1000) can succeed only by noticing the
  // release, which comes about 30 ms later in real time.
  PlatformClock::SetFixed(FILETIME{0, 30000000});
  CCriticalSection section;
  std::atomic<bool> held{false};
  std::thread holder([&] {
    section.Lock();
    // Set only after Lock, so the main thread cannot try before the section is taken.
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    section.Unlock();
  });
  while (!held) std::this_thread::yield();
  EXPECT_TRUE(section.Lock(1000));  // no clock advance needed
  section.Unlock();
  holder.join();
  PlatformClock::UseReal();
}

namespace {
std::atomic<int> g_ran{0};
UINT Worker(LPVOID parameter) {
  g_ran += *static_cast<int*>(parameter);
  return 0;
}
}  // namespace

TEST(WinApp, SyncObjectsAndWorkerThread) {
  CCriticalSection section;
  {
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    // The same thread may lock again, but each Lock needs its own Unlock; the CSingleLock holds
    // the first one until the block ends.
    EXPECT_TRUE(section.Lock());  // recursive
    section.Unlock();
  }
  EXPECT_TRUE(section.Lock(0));
  section.Unlock();

  CEvent event(FALSE, TRUE);
  // A zero timeout polls, so this fails at once while the event is not set.
  EXPECT_FALSE(event.Lock(0));
  event.SetEvent();
  EXPECT_TRUE(event.Lock(0));

  // The worker reads add through a pointer, so it must stay alive until the wait below has
  // returned.
  int add = 5;
  // Starting suspended leaves time to clear m_bAutoDelete; otherwise the object and its handle
  // could be gone before the wait.
  CWinThread* thread = AfxBeginThread(Worker, &add, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_ran.load(), 5);
  delete thread;
}
