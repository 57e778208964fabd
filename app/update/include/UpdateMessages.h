// Messages of the update: between the update thread, the main window and the other programs.
#pragma once

#ifndef WM_CHANNELS_DOWNLOAD_START
#define WM_CHANNELS_DOWNLOAD_START 0x7E9
#endif
#ifndef WM_CHANNELS_DOWNLOAD_END
#define WM_CHANNELS_DOWNLOAD_END 0x7EA
#endif
#ifndef WM_CHANNEL_ITEM_COUNTS
#define WM_CHANNEL_ITEM_COUNTS 0x7EB
#endif
#ifndef WM_DOWNLOAD_PROGRESS
#define WM_DOWNLOAD_PROGRESS 0x7EC
#endif
#ifndef WM_CONNECTION_STATUS
#define WM_CONNECTION_STATUS 0x806
#endif
#ifndef WM_MAKE_THUMBNAIL
#define WM_MAKE_THUMBNAIL 0x81C
#endif
#ifndef WM_URL_DOWNLOAD_END
#define WM_URL_DOWNLOAD_END 0x8B2
#endif
#ifndef ID_APP_EXIT_COMMAND
#define ID_APP_EXIT_COMMAND 32852
#endif

#define DOWNLOAD_START_MESSAGE u"Tarvel.Download.Start"
#define DOWNLOAD_HEADLINES_FINISHED_MESSAGE u"Tarvel.Download.Headlines.Finished"
#define DOWNLOAD_REFRESH_MESSAGE u"Tarvel.Download.Refresh"
#define DOWNLOAD_FINISHED_MESSAGE u"Tarvel.Download.Finished"

// The category of the Google Reader channels.
extern const WCHAR kGoogleReaderCategory[];
