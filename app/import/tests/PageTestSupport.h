// What the page tests share: a window standing for the wizard that notes the messages the page sends it, the
// screens, answers to the message boxes, and a store on a data root of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CTVTFullScreenMenu.h"
#include "PhoneFolder.h"
#include "RgbaImage.h"
#include "TestWindows.h"
#include "COPMLXML.h"
#include "ImportPage.h"
#include "ScreenDriver.h"
#include "TouchEdition.h"
#include "WindowSystem.h"
#include "aygshell.h"

struct PageScreen {
  int width, height, dpi;
  bool touch;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (touch ? "-touch" : "-keys");
  }
};

inline const std::vector<PageScreen>& PageScreens() {
  static const std::vector<PageScreen> screens = {
      {240, 320, 96, true}, {480, 640, 192, true}, {240, 320, 96, false}, {480, 640, 192, false}};
  return screens;
}

// The wizard's side: a top-level window that notes WM_WIZARD_* and WM_CLOSE (which it does not act on).
class WizardStandIn {
public:
  WizardStandIn() {
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = &WizardStandIn::Proc;
      wc.lpszClassName = u"ImportTestWizard";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    int top = GetSystemMetrics(SM_CYMENU);
    hwnd = CreateWindow(u"ImportTestWizard", u"Tarvel", WS_POPUP | WS_VISIBLE, 0, top, width, height - top, nullptr,
                        nullptr, nullptr, nullptr);
    Current() = this;
  }
  ~WizardStandIn() {
    Current() = nullptr;
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  CWnd* Wnd() const { return CWnd::FromHandle(hwnd); }
  bool Got(UINT message) const {
    for (UINT m : messages)
      if (m == message) return true;
    return false;
  }

  HWND hwnd = nullptr;
  std::vector<UINT> messages;
  // Runs on WM_WIZARD_BACK_* (the wizard would delete the page there).
  std::function<void()> onBack;

private:
  static WizardStandIn*& Current() {
    static WizardStandIn* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WizardStandIn* self = Current();
    if (self && hwnd == self->hwnd) {
      if (message == WM_WIZARD_BACK_OPML || message == WM_WIZARD_BACK_TEMPLATES || message == WM_WIZARD_CHANNEL_ADDED ||
          message == WM_CLOSE) {
        self->messages.push_back(message);
        if (message != WM_WIZARD_CHANNEL_ADDED && message != WM_CLOSE && self->onBack) self->onBack();
        return 0;
      }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
};

// The wizard's modal loop: messages pass the pre-translate walk up to the wizard first.
inline void RunWizardLoop(HWND wizard) {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (CWnd::WalkPreTranslateTree(wizard, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class PageTest : public ::testing::Test {
protected:
  PageTest() {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    g_bTouchEdition = 1;
    StartImaging();
    Current() = this;
    SetImportMessageHook([](const CString& text, UINT type) {
      Current()->boxes.push_back(text);
      return IDOK;
    });
    list = folder.DataPhone("Channels.opml");
    store.SetPath(list, 0);
    store.CreateDefault();
  }
  ~PageTest() override {
    SetImportMessageHook(nullptr);
    SetChannelUrlKnownQuery(nullptr);
    g_bTouchEdition = 1;
    DestroyTestWindows();
    StopImaging();
    Current() = nullptr;
  }

  static void Loop(HWND wizard) { RunWizardLoop(wizard); }

  static PageTest*& Current() {
    static PageTest* current = nullptr;
    return current;
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = folder.Root() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static std::string ShotPath(const std::string& name) {
    std::string dir = "import-screens";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
  }

  // The page's menu area point of row (0 = first), for a tap.
  static POINT RowPoint(CImportPage& page, int row) {
    int pitch = page.Menu()->RowPitch();
    RECT window;
    ::GetWindowRect(page.m_hWnd, &window);
    int top = g_bTouchEdition ? page.m_dpiYForTests() * 52 / 96 : 29;
    return POINT{window.left + 20, window.top + top + row * pitch + pitch / 2};
  }

  // The addresses of the list's channels with their category, in order ("category|title|address").
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    COPMLXML reread(nullptr, nullptr, 0);
    if (!reread.LoadFile(list)) return out;
    TiXmlElement* body = reread.GetDocument()->RootElement()->FirstChildElement("body");
    Walk(body, "", out);
    return out;
  }

  AppTestFolder folder;
  COPMLXML store{nullptr, nullptr, 1};
  CString list;
  std::vector<CString> boxes;

private:
  static void Walk(TiXmlElement* node, const std::string& category, std::vector<std::string>& out) {
    if (!node) return;
    for (TiXmlElement* child = node->FirstChildElement("outline"); child; child = child->NextSiblingElement("outline")) {
      const char* url = child->Attribute("xmlUrl");
      const char* text = child->Attribute("text");
      if (url) out.push_back(category + "|" + (text ? text : "") + "|" + url);
      else Walk(child, text ? text : "", out);
    }
  }
};
