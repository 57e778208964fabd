/*
 * Runs the whole program inside the test process. SetUp builds the driver and a private data
 * folder, a test writes its channels and calls Start, then Run plays scripted steps through a
 * message loop until the quit it appended. The accessors walk from the application object down to
 * the channel control, so checks read live state. TearDown ends the program before it restores the
 * shared hooks, colour and platform type, then removes folder and driver.
 */
#include "AppScreenTest.h"

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <thread>

#include "COPMLXML.h"
#include "MessageBox.h"
#include "WindowSystem.h"
#include "aygshell.h"

// The last outline carries no counts, which the rows show as -1/-1.
const char kFixtureChannels[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
    "<outline text=\"News\">"
    "<outline text=\"Alpha Daily\" xmlUrl=\"http://127.0.0.1/alpha.xml\" uniqueID=\"1\" itemCount=\"12\""
    " newItemCount=\"3\" lastUpdateTime=\"2026-01-01 08:00:00\"/>"
    "<outline text=\"beta world report\" xmlUrl=\"http://127.0.0.1/beta.xml\" uniqueID=\"2\" itemCount=\"40\""
    " newItemCount=\"0\" lastUpdateTime=\"2025-12-31 22:15:00\"/></outline>"
    "<outline text=\"Sport\">"
    "<outline text=\"Gamma Scores\" xmlUrl=\"http://127.0.0.1/gamma.xml\" uniqueID=\"3\" itemCount=\"5\""
    " newItemCount=\"5\"/>"
    "<outline text=\"delta\" xmlUrl=\"http://127.0.0.1/delta.xml\" uniqueID=\"4\"/></outline>"
    "</body></opml>";

void MainProgram::SetUp() {
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
  driver = std::make_unique<ScreenDriver>(layout.width, layout.height, layout.dpi);
  ::Screen::Get().SetPlatformType(layout.touch ? u"pocketpc" : u"smartphone");
  g_bTouchEdition = 1;
  // Kept for TearDown, as a test may change this process-wide colour.
  highlight = GetSysColor(COLOR_HIGHLIGHT);
  folder = std::make_unique<AppTestFolder>();
  shell::SetGestureAnswer(-1);
  SetMessageBoxHook(nullptr);
  TakeMessageBoxCalls();
}

// Can be called twice: after the first call app is null and just the queue is drained.
// ExitInstance runs after the window is gone, and is skipped when InitInstance failed.
void MainProgram::Stop() {
  if (app) {
    CWnd* main = app->m_pMainWnd;
    if (main && ::IsWindow(main->m_hWnd)) main->DestroyWindow();
    app->m_pMainWnd = nullptr;
    if (started) app->ExitInstance();
    app.reset();
    started = false;
  }
  // The frame's end posts the quit: nothing of this run reaches the next one's loop.
  MSG left;
  while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

void MainProgram::TearDown() {
  // Taken before Stop, while the failing test's windows are still on the screen.
  if (HasFailure()) SaveScreen(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-failed");
  Stop();
  SetMessageBoxHook(nullptr);
  shell::SetGestureAnswer(-1);
  SetHeadlineListRunner(nullptr);
  g_bTouchEdition = 1;
  user::SetSysColor(COLOR_HIGHLIGHT, highlight);
  ::Screen::Get().SetPlatformType(u"pocketpc");
  folder.reset();
  driver.reset();
}

void MainProgram::WriteChannels(const std::string& text) { WriteText(folder->Data("Channels.opml"), text); }

void MainProgram::Start(const CString& commandLine) {
  app = std::make_unique<CTarvelApp>();
  app->m_strCommandLine = commandLine;
  // A failed assertion returns from Start alone, leaving started false; the calling test goes on.
  ASSERT_TRUE(app->InitInstance());
  started = true;
}

void MainProgram::Run(std::vector<ScreenDriver::Step> steps, bool softKeys) {
  // The quit is appended here, so each Run ends by itself and a test can call Run again.
  steps.push_back(ScreenDriver::Advance(1000));
  steps.push_back(ScreenDriver::Quit());
  driver->Script(std::move(steps));
  // The program's pump: each message through the pre-translate walk first.
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0)) {
    if (app && app->PreTranslateMessage(&message)) continue;
    if (softKeys && user::TranslateSoftKey(&message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  EXPECT_EQ(driver->Failure(), "");
}

std::string MainProgram::SaveScreen(const std::string& name) {
  std::string path = name + "-" + LayoutName(layout) + ".png";
  ScreenDriver::SaveScreen(path);
  return path;
}

void MainProgram::ExpectGolden(const std::string& name) {
  std::string message;
  EXPECT_TRUE(ScreenDriver::MatchesGolden(std::string(APP_GOLDEN_DIR) + "/" + name + "-" + LayoutName(layout) + ".png",
                                          &message))
      << message;
  SaveScreen(name);
}

// A null anywhere in this chain passes on down, which Rows reports as text; RowPoint and
// ScreenPoint need an open screen.
CMainFrame* MainProgram::Frame() const { return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr; }
CChildView* MainProgram::View() const { return Frame() ? &Frame()->m_wndView : nullptr; }
CChannelListDlg* MainProgram::Screen() const { return View() ? View()->m_pChannelList : nullptr; }
CTouchChannelCtrl* MainProgram::Channels() const { return Screen() ? Screen()->m_pChannelCtrl : nullptr; }

POINT MainProgram::ScreenPoint(int clientX, int clientY) const {
  POINT point = {clientX, clientY};
  ClientToScreen(Screen()->m_hWnd, &point);
  return point;
}

POINT MainProgram::RowPoint(int row) const {
  CTouchChannelCtrl* ctrl = Channels();
  int pitch = ctrl->Pitch();
  // Assumes an unscrolled list: with a pitch of 40, row 1 has its middle 40 + 20 = 60 below the
  // header.
  return ScreenPoint(Scaled(60), Screen()->HeaderHeight() + row * pitch + pitch / 2);
}

std::string MainProgram::Rows() const {
  std::string out;
  CTouchChannelCtrl* ctrl = Channels();
  if (!ctrl) return "(no control)";
  for (int i = 0; i < ctrl->count; ++i) {
    if (i) out += " ";
    out += Narrow(ctrl->Row(i)->name) + "(" + std::to_string(ctrl->Row(i)->itemCount) + "/" +
           std::to_string(ctrl->Row(i)->newItemCount) + ")";
  }
  return out;
}

std::string MainProgram::StoredAttribute(const char* url, const char* name) const {
  // A second store read from the file shows what was saved, not what the program holds in memory.
  COPMLXML store(nullptr, nullptr, 0);
  store.LoadAndWalk(folder->DataPhone("Channels.opml"));
  CString value = u"(none)";
  if (!store.GetChannelAttribute(CString(url), CString(name), value)) return "(no channel)";
  return Narrow(value);
}

LRESULT MainProgram::SendFromWorker(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::atomic<bool> done{false};
  LRESULT result = 0;
  // The send must come from another thread, and this one has to keep waiting for messages: a plain
  // join here would deadlock on a window this thread owns. The 10 ms limit lets the loop notice
  // done without input.
  std::thread worker([&] {
    result = ::SendMessage(window, message, wParam, lParam);
    done = true;
  });
  while (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  worker.join();
  return result;
}
