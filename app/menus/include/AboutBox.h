// The about box: picture, product line, date line, support line and the maker block, with one soft key.
#pragma once

#include <windows.h>

#include "CWideStringBuffer.h"

#define IDR_ABOUT_MENUBAR 228
#define IDB_ABOUT_PICTURE 227
#define IDB_ABOUT_PICTURE_LARGE 302

struct AboutBoxInfo {
  AboutBoxInfo(HINSTANCE resourceInstance, HINSTANCE pictureInstance, int menuBarId, WORD pictureId, BYTE buildTag,
               const WCHAR* caption, const WCHAR* productLine, const WCHAR* dateLine, const WCHAR* year);
  ~AboutBoxInfo();
  AboutBoxInfo(const AboutBoxInfo&) = delete;
  AboutBoxInfo& operator=(const AboutBoxInfo&) = delete;

  HINSTANCE resourceInstance;
  HINSTANCE pictureInstance;
  int menuBarId;
  WORD pictureId;
  BYTE buildTag;
  CWideStringBuffer caption;
  CWideStringBuffer productLine;
  CWideStringBuffer dateLine;
  CWideStringBuffer year;
  CWideStringBuffer closeLabel;
  CWideStringBuffer supportLabel;
};

INT_PTR ShowAboutBox(AboutBoxInfo* info);
// The program's about box, as the About command and the menus' About rows show it.
INT_PTR ShowProgramAboutBox();

extern const WCHAR* const kAboutSupportAddress;
extern const WCHAR* const kAboutWebAddress;
extern const WCHAR* const kAboutMakerLine;
// The about box on screen (null when none): for tests.
HWND CurrentAboutBox();
