// What the option-page tests share: a settings home of their own, a screen, answers to the message boxes, and a
// run of one page with steps before OK or Cancel.
#pragma once

#include <gtest/gtest.h>

#include <aygshell.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "../src/OptionSettings.h"
#include "OptionPages.h"
#include "OptionsTestHooks.h"
#include "ScreenDriver.h"
#include "StorageMove.h"
#include "TempFolder.h"
#include "TouchEdition.h"
#include "WindowSystem.h"

struct Screen {
  int width, height, dpi;
  bool touch;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (touch ? "-touch" : "-keys");
  }
};

inline const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {240, 320, 96, true}, {480, 640, 192, true}, {240, 320, 96, false}, {480, 640, 192, false}};
  return screens;
}

class OptionsTest : public ::testing::Test {
protected:
  OptionsTest() {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans", 1);
    g_bTouchEdition = 1;
    SetOptionsMessageHook([this](const CString& text, UINT type) {
      messages.push_back(text);
      return answer ? answer(text, type) : IDOK;
    });
  }
  ~OptionsTest() override {
    SetOptionsMessageHook(nullptr);
    SetOptionsUpdateStateQuery(nullptr);
    SetDataRootChangedHandler(nullptr);
    SetStorageMovePhaseHook(nullptr);
    SetStorageCopyFault(nullptr);
    SetChannelListFileQuery(nullptr);
    shell::SetMenuBarFailure(false);
    g_bTouchEdition = 1;
  }

  // True when the settings key holds nothing.
  static bool NothingStored() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Ketterby\\Tarvel Touch\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return true;
    DWORD values = 0;
    RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return values == 0;
  }

  static std::string ShotPath(const std::string& name) {
    std::string folder = "options-screens";
    mkdir(folder.c_str(), 0755);
    return folder + "/" + name + ".png";
  }

  // Compares the page's own window (the shell's bars left out) with goldens/NAME.png; TARVEL_UPDATE_GOLDENS=1
  // writes it. On a difference the page is saved as options-screens/NAME-actual.png.
  static void ExpectPageGolden(HWND page, const std::string& name) {
    RECT area;
    ::GetWindowRect(page, &area);
    std::vector<uint32_t> pixels = ScreenDriver::Capture(area);
    int width = area.right - area.left, height = area.bottom - area.top;
    std::string golden = std::string(TARVEL_SOURCE_DIR) + "/app/options/tests/goldens/" + name + ".png";
    const char* update = getenv("TARVEL_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
      EXPECT_TRUE(ScreenDriver::SavePng(golden, width, height, pixels));
      return;
    }
    int goldenWidth = 0, goldenHeight = 0;
    std::vector<uint32_t> expected;
    bool same = ScreenDriver::LoadPng(golden, &goldenWidth, &goldenHeight, &expected) && goldenWidth == width &&
                goldenHeight == height && expected == pixels;
    if (!same) ScreenDriver::SavePng(ShotPath(name + "-actual"), width, height, pixels);
    EXPECT_TRUE(same) << "the page differs from " << golden;
  }

  // The layout and the screen a page is made for: its constructor reads both (the soft-key font's size).
  static void Prepare(const Screen& screen) {
    g_bTouchEdition = screen.touch ? 1 : 0;
    user::ConfigureScreen(screen.width, screen.height, screen.dpi);
  }

  // Runs the page on the screen: steps, a picture named shot (when given), then OK (ok) or Cancel.
  INT_PTR Run(CDialog& page, const Screen& screen, std::function<void()> steps, bool ok,
              const std::string& shot = "") {
    g_bTouchEdition = screen.touch ? 1 : 0;
    ScreenDriver driver(screen.width, screen.height, screen.dpi);
    driver.Add(ScreenDriver::Call([&] {
      if (steps) steps();
    }));
    if (!shot.empty())
      driver.Add(ScreenDriver::Call([&] { EXPECT_TRUE(ScreenDriver::SaveScreen(ShotPath(shot))); }, "shot"));
    driver.Add(ScreenDriver::Call([&] {
      if (page.m_hWnd) page.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
    }));
    return page.DoModal();
  }

  std::vector<CString> messages;
  std::function<int(const CString&, UINT)> answer;
  ScopedConfigHome home;
};

inline const Screen kSmall{240, 320, 96, true};
