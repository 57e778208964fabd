// The private window messages of the programs and the names of the registered ones.
#pragma once

#include <windows.h>

#ifndef WM_CHANNELS_DOWNLOAD_START
#define WM_CHANNELS_DOWNLOAD_START 0x7E9
#endif
#define WM_CHANNELS_DOWNLOAD_END 0x7EA
#define WM_CHANNEL_ITEM_COUNTS 0x7EB  // wParam channel number, lParam itemCount | newItemCount << 16
#define WM_DOWNLOAD_PROGRESS 0x7EC
#ifndef WM_CONNECTION_STATUS
#define WM_CONNECTION_STATUS 0x806
#endif
#define WM_WRITE_PAGE_FILE 0x81A  // wParam text, lParam file name: sent within the process only
#define WM_CHANNEL_CHANGED 0x81B
#define WM_MAKE_THUMBNAIL 0x81C  // wParam bitmap to write, lParam source image: sent within the process only
#define WM_WIZARD_NEXT 0x84D
#define WM_WIZARD_BACK_OPML 0x84E
#define WM_WIZARD_BACK_TEMPLATES 0x84F
#define WM_WIZARD_BACK_INPUT 0x850
#define WM_WIZARD_CHANNEL_ADDED 0x851
#ifndef WM_CRADLE_CHANGED
#define WM_CRADLE_CHANGED 0x87E
#endif
#define WM_BRING_TO_FRONT 0x87F
#ifndef WM_AUTOUPDATE_CHANGED
#define WM_AUTOUPDATE_CHANGED 0x880
#endif
#define WM_URL_DOWNLOAD_PROGRESS 0x8B1
#ifndef WM_URL_DOWNLOAD_END
#define WM_URL_DOWNLOAD_END 0x8B2
#endif
#define WM_READER_NAVIGATE 0x1788
#define WM_EDIT_DONE 0x2340

// Registered messages: every use posts to HWND_BROADCAST with wParam and lParam 0.
#define TARVEL_MSG_DOWNLOAD_START u"Tarvel.Download.Start"
#define TARVEL_MSG_HEADLINES_FINISHED u"Tarvel.Download.Headlines.Finished"
#define TARVEL_MSG_DOWNLOAD_REFRESH u"Tarvel.Download.Refresh"
#define TARVEL_MSG_ITEM_FULLTEXT u"Tarvel.Download.Item.Get.Fulltext"
#define TARVEL_MSG_DOWNLOAD_FINISHED u"Tarvel.Download.Finished"
#define TARVEL_MSG_UNINSTALL u"Tarvel.Uninstall"

// The class other programs find the main frame by.
#define TARVEL_MAIN_WINDOW_CLASS u"WCE_TarvelMainWnd"

// Posts a registered message to every top-level window of the user's programs.
void BroadcastRegistered(const WCHAR* name);

// True when the message now being handled was sent by another thread of this program (the update and download
// workers): not posted, not from another program. The test for the messages that carry string pointers.
bool IsSentWithinProcess();
