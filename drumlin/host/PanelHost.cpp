// PanelHost: the home screen that stands for the phone's panel manager. It keeps the panel entries in the registry
// (Tarvel's is written when there is none), shows a home-screen window, loads the panel plug-in from the program
// folder and makes the Tarvel panel on it. A tap on the home screen gives the panel the focus, the keys F1 to F4
// send it the host's messages 0x1788 to 0x178B; closing the home screen destroys the panel and ends the host.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <windows.h>

#include "Files.h"
#include "WinUser.h"

namespace {

const WCHAR kPanelsKey[] = u"Software\\Varnholt\\PanelManager\\Panels";
const WCHAR kPanelName[] = u"Tarvel";
const WCHAR kHomeClass[] = u"PanelHostHome";
const UINT kFirstHostMessage = 0x1788;

typedef HWND (*CreatePanelWindowProc)(const BYTE* record, HWND parent);
typedef LONG (*DestroyPanelWindowProc)(BOOL destroy, DWORD unused);

CreatePanelWindowProc g_createPanel = nullptr;
DestroyPanelWindowProc g_destroyPanel = nullptr;
HWND g_panel = nullptr;

std::u16string ProgramFolder() {
  WCHAR file[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, file, MAX_PATH);
  std::u16string path(file, length);
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool WriteText(HKEY key, const WCHAR* name, const std::u16string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

// Whether a subkey of the panels key carries the name.
bool HasEntry(HKEY panels, const WCHAR* wanted) {
  WCHAR subKey[261];
  for (DWORD index = 0;; ++index) {
    DWORD length = 261;
    if (RegEnumKeyEx(panels, index, subKey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    HKEY panel;
    if (RegOpenKeyEx(panels, subKey, 0, KEY_READ, &panel) != ERROR_SUCCESS) continue;
    WCHAR name[261] = {0};
    DWORD size = sizeof(name) - sizeof(WCHAR), type = 0;
    bool match = RegQueryValueEx(panel, u"Name", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) ==
                     ERROR_SUCCESS &&
                 type == REG_SZ && std::u16string(name) == wanted;
    RegCloseKey(panel);
    if (match) return true;
  }
}

// Tarvel's entry: the program in this folder; its window's program file is the folder's "Tarvel".
bool EnsureTarvelEntry(const std::u16string& folder) {
  HKEY panels;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPanelsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &panels, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  if (!HasEntry(panels, kPanelName)) {
    HKEY entry;
    ok = RegCreateKeyEx(panels, kPanelName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr) ==
         ERROR_SUCCESS;
    if (ok) {
      ok = WriteText(entry, u"Name", kPanelName) && WriteText(entry, u"Path", folder + u"\\Tarvel.exe") &&
           WriteText(entry, u"Class", u"WCE_TarvelMainWnd") && WriteText(entry, u"Process", folder + u"\\Tarvel");
      RegCloseKey(entry);
    }
  }
  RegCloseKey(panels);
  return ok;
}

LRESULT CALLBACK HomeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      if (g_panel && IsWindow(g_panel)) SendMessage(g_panel, WM_SETFOCUS, reinterpret_cast<WPARAM>(window), 0);
      return 0;
    case WM_KEYDOWN:
      if (wParam >= VK_F1 && wParam <= VK_F4 && g_panel && IsWindow(g_panel))
        SendMessage(g_panel, kFirstHostMessage + static_cast<UINT>(wParam - VK_F1), 0, 0);
      return 0;
    case WM_CLOSE:
      if (g_destroyPanel) g_destroyPanel(TRUE, 0);
      g_panel = nullptr;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main() {
  std::u16string folder = ProgramFolder();
  if (!EnsureTarvelEntry(folder)) return 1;

  WNDCLASS wc{};
  wc.lpfnWndProc = HomeProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHomeClass;
  RegisterClass(&wc);
  HWND home = CreateWindowEx(0, kHomeClass, u"Home", WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                             GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  if (!home) return 1;

  std::string library = PhonePathToLinux((folder + u"\\libDrumlin.so").c_str());
  void* plugin = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return 1;
  g_createPanel = reinterpret_cast<CreatePanelWindowProc>(dlsym(plugin, "CreatePanelWindow"));
  g_destroyPanel = reinterpret_cast<DestroyPanelWindowProc>(dlsym(plugin, "DestroyPanelWindow"));
  if (!g_createPanel || !g_destroyPanel) return 1;

  // The creation record: the panel's name, the two fields the plug-in checks.
  BYTE record[128] = {0};
  std::memcpy(record, kPanelName, sizeof(kPanelName));
  DWORD enabled = 1;
  WORD kind = 0x004E;
  std::memcpy(record + 76, &enabled, sizeof(enabled));
  std::memcpy(record + 86, &kind, sizeof(kind));
  g_panel = g_createPanel(record, home);

  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  if (g_panel) g_destroyPanel(TRUE, 0);
  dlclose(plugin);
  return 0;
}
