// The panel's registry entry: the program it stands for.
#pragma once

#include <string>

#include <windows.h>

struct PanelConfig {
  std::u16string Name;
  std::u16string Path;     // the program file started for the panel
  std::u16string Class;    // the window class of the target's main window
  std::u16string Process;  // the program file that owns the target window
};

// One for the process, empty while no lookup has matched.
extern PanelConfig g_panelConfig;

// Finds the entry whose "Name" is exactly name; without one, Path, Class and Process are empty.
void LookupPanelConfig(const std::u16string& name);

extern const WCHAR kPanelsKey[];
