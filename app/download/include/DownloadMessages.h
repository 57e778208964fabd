// Messages of the full-text downloads.
#pragma once

#ifndef WM_DOWNLOAD_PROGRESS
#define WM_DOWNLOAD_PROGRESS 0x7EC
#endif
#ifndef WM_MAKE_THUMBNAIL
#define WM_MAKE_THUMBNAIL 0x81C
#endif
#ifndef ID_APP_EXIT_COMMAND
#define ID_APP_EXIT_COMMAND 32852
#endif

// Registered message posted to every program after each full-text job.
#define DOWNLOAD_ITEM_FULLTEXT_MESSAGE u"Tarvel.Download.Item.Get.Fulltext"
