/*
 * Runs the headline list as a modal dialog and plugs it, with the download manager and the font
 * size, into the reader's hooks.
 */
#include "ReadingScreens.h"

#include "CNewsListDlg.h"
#include "CTarvelApp.h"
#include "ReaderHost.h"

bool RunHeadlineList(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                     HeadlineListResult* result) {
  CNewsListDlg dialog(name, feedUrl, channel, parent);
  dialog.DoModal();
  // A deleted channel has no row and no entry left to write its counts to.
  if (dialog.m_bChannelDeleted) return false;
  if (result) dialog.GetCounts(&result->channel, &result->itemCount, &result->newItemCount);
  return true;
}

void InstallReadingScreens() {
  ReaderHost host;
  host.downloadManager = []() -> CDownloadManager* {
    CTarvelApp* app = TarvelApp();
    return app ? &app->m_downloadManager : nullptr;
  };
  // This address is taken once, so the application object has to exist by now; the download
  // manager is looked up at each call.
  host.fontSize = TarvelApp() ? &TarvelApp()->m_nFontSize : nullptr;
  SetReaderHost(host);
  SetHeadlineListRunner(&RunHeadlineList);
}
