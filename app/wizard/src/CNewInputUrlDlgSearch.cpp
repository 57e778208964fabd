// The keyword search of the input page (mode 5): the keyword and result rows, the query through the download
// dialog, ticking, and adding the ticked results.
#include "CNewInputUrlDlg.h"

#include <cstdlib>
#include <vector>

#include "AppFolder.h"
#include "CDownloadDlg.h"
#include "COPMLXML.h"
#include "CTVTFullScreenMenu.h"
#include "FeedSearch.h"
#include "ImportPage.h"
#include "MessageBox.h"
#include "RunLog.h"
#include "ScreenWindows.h"
#include "TextUtilities.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

// Results take the ids from 100 upward, so id minus 100 is the position in m_ResultUrls. A new
// fixed row needs an id below 100, or it would be read as a result.
enum { kRowKeywords = 4, kRowSearch = 7, kRowRedefine = 8, kFirstResultRow = 100 };

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

}  // namespace

// m_ResultUrls decides which of the two states is built: while it is empty the keyword row appears
// (plus a search row on touch), otherwise a redefine row and one row per result. The caller has to
// change the lists before rebuilding the menu.
void CNewInputUrlDlg::BuildSearchRows() {
  HINSTANCE instance = AfxGetResourceHandle();
  const bool touch = g_bTouchEdition != 0;
  int check = touch ? PickImage(265, 301) : 371;
  if (m_ResultUrls.IsEmpty()) {
    CString text = m_strUrl;
    if (text.IsEmpty()) text = Translate(touch ? u"[ Tap for editing keywords... ]" : u"[ keywords ]");
    m_pMenu->AddItem(text, instance, touch ? PickImage(384, 386) : 385, check, kRowKeywords);
    if (touch) m_pMenu->AddItem(Translate(u"Search online"), instance, PickImage(303, 304), check, kRowSearch);
    return;
  }
  m_pMenu->AddItem(Translate(u"Redefine search"), instance, touch ? PickImage(322, 323) : 368, -1, kRowRedefine);
  int index = 0;
  for (POSITION pos = m_ResultUrls.GetHeadPosition(); pos; ++index) {
    CString address = m_ResultUrls.GetNext(pos);
    // Titles are keyed by address, so when an address is listed twice both rows show the title
    // stored last.
    m_pMenu->AddItem(m_Titles[address], instance, touch ? PickImage(245, 299) : 373, check, kFirstResultRow + index);
    // Ticks live in m_ChosenUrls and not in the menu, which is how they survive a rebuild.
    if (m_ChosenUrls.Find(address)) m_pMenu->SetItemChecked(kFirstResultRow + index, true);
  }
}

void CNewInputUrlDlg::OnSearchCommand(int command) {
  switch (command) {
    case kRowKeywords:
      // Without touch the keywords are typed into the edit box, so choosing the row does nothing
      // here.
      if (!g_bTouchEdition) return;
      if (EditValue(m_strUrl, FALSE)) BuildMenu(1);
      SetFocus();
      return;
    case kRowSearch:
      RunSearch();
      return;
    case kRowRedefine:
      // The three containers are emptied together because they refer to the same addresses.
      // m_strUrl stays, so the old keywords reappear for editing.
      m_Titles.clear();
      m_ResultUrls.RemoveAll();
      m_ChosenUrls.RemoveAll();
      BuildMenu(1);
      if (!g_bTouchEdition) PlaceEditBox();
      Invalidate(FALSE);
      return;
    default:
      break;
  }
  if (command < kFirstResultRow) return;
  // Command 103 becomes index 3, the fourth result; an index past the end finds no position and is
  // ignored.
  POSITION at = m_ResultUrls.FindIndex(command - kFirstResultRow);
  if (!at) return;
  CString address = m_ResultUrls.GetAt(at);
  bool tick = true;
  if (POSITION chosen = m_ChosenUrls.Find(address)) {
    m_ChosenUrls.RemoveAt(chosen);
    tick = false;
  } else {
    m_ChosenUrls.AddTail(address);
  }
  // Every row of that address shows the same tick.
  int index = 0;
  for (POSITION pos = m_ResultUrls.GetHeadPosition(); pos; ++index)
    if (m_ResultUrls.GetNext(pos) == address) m_pMenu->SetItemChecked(kFirstResultRow + index, tick);
}

