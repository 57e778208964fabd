/*
 * Reads an OPML list into a flat vector of entries, shows one folder of it at a time as menu rows,
 * and adds the feeds the user ticks, or the entire list at once. The reader reports an outline
 * attribute by attribute to a static callback, which turns it into a feed or folder entry and
 * indexes it by key. Reading starts from timer 1, and the rebuild after a folder is opened from
 * timer 2. Names and categories for the store come from those entries, so adding relies on a
 * finished read.
 */
#include "OpmlDisplayDlg.h"

#include <algorithm>
#include <unordered_set>

#include "AppFolder.h"
#include "CTVTFullScreenMenu.h"
#include "FeedSearch.h"
#include "MessageBox.h"
#include "RunLog.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

// A folder's key: the names of the folders from the top down to it.
CString FolderKey(const std::vector<CString>& chain) {
  // The line break keeps equal names in different places apart: News inside Tech gives
  // "Tech\nNews", News inside World gives "World\nNews". An empty chain gives the empty key, which
  // stands for the top level.
  CString key;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i) key += u'\n';
    key += chain[i];
  }
  return key;
}

}  // namespace

COpmlDisplayDlg::COpmlDisplayDlg(const CString& path, CList<CString>& selectedUrls, CWnd* parent)
    : CImportPage(IDD_OPML_DISPLAY, selectedUrls, parent) {
  // Without a path the sample list in the app folder is read as soon as the page opens; a given
  // path shows the two start rows first and is read only after one is chosen.
  if (path.IsEmpty()) {
    WCHAR folder[MAX_PATH] = {};
    GetAppFolder(folder);
    m_strPath = CString(folder) + u"\\SampleChannels.opml";
    m_bStartMenu = FALSE;
  } else {
    m_strPath = path;
    m_bStartMenu = TRUE;
  }
}

COpmlDisplayDlg::~COpmlDisplayDlg() = default;

CString COpmlDisplayDlg::SoftKeyTitle() const { return Translate(u"Browse and select channels to add"); }

CString COpmlDisplayDlg::TouchSubtitle() const { return Translate(u"Choose channels to add"); }

BOOL COpmlDisplayDlg::OnInitDialog() {
  if (CImportPage::OnInitDialog() == -1) return -1;
  ShowWait(true);
  m_stcTitle.SetWindowText(Translate(u"New Channel Wizard"));
  m_stcPrompt.SetWindowText(Translate(u"Choose the channels to add:"));
  m_stcLoading.SetWindowText(Translate(u"Loading, please waiting..."));
  if (m_bStartMenu) {
    ShowWait(false);
    BuildMenu();
  } else {
    SetTimer(1, 5, nullptr);
  }
  return TRUE;
}

void COpmlDisplayDlg::OnOutline(void* context, const std::vector<CString>& folders, const CString& name,
                                const CString& value) {
  auto* page = static_cast<COpmlDisplayDlg*>(context);
  // An empty name with an empty value marks the end of an outline's attributes. Only here are
  // address and name both known, whatever their order in the file.
  if (name.IsEmpty() && value.IsEmpty()) {
    page->m_bOutlineEnded = true;
    if (page->m_strPendingAddress.IsEmpty() && page->m_strPendingName.IsEmpty()) return;
    // An unnamed folder is no level of its own: what it holds shows in the folder around it.
    std::vector<CString> chain;
    chain.reserve(folders.size() + 1);
    for (const CString& folder : folders)
      if (!folder.IsEmpty()) chain.push_back(folder);
    Entry entry;
    entry.parent = FolderKey(chain);
    if (!chain.empty()) entry.outermost = chain.front();
    // An address makes it a feed, keyed by that address and named by it when no name came along.
    // Otherwise it is a folder, keyed by the chain with its own name added; its parent key was
    // taken before that.
    if (!page->m_strPendingAddress.IsEmpty()) {
      entry.key = page->m_strPendingAddress;
      entry.name = page->m_strPendingName.IsEmpty() ? page->m_strPendingAddress : page->m_strPendingName;
    } else {
      chain.push_back(page->m_strPendingName);
      entry.key = FolderKey(chain);
      entry.name = page->m_strPendingName;
      entry.folder = true;
    }
    // A feed or folder met again stays where it was first.
    if (!page->m_firstEntry.emplace(entry.key, page->m_entries.size()).second) return;
    // The index stored just above is this entry's position, so m_firstEntry and m_entries must
    // grow together.
    page->m_entries.push_back(std::move(entry));
    return;
  }
  // The next outline's first attribute wipes the pending values, so a folder without xmlUrl does
  // not inherit the address of the feed before it.
  if (page->m_bOutlineEnded) {
    page->m_bOutlineEnded = false;
    page->m_strPendingName.Empty();
    page->m_strPendingAddress.Empty();
  }
  // Both attributes fill the same field, so the later of the two wins.
  if (name.CompareNoCase(u"text") == 0 || name.CompareNoCase(u"title") == 0) {
    page->m_strPendingName = value;
  } else if (name.CompareNoCase(u"xmlUrl") == 0) {
    if (!value.IsEmpty()) page->m_addresses.push_back(value);
    page->m_strPendingAddress = value;
  }
}

bool COpmlDisplayDlg::ReadFile() {
  m_entries.clear();
  m_firstEntry.clear();
  m_addresses.clear();
  m_entries.reserve(1024);
  m_bOutlineEnded = true;
  m_strPendingName.Empty();
  m_strPendingAddress.Empty();
  if (!FileExists(m_strPath)) return false;
  COPMLXML reader(nullptr, nullptr, 1);
  reader.SetOutlineCallback(&COpmlDisplayDlg::OnOutline, this);
  return reader.LoadAndWalk(m_strPath) != 0;
}

