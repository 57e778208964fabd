// The finger-friendly file dialog of the touch layout: a full-screen list of the current folder's folders and
// files, a path box, an up-folder icon and, when saving, a file-name box. One dialog at a time.
#pragma once

#include <windows.h>

#include "CWideStringBuffer.h"

enum { FileDialogSave = 0, FileDialogLoad = 1, FileDialogSelectFolder = 2 };

struct TouchFileDialog {
  HINSTANCE instance;
  HINSTANCE iconInstance;
  int mode;
  int menuBarId;
  int reserved;
  int upIconId;
  CWideStringBuffer title;
  CWideStringBuffer result;
  CWideStringBuffer extension;
  CWideStringBuffer typeText;
  CWideStringBuffer defaultName;
  CWideStringBuffer cancelText;
  CWideStringBuffer selectText;
  CWideStringBuffer nameLabel;
  CWideStringBuffer extensionLabel;
  CWideStringBuffer nameMissingText;
  CWideStringBuffer illegalNameText;
  CWideStringBuffer errorCaption;

  TouchFileDialog(HINSTANCE instance, HINSTANCE iconInstance, int mode, int menuBarId, int reserved, int upIconId,
                  const WCHAR* title);
  TouchFileDialog(const TouchFileDialog&) = delete;
  TouchFileDialog& operator=(const TouchFileDialog&) = delete;
  ~TouchFileDialog();

  void SetFilter(const WCHAR* extension, const WCHAR* typeText, const WCHAR* defaultName);
};

// Runs the dialog; 1 with the chosen path in buffer (bufferSize characters with the terminator), 0 when it was
// cancelled or could not start (buffer unchanged), or when the path does not fit (buffer emptied).
int ShowFileDialog(TouchFileDialog* record, WCHAR* buffer, int bufferSize = MAX_PATH);
INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