// Fetches the answer into a file through the modal download dialog, then parses it. Results are
// replaced only after a download that neither failed nor was cancelled.
void CNewInputUrlDlg::RunSearch() {
  CString file = DownloadFile();
  CDownloadDlg download(this);
  download.SetUrlFile(FeedSearchAddress(m_strUrl), file);
  download.DoModal();
  if (!download.m_bCancelled && !download.m_bFailed) {
    m_Titles.clear();
    m_ResultUrls.RemoveAll();
    m_ChosenUrls.RemoveAll();
    WCHAR* text = nullptr;
    int count = 0;
    FeedSearchAnswer answer;
    // An unreadable or empty file leaves the answer without entries, which ends in the same "No
    // channels found." message as a search without hits.
    if (ReadTextFileW(file, &text, &count, CP_UTF8) && text && count > 0) answer = ScanFeedSearchAnswer(CString(text, count));
    free(text);
    for (const FeedSearchEntry& entry : answer.entries) {
      m_Titles[entry.address] = entry.title;
      m_ResultUrls.AddTail(entry.address);
    }
    BuildMenu(1);
    Invalidate(FALSE);
    if (m_ResultUrls.IsEmpty()) ImportMessage(this, Translate(u"No channels found."), MB_OK | MB_ICONINFORMATION);
    SetFocus();
  }
  // Soft keys: the keywords kept in the box for the next try.
  if (!g_bTouchEdition && m_ResultUrls.IsEmpty() && m_pMenu) {
    m_pMenu->SelectById(kRowKeywords, true);
    PlaceEditBox();
  }
  // Reached on every path, so the answer file does not outlive the search, whatever the download
  // did.
  DeleteFile(file);
}

// Returns false once results are listed, leaving OK to the caller; otherwise it takes the keywords
// from the visible edit box, searches and returns true.
bool CNewInputUrlDlg::OnSearchOK() {
  if (!m_ResultUrls.IsEmpty()) return false;
  if (m_Edit.m_hWnd && m_Edit.IsWindowVisible()) {
    CString text;
    m_Edit.GetWindowText(text);
    m_strUrl = Trimmed(text);
    BuildMenu(0);
    m_Edit.ShowWindow(SW_HIDE);
  }
  RunSearch();
  return true;
}

void CNewInputUrlDlg::AddChosenResults() {
  if (m_ChosenUrls.IsEmpty()) return;
  WriteRunLog(u"Add Channels:");
  CString category = FeedSearchCategory(m_strUrl);
  std::vector<COPMLXML::NewChannel> batch;
  for (POSITION pos = m_ChosenUrls.GetHeadPosition(); pos;) {
    CString address = m_ChosenUrls.GetNext(pos);
    batch.push_back({category, m_Titles[address], address});
  }
  ImportOutcome outcome;
  // Each entry starts as SaveFailed, so with no store three ticked results are reported as three
  // failures.
  std::vector<AddRefusal> refusals(batch.size(), AddRefusal::SaveFailed);
  if (m_pStore) outcome.added = m_pStore->AddChannels(batch, nullptr, &refusals);
  for (AddRefusal refusal : refusals) {
    if (refusal == AddRefusal::KnownAddress) ++outcome.known;
    else if (refusal == AddRefusal::TitleTaken) ++outcome.titleTaken;
    else if (refusal == AddRefusal::SaveFailed) ++outcome.failed;
  }
  CString summary = ImportOutcomeText(outcome);
  if (!summary.IsEmpty()) ImportMessage(this, summary, MB_OK | MB_ICONINFORMATION);
  HWND wizard = ::GetParent(m_hWnd);
  // The wizard answers this message by setting m_bChannelsAdded, which becomes the return value of
  // RunNewChannelWizard.
  if (wizard && outcome.added) ::SendMessage(wizard, WM_WIZARD_CHANNEL_ADDED, 0, 0);
}

CString CNewInputUrlDlg::SearchPageTitle() const {
  return Translate(m_ResultUrls.IsEmpty() ? u"Enter keywords to search" : u"Select channels to add");
}

void CNewInputUrlDlg::UpdateSearchFinish() {
  // CNewWizardDlg reads this flag before passing OK on: 0 keeps the wizard open for the search, 1
  // lets OK close it.
  m_bOkFinishes = m_ResultUrls.IsEmpty() ? 0 : 1;
  if (!g_bTouchEdition && m_hMenuBar)
    SetSoftKeyText(m_hMenuBar, IDOK, Translate(m_ResultUrls.IsEmpty() ? u"Search" : u"Add Channels"));
}
