/*
 * Carries out the channel list's commands: marking read or unread, deleting data, exporting,
 * changing a category and showing properties. InstallChannelScreens hands the runners to the
 * screens, and RunChannelCommand then picks the function by command id. The functions work on the
 * view's channel list, whose control holds the rows and whose store holds the channel attributes.
 * Commands that open a dialog take care that the view or the list may have changed by the time it
 * closes.
 */
#include "ChannelCommands.h"

#include "AppFolder.h"
#include "CCategoryEditDlg.h"
#include "CCategoryMenuDlg.h"
#include "CChannelListDlg.h"
#include "COptionChannelInfoMainDialog.h"
#include "CategoryNames.h"
#include "CChildView.h"
#include "CFileDialog.h"
#include "COPMLXML.h"
#include "CRSSBinFile.h"
#include "FolderTree.h"
#include "HeadlineListHooks.h"
#include "MessageBox.h"
#include "TarvelCommands.h"
#include "TouchDrawing.h"
#include "Translation.h"

namespace {

void WaitCursor(bool on) { SetCursor(LoadCursor(nullptr, on ? IDC_WAIT : IDC_ARROW)); }

// Only builds the path; ExportOpml, which needs the folder to exist, creates it itself.
CString ChannelFolder() {
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  return CString(root) + u"\\ChannelData";
}

void RefuseWhileUpdating(CChildView* view) {
  ::MessageBox(view->m_hWnd, Translate(u"The data cannot be deleted while channels are updated."), Translate(u"Error"),
               MB_OK | MB_ICONERROR);
}

}  // namespace

void InstallChannelScreens() {
  SetChannelCommandRunner(&RunChannelCommand);
  SetCategoryPickerRunner(&RunCategoryPicker);
  InstallHeadlineListHooks();
}

// The two numbers given to MarkChannels are "all" and "read": 0, 1 marks the selected channel
// read, 1, 0 marks every channel unread.
void RunChannelCommand(CChildView* view, UINT id) {
  switch (id) {
    case ID_MARK_READ: MarkChannels(view, 0, 1); break;
    case ID_MARK_UNREAD: MarkChannels(view, 0, 0); break;
    case ID_MARK_ALL_READ: MarkChannels(view, 1, 1); break;
    case ID_MARK_ALL_UNREAD: MarkChannels(view, 1, 0); break;
    case ID_DELETE_ALL_DATA: DeleteAllData(view); break;
    case ID_EXPORT: ExportOpml(view); break;
    case ID_CHANGE_CATEGORY: ChangeCategory(view); break;
    case ID_PROPERTIES: ChannelProperties(view); break;
    default: break;
  }
}

void MarkChannels(CChildView* view, int all, int read) {
  CChannelListDlg* screen = view->m_pChannelList;
  CTouchChannelCtrl* ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (!ctrl || !screen->m_pStore) return;
  // An empty list gives last = -1, so the loop below does not run.
  int first = 0, last = ctrl->count - 1;
  if (!all) {
    first = last = ctrl->ValidSelected();
    if (first < 0) return;
  }
  WaitCursor(true);
  CString folder = ChannelFolder();
  for (int i = first; i <= last; ++i) {
    TouchChannelItem* row = ctrl->Row(i);
    // Marking read stores "0" as the new count. Marking unread copies the total: a channel with
    // itemCount 12 and newItemCount 3 goes to 12.
    CString unread = u"0";
    if (!read) screen->m_pStore->GetChannelAttribute(row->feedUrl, u"itemCount", unread);
    screen->m_pStore->SetChannelAttribute(row->feedUrl, u"newItemCount", unread);
    // The number names the article file, so a row without a positive one gets only its stored
    // count changed.
    if (row->channel <= 0) continue;
    {
      // The row's count and its cache change together under the control's lock, which is released
      // again before the redraw and the file work.
      CSingleLock hold(&ctrl->lock, TRUE);
      row->newItemCount = _wtoi(unread);
      FreeItemCache(row);
    }
    ctrl->Redraw(TRUE);
    CString path;
    // Numbers are padded to three digits: channel 7 gives Ch007\Ch007.bin.
    path.Format(u"%s\\Ch%03d\\Ch%03d.bin", static_cast<const WCHAR*>(folder), row->channel, row->channel);
    CRSSBinFile file(1);
    file.Open(path, 0, 0);
    // Marking keeps the full-text half of the flag: 0<->2, 1<->3.
    file.SetIntValueAll(u"ReadFlag", read ? 2 : 0);
    file.SetIntValueAll(u"ReadFlag", read ? 3 : 1);
  }
  WaitCursor(false);
}

