/*
 * Finds a panel's registry entry by name and leaves its program, window class and process in the
 * shared g_panelConfig, which is cleared first so that a failed open or a missing entry leaves
 * those three empty.
 */
#include "PanelConfig.h"

#include "RegistryKey.h"

PanelConfig g_panelConfig;

const WCHAR kPanelsKey[] = u"Software\\Varnholt\\PanelManager\\Panels";

void LookupPanelConfig(const std::u16string& name) {
  g_panelConfig.Name = name;
  // An unknown name must not keep the program of the panel looked up before it.
  g_panelConfig.Path.clear();
  g_panelConfig.Class.clear();
  g_panelConfig.Process.clear();

  RegistryKey panels;
  if (!panels.Open(HKEY_LOCAL_MACHINE, kPanelsKey, FALSE, FALSE, KEY_ALL_ACCESS)) return;
  for (BOOL more = panels.EnumFirstSubKey(); more; more = panels.EnumNextSubKey()) {
    RegistryKey panel;
    if (!panel.Open(panels.Handle(), panels.SubKeyName().c_str(), FALSE, FALSE, KEY_ALL_ACCESS)) continue;
    // The "Name" value decides, not the subkey's own name; the first match ends the scan.
    if (panel.ReadString(u"Name", u"") != name) continue;
    g_panelConfig.Path = panel.ReadString(u"Path", u"");
    g_panelConfig.Class = panel.ReadString(u"Class", u"");
    g_panelConfig.Process = panel.ReadString(u"Process", u"");
    return;
  }
}
