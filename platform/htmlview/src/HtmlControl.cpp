// The viewer's two window classes: the frame F ("DISPLAYCLASS", which takes the messages and draws the border) and
// its page child V (painting, scrolling, pen and keys).
#include <memory>

#include "HtmlContainer.h"
#include "HtmlViewer.h"
#include "RemoteLoader.h"
#include "Screen.h"
#include "htmlctrl.h"

#include "BuiltInModules.h"

using htmlview::HtmlViewer;

namespace {

constexpr const char16_t* kPageClass = u"DISPLAYCLASS page";
// The page's child id, passed as the menu argument when FrameProc creates it, so that PlacePage
// can find the window again with GetDlgItem.
constexpr int kPageId = 1;
#define TARVEL_DLGC_WANTARROWS 0x0001
#define TARVEL_DLGC_WANTCHARS 0x0080

// Border width in whole pixels, at least one: 96 dpi gives 1, 144 still gives 1 by integer
// division, 192 gives 2.
int Border() { return std::max(1, Screen::Get().Dpi() / 96); }

// Returns a copy of the shared pointer, so a viewer stays alive for the whole message even when
// the host destroys the frame inside it. Null before WM_CREATE has stored the holder and after
// WM_NCDESTROY has cleared it.
std::shared_ptr<HtmlViewer> ViewerOf(HWND frame) {
  auto* holder = reinterpret_cast<std::shared_ptr<HtmlViewer>*>(GetWindowLongPtr(frame, GWL_USERDATA));
  return holder ? *holder : nullptr;
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<HtmlViewer> viewer = ViewerOf(GetParent(window));
  // Messages sent while the page is still being created find no holder, and after Detach the
  // viewer's view is null; both cases take the default handling.
  if (!viewer || viewer->View() != window) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background as erased: Paint fills what it needs itself, so a separate erase
      // would only flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      viewer->Paint(dc, ps.rcPaint);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_SIZE:
      // Showing or hiding the scroll bar inside Layout sends this message again; Layout ignores
      // that nested call.
      viewer->Layout();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      viewer->PenDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      viewer->PenMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      viewer->PenUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_KEYDOWN:
      if (viewer->Key(static_cast<UINT>(wParam))) return 0;
      break;
    case WM_VSCROLL:
      // Only the scroll code is taken from wParam; the viewer asks the window for the thumb's
      // position.
      viewer->Scroll(LOWORD(wParam));
      return 0;
    case htmlview::kRemotePictureMessage:
      // The message is just a wake-up: the viewer collects the pictures from the loader by its own
      // id.
      viewer->TakeRemotePictures();
      return 0;
    case WM_GETDLGCODE:
      // Asks a dialog to leave arrow keys and characters to the page instead of using them for
      // navigation.
      return TARVEL_DLGC_WANTARROWS | TARVEL_DLGC_WANTCHARS;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Insets the page by the border on each side: a 200 by 100 client with a border of 1 gives a 198
// by 98 page at (1, 1). A frame smaller than its borders gives size 0, not a negative one.
void PlacePage(HWND frame) {
  HWND page = GetDlgItem(frame, kPageId);
  if (!page) return;
  RECT r;
  GetClientRect(frame, &r);
  int b = Border();
  MoveWindow(page, b, b, std::max(0, static_cast<int>(r.right) - 2 * b), std::max(0, static_cast<int>(r.bottom) - 2 * b),
             TRUE);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
    HWND page = CreateWindowEx(0, kPageClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kPageId)), create->hInstance, nullptr);
    // Returning -1 makes the frame's creation fail. No holder is stored yet, so WM_NCDESTROY has
    // nothing to delete.
    if (!page) return -1;
    // The window owns one reference through this heap holder. The viewer must live in a shared_ptr
    // because its methods call shared_from_this.
    auto* holder = new std::shared_ptr<HtmlViewer>(std::make_shared<HtmlViewer>(window, page));
    SetWindowLongPtr(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(holder));
    // Comes after the holder is stored, so that the page's WM_SIZE already finds its viewer.
    PlacePage(window);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    auto* holder = reinterpret_cast<std::shared_ptr<HtmlViewer>*>(GetWindowLongPtr(window, GWL_USERDATA));
    // Cleared before Detach, so that messages arriving during the teardown find no viewer.
    SetWindowLongPtr(window, GWL_USERDATA, 0);
    if (holder) {
      (*holder)->Detach();
      // Drops the window's reference only; a call further up the stack may still hold the detached
      // viewer.
      delete holder;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  std::shared_ptr<HtmlViewer> viewer = ViewerOf(window);
  if (!viewer) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_SETTEXT:
      viewer->SetText(reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case DTM_ADDTEXTW:
      viewer->AddText(reinterpret_cast<LPCWSTR>(lParam));
      return 0;
    case DTM_ADDTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (text) viewer->AddText(htmlview::Utf16(text, strlen(text)).c_str());
      return 0;
    }
    case DTM_ENDOFSOURCE:
      viewer->EndOfSource();
      return 0;
    case DTM_SETIMAGE:
      return viewer->SetImage(reinterpret_cast<const INLINEIMAGEINFO*>(lParam));
    case DTM_CLEAR:
      viewer->Clear();
      return 0;
    case DTM_ENABLESCRIPTING:
      viewer->SetScripting(lParam != 0);  // kept; nothing ever runs
      return 0;
    case DTM_ZOOMLEVEL:
      viewer->SetZoom(static_cast<int>(lParam));
      return 0;
    case DTM_LAYOUTWIDTH:
      return viewer->LayoutWidth();
    case DTM_LAYOUTHEIGHT:
      return viewer->LayoutHeight();
    case DTM_REMOTEIMAGES:
      // Just the value 1 allows remote pictures; other values turn them off.
      viewer->SetRemoteImages(wParam == 1);
      return 0;
    case WM_SIZE:
      PlacePage(window);
      return 0;
    case WM_SETFOCUS:
      if (viewer->View()) SetFocus(viewer->View());
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      int b = Border();
      HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
      // Top, bottom, left and right strips, overlapping at the corners. The inside belongs to the
      // page window and is not painted here.
      RECT sides[4] = {{0, 0, r.right, b}, {0, r.bottom - b, r.right, r.bottom}, {0, 0, b, r.bottom},
                       {r.right - b, 0, r.right, r.bottom}};
      for (const RECT& side : sides) FillRect(dc, &side, brush);
      DeleteObject(brush);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (viewer->View()) return SendMessage(viewer->View(), message, wParam, lParam);
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Can be called repeatedly: each class is registered only when GetClassInfo does not find it, and
// FALSE means that a registration failed.
BOOL InitHTMLControl(HINSTANCE instance) {
  WNDCLASS page{};
  page.lpfnWndProc = PageProc;
  page.hInstance = instance;
  page.lpszClassName = kPageClass;
  WNDCLASS frame{};
  // A global class, so other modules of the process can create the frame by its class name.
  frame.style = CS_GLOBALCLASS;
  frame.lpfnWndProc = FrameProc;
  frame.hInstance = instance;
  frame.lpszClassName = DISPLAYCLASS;
  WNDCLASS existing;
  if (!GetClassInfo(instance, kPageClass, &existing) && !RegisterClass(&page)) return FALSE;
  if (!GetClassInfo(instance, DISPLAYCLASS, &existing) && !RegisterClass(&frame)) return FALSE;
  return TRUE;
}

namespace {
// "htmlview.dll": ordinal 1 is InitHTMLControl.
const bool g_registered = [] {
  // Runs during static initialization, so the module's entry is registered before main starts.
  tarvel::RegisterBuiltInModule(u"htmlview.dll", {{1, u"InitHTMLControl", reinterpret_cast<void*>(&InitHTMLControl)}});
  return true;
}();
}  // namespace

// Referenced by the link so that a program always carries the module.
extern "C" void TarvelHtmlViewModule() {}