void DeleteAllData(CChildView* view) {
  // Refused while an update runs: its workers write the files.
  if (view->m_bDownloading) {
    RefuseWhileUpdating(view);
    return;
  }
  // The message box runs its own message loop, in which the view can be destroyed. The shared flag
  // outlives the view and tells about it afterwards.
  std::shared_ptr<bool> alive = view->AliveFlag();
  int answer = ::MessageBox(view->m_hWnd, Translate(u"Are you sure you want to delete all data?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  // The flag has to be tested first, as the view may be read only while it is still alive.
  if (!*alive || answer != IDYES || !view->m_pChannelList) return;
  // An update may have started while the question was open.
  if (view->m_bDownloading) {
    RefuseWhileUpdating(view);
    return;
  }
  CChannelListDlg* screen = view->m_pChannelList;
  CTouchChannelCtrl* ctrl = screen->m_pChannelCtrl;
  WaitCursor(true);
  if (ctrl && screen->m_pStore) {
    for (int i = 0; i < ctrl->count; ++i) {
      TouchChannelItem* row = ctrl->Row(i);
      screen->m_pStore->SetChannelAttribute(row->feedUrl, u"itemCount", u"0");
      screen->m_pStore->SetChannelAttribute(row->feedUrl, u"newItemCount", u"0");
      // The stored counts are already cleared here; a row without a positive number skips only the
      // in-memory part.
      if (row->channel <= 0) continue;
      {
        CSingleLock hold(&ctrl->lock, TRUE);
        row->itemCount = 0;
        row->newItemCount = 0;
        FreeItemCache(row);
      }
      ctrl->Redraw(TRUE);
    }
  }
  // Stands outside the test above, so the files are handled even when the control or the store is
  // missing.
  DeleteFolderFiles(ChannelFolder(), u".opml", u".tpl");
  WaitCursor(false);
}

void ExportOpml(CChildView* view) {
  CFileDialog dialog(FALSE, u"opml", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Opml Files|*.opml||", view);
  CString title = Translate(u"Name File to Export to");
  // The structure keeps only a pointer to the text, so title has to stay in scope until DoModal
  // returns.
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  CString target = dialog.GetPathName();
  CString folder = ChannelFolder();
  CreateDirectory(folder, nullptr);
  CString source = folder + u"\\Channels.opml";
  // Falls back to the ChannelData folder beside the application. If the list is missing there too,
  // the copy below fails and the error box is shown.
  if (!FileExists(source)) {
    WCHAR app[MAX_PATH] = {};
    GetAppFolder(app);
    folder = CString(app) + u"\\ChannelData";
    CreateDirectory(folder, nullptr);
    source = folder + u"\\Channels.opml";
  }
  // Copied beside the target first, so that a failed copy leaves neither a part nor a damaged old file.
  CString part = target + u".part";
  // FALSE lets the copy overwrite a leftover part file. The move runs only after a complete copy,
  // and it is what replaces an existing target.
  bool copied = CopyFile(source, part, FALSE) && MoveFileEx(part, target, MOVEFILE_REPLACE_EXISTING);
  if (!copied) {
    DeleteFile(part);
    ::MessageBox(view->m_hWnd, Translate(u"The channel list could not be exported."), Translate(u"Error"),
                 MB_OK | MB_ICONERROR);
  }
}

void ChangeCategory(CChildView* view) {
  CChannelListDlg* screen = view->m_pChannelList;
  CTouchChannelCtrl* ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (!ctrl || !screen->m_pStore) return;
  int index = ctrl->ValidSelected();
  if (index < 0) return;
  // Copied before the dialog opens, because the row may be gone by the time it closes while the
  // address still identifies the channel.
  CString url = ctrl->Row(index)->feedUrl;
  // Mode 1 without a store: the dialog is used here only to choose a name, and the move is made
  // below.
  CCategoryEditDlg dialog(1, nullptr, nullptr);
  // "Google Reader" and its labels are the sync service's: no channel is moved there by hand.
  for (POSITION pos = screen->m_categories.GetHeadPosition(); pos;) {
    const CString& name = screen->m_categories.GetNext(pos);
    if (!IsReaderCategoryName(name)) dialog.AddCategory(name);
  }
  std::shared_ptr<bool> alive = view->AliveFlag();
  // The liveness flag is tested before the view is touched, and the list and store are read from
  // the view again instead of using the pointers taken before the dialog.
  if (dialog.DoModal() != IDOK || !*alive || !view->m_pChannelList || !view->m_pChannelList->m_pStore) return;
  // The rows carry their category, which the update reads: the list is loaded again.
  if (view->m_pChannelList->m_pStore->MoveChannel(url, dialog.GetCategory())) view->ReloadChannels();
}

void ChannelProperties(CChildView* view) {
  CChannelListDlg* screen = view->m_pChannelList;
  CTouchChannelCtrl* ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (!ctrl) return;
  int index = ctrl->ValidSelected();
  if (index < 0 || index >= ctrl->count) return;
  COptionChannelInfoMainDialog dialog;
  CString number;
  number.Format(u"%d", ctrl->Row(index)->channel);
  dialog.SetValue(u"UniqueID", number);
  // The window does not exist yet, so the form only keeps the values; InitControls writes them
  // into the boxes once DoModal has created it.
  dialog.SetValue(u"URL", ctrl->Row(index)->feedUrl);
  dialog.SetValue(u"Title", ctrl->Row(index)->name);
  dialog.DoModal();
}
