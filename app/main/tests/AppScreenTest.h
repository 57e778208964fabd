// The main program inside the test process on the headless screen: a settings home and data root of the test's
// own, the screen and layout of the test's parameter, the application object made and started by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CChannelListDlg.h"
#include "CChildView.h"
#include "CMainFrame.h"
#include "CTarvelApp.h"
#include "Screen.h"
#include "ScreenDriver.h"
#include "TouchEdition.h"

struct ScreenLayout {
  int width;
  int height;
  int dpi;
  bool touch;
};

inline std::string LayoutName(const ScreenLayout& layout) {
  return std::string(layout.touch ? "touch" : "softkeys") + "-" + std::to_string(layout.width) + "x" +
         std::to_string(layout.height) + "-" + std::to_string(layout.dpi);
}

inline std::vector<ScreenLayout> AllLayouts() {
  return {{480, 640, 192, true}, {240, 320, 96, true}, {480, 640, 192, false}, {240, 320, 96, false}};
}

struct LayoutNamer {
  std::string operator()(const ::testing::TestParamInfo<ScreenLayout>& info) const {
    std::string name = LayoutName(info.param);
    for (char& c : name)
      if (c == '-') c = '_';
    return name;
  }
};

// Two categories and four channels.
extern const char kFixtureChannels[];

class MainProgram : public ::testing::TestWithParam<ScreenLayout> {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes Channels.opml into the data root.
  void WriteChannels(const std::string& text = kFixtureChannels);
  // Makes the application object and runs InitInstance (TRUE expected).
  void Start(const CString& commandLine = CString());
  // Ends the application object as the process end would (the main window destroyed, ExitInstance when started).
  void Stop();
  // Runs the steps, then a second of idle time, on the driver; the program's windows stay. With softKeys the pump
  // takes the soft keys after the pre-translate walk, as the program's own does.
  void Run(std::vector<ScreenDriver::Step> steps, bool softKeys = false);
  // Compares the screen with the golden of this layout (name-LAYOUT.png); the screen is saved on a difference.
  void ExpectGolden(const std::string& name);
  // Saves the screen beside the tests (name-LAYOUT.png).
  std::string SaveScreen(const std::string& name);

  CMainFrame* Frame() const;
  CChildView* View() const;
  CChannelListDlg* Screen() const;
  CTouchChannelCtrl* Channels() const;
  // Pen positions: the middle of a row on the screen, the bottom band, the header band.
  POINT RowPoint(int row) const;
  POINT ScreenPoint(int clientX, int clientY) const;
  int Scaled(int v) const { return v * layout.dpi / 96; }
  std::string Rows() const;
  // A channel's attribute as the data root's Channels.opml holds it; "(none)" without the attribute, "(no channel)"
  // without the channel.
  std::string StoredAttribute(const char* url, const char* name) const;
  // SendMessage from a worker thread, as the update engine sends; this thread serves it meanwhile.
  static LRESULT SendFromWorker(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  ScreenLayout layout = GetParam();
  std::unique_ptr<ScreenDriver> driver;
  std::unique_ptr<AppTestFolder> folder;
  std::unique_ptr<CTarvelApp> app;
  bool started = false;
  COLORREF highlight = 0;
};
