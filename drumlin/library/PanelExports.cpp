// The library's five entry points, as the panel manager binds them, and its load-time entry.
#include <cstring>
#include <string>

#include <windows.h>

#include "COrxException.h"
#include "MessageBox.h"
#include "PanelConfig.h"
#include "PanelTarget.h"
#include "PanelWindow.h"

HINSTANCE g_module = nullptr;

// The dialog manager's end of a modal dialog, when the host's platform has one.
BOOL EndDialog(HWND dialog, INT_PTR result) __attribute__((weak));

namespace {

// Where the panel manager's creation record holds what the panel reads.
const size_t kNameOffset = 0;
const size_t kNameUnits = 38;  // the name field ends where the next field begins
const size_t kEnabledOffset = 76;
const size_t kKindOffset = 86;
const WORD kPanelKind = 0x004E;
const DWORD kPanelStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const DWORD kPanelValue = 100;

__attribute__((constructor)) void AttachLibrary() { g_module = _AtlBaseModule.GetModuleInstance(); }

std::u16string RecordName(const BYTE* record) {
  std::u16string name;
  for (size_t i = 0; i < kNameUnits; ++i) {
    WCHAR unit;
    std::memcpy(&unit, record + kNameOffset + i * sizeof(WCHAR), sizeof(unit));
    if (!unit) break;
    name.push_back(unit);
  }
  return name;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HWND CreatePanelWindow(const BYTE* record, HWND parent) {
  if (!record) return nullptr;
  try {
    DWORD enabled;
    WORD kind;
    std::memcpy(&enabled, record + kEnabledOffset, sizeof(enabled));
    std::memcpy(&kind, record + kKindOffset, sizeof(kind));
    if (enabled == 0 || kind != kPanelKind) return nullptr;

    if (g_currentPanel && g_currentPanel->m_hWnd) g_currentPanel->DestroyWindow();
    PanelWindow* panel = new PanelWindow;
    LookupPanelConfig(RecordName(record));
    HWND window = panel->Create(parent, CWindow::rcDefault, nullptr, kPanelStyle, 0);
    if (!window && g_currentPanel == panel) delete panel;  // no window, so no final message deletes it
    return window;
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) INT_PTR PanelDialogProc(HWND window, UINT message, WPARAM wParam,
                                                               LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    if (EndDialog) EndDialog(window, IDOK);
    return TRUE;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

__attribute__((visibility("default"))) LONG DestroyPanelWindow(BOOL destroy, DWORD) {
  if (g_currentPanel && destroy && g_currentPanel->m_hWnd) g_currentPanel->DestroyWindow();
  return 0;
}

__attribute__((visibility("default"))) HRESULT PanelNotSupported() { return E_FAIL; }

__attribute__((visibility("default"))) LONG GetPanelValue(DWORD* value) {
  if (value) *value = kPanelValue;
  return 0;
}

}  // extern "C"