CString COpmlDisplayDlg::CategoryOf(const CString& address) const {
  // The outermost folder becomes the category: a feed in News inside Tech goes under Tech. Feeds
  // outside any named folder, and those under a sync service's category, go to Others.
  auto found = m_firstEntry.find(address);
  if (found == m_firstEntry.end()) return Translate(u"Others");
  const Entry& entry = m_entries[found->second];
  if (entry.outermost.IsEmpty() || IsSyncServiceCategory(entry.outermost)) return Translate(u"Others");
  return entry.outermost;
}

CString COpmlDisplayDlg::NameOf(const CString& address) const {
  auto found = m_firstEntry.find(address);
  return found == m_firstEntry.end() ? address : m_entries[found->second].name;
}

void COpmlDisplayDlg::BuildMenu() {
  NewMenu();
  // Indexed like m_entries, with empty strings left for folders and skipped entries. Row ids use
  // the same index, so entry 7 is row kImportFirstEntryRow + 7 even when earlier entries are not
  // shown, and OnMenuCommand can subtract to find it.
  std::vector<CString> rowKeys(m_entries.size());
  if (m_bStartMenu) {
    AddRow(Translate(u"Choose specific channels from OPML"), 320, 321, 375, kImportChooseRow);
    AddRow(Translate(u"Add entire OPML channels"), 318, 319, 374, kImportEntireRow);
  } else {
    if (!m_strFolder.IsEmpty()) AddRow(Translate(u"Back folder"), 322, 323, 368, kImportBackFolderRow);
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const Entry& entry = m_entries[i];
      if (entry.parent != m_strFolder) continue;
      if (!entry.folder && IsKnown(entry.key)) continue;
      int id = kImportFirstEntryRow + static_cast<int>(i);
      if (entry.folder) {
        AddRow(entry.name, 241, 291, 369, id);
      } else {
        AddRow(entry.name, 245, 299, 373, id);
        rowKeys[i] = entry.key;
      }
    }
  }
  FinishMenu(rowKeys);
  if (m_hWnd) Invalidate(FALSE);
}

void COpmlDisplayDlg::OnMenuCommand(int commandId, CTouchMenuItem*) {
  switch (commandId) {
    case kImportChooseRow:
    case kImportEntireRow:
      // The choice to add everything is only noted here; Load acts on it once the file is read.
      // The menu built now has no entries yet.
      m_bStartMenu = FALSE;
      if (commandId == kImportEntireRow) m_bAddEntire = TRUE;
      BuildMenu();
      ShowWait(true);
      SetTimer(1, 5, nullptr);
      return;
    case kImportBackFolderRow: {
      SetOkText(u"Add Selected");
      auto found = m_firstEntry.find(m_strFolder);
      // From "Tech\nNews" this leads to "Tech", and from there to the empty key.
      m_strFolder = found == m_firstEntry.end() ? CString() : m_entries[found->second].parent;
      BuildMenu();
      return;
    }
    default:
      break;
  }
  size_t index = static_cast<size_t>(commandId - kImportFirstEntryRow);
  // An id below the first entry row would wrap to a huge index; both ends are checked before
  // m_entries is touched.
  if (commandId < kImportFirstEntryRow || index >= m_entries.size()) return;
  const Entry& entry = m_entries[index];
  if (entry.folder) {
    m_strFolder = entry.key;
    SetTimer(2, 5, nullptr);
  } else {
    ToggleMark(entry.key, commandId);
  }
}

void COpmlDisplayDlg::OnPageTimer(UINT_PTR id) {
  if (id == 2) {
    // SetTimer repeats until killed, so each timer is killed before its work and runs it once per
    // request.
    KillTimer(2);
    BuildMenu();
  } else if (id == 1) {
    KillTimer(1);
    Load();
  }
}

void COpmlDisplayDlg::Load() {
  bool read = ReadFile();
  if (!read || !m_bAddEntire) BuildMenu();  // the add-entire path ends the page at once
  ShowWait(false);
  if (!read) {
    CString text;
    text.Format(Translate(FileExists(m_strPath) ? u"The file %s could not be read as a channel list."
                                                : u"The file %s was not found."),
                m_strPath.GetString());
    ImportMessage(this, text, MB_OK | MB_ICONERROR);
    m_bClosed = true;
    Back(true);
    return;
  }
  if (!m_bAddEntire) return;
  WriteRunLog(u"Add Channels:");
  std::vector<CString> unique;
  std::unordered_set<CString, CStringHash> seen;
  for (const CString& address : m_addresses)
    if (seen.insert(address).second) unique.push_back(address);
  AddAddresses(unique);
}

void COpmlDisplayDlg::AddAddresses(const std::vector<CString>& addresses) {
  std::vector<COPMLXML::NewChannel> batch;
  for (const CString& address : addresses) batch.push_back({CategoryOf(address), NameOf(address), address});
  ImportOutcome outcome = AddBatch(batch, nullptr);
  m_bClosed = true;
  Finish(outcome);
}

void COpmlDisplayDlg::OnOK() {
  WriteRunLog(u"Add Channels:");
  std::vector<CString> marked;
  for (POSITION pos = m_SelectedUrls.GetHeadPosition(); pos;) marked.push_back(m_SelectedUrls.GetNext(pos));
  AddAddresses(marked);
}

void COpmlDisplayDlg::OnCancel() { Back(); }
