/*
 * Lists the channel templates found as XML files in a folder and adds the ticked channels, each
 * with its script if it has one. Timer 1 reads the whole folder into m_reading; the menu then
 * shows the template names, or the channels of the template in m_strCurrent, with timer 2
 * rebuilding it after a choice. Rows map back to positions in parallel vectors, and OK looks up
 * each ticked address there again for its name, template and script.
 */
#include "TemplatesDisplayDlg.h"

#include <algorithm>

#include "AppFolder.h"
#include "CCeFileFind.h"
#include "CTVTFullScreenMenu.h"
#include "CTemplateXML.h"
#include "RunLog.h"
#include "Translation.h"

namespace {

// Template rows come after every channel occurrence's row.
const int kTemplateRows = 1000000;

}  // namespace

CTemplatesDisplayDlg::CTemplatesDisplayDlg(const CString& folder, CList<CString>& selectedUrls, CWnd* parent)
    : CImportPage(IDD_TEMPLATES_DISPLAY, selectedUrls, parent) {
  if (folder.IsEmpty()) {
    WCHAR app[MAX_PATH] = {};
    GetAppFolder(app);
    m_strFolder = CString(app) + u"\\Templates";
  } else {
    m_strFolder = folder;
  }
}

CTemplatesDisplayDlg::~CTemplatesDisplayDlg() = default;

CString CTemplatesDisplayDlg::SoftKeyTitle() const { return Translate(u"Choose channel templates to add"); }

CString CTemplatesDisplayDlg::TouchSubtitle() const { return Translate(u"Choose channel templates to add"); }

BOOL CTemplatesDisplayDlg::OnInitDialog() {
  if (CImportPage::OnInitDialog() == -1) return -1;
  m_stcTitle.SetWindowText(Translate(u"New Channel Wizard"));
  m_stcPrompt.SetWindowText(Translate(u"Choose the channel templates to add:"));
  m_stcLoading.SetWindowText(Translate(u"Loading, please waiting..."));
  ShowWait(true);
  SetTimer(1, 100, nullptr);
  return TRUE;
}

void CTemplatesDisplayDlg::ReadFolder() {
  m_reading = CTemplateReading();
  std::vector<CString> files;
  CCeFileFind find;
  // FindNextFile comes before the name is read, and the name is used even when it returns 0: as in
  // MFC's CFileFind, that marks the last file, not the lack of one.
  for (int more = find.FindFile(m_strFolder + u"\\*.xml"); more;) {
    more = find.FindNextFile();
    if (!find.IsDirectory()) files.push_back(find.GetFileName());
  }
  find.Close();
  // The order decides under which template an address listed twice is shown, so it must not depend
  // on how the file system lists the folder.
  std::sort(files.begin(), files.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  for (const CString& file : files) {
    m_reading.BeginFile();
    CTemplateXML reader(&CTemplateReading::OnTemplateItem, &m_reading);
    reader.LoadAndWalk(m_strFolder + u"\\" + file);
  }
  m_reading.BeginFile();
}

void CTemplatesDisplayDlg::BuildMenu() {
  NewMenu();
  std::vector<CString> rowKeys(m_reading.channels.size());
  if (!m_strCurrent.IsEmpty()) AddRow(Translate(u"Back folder"), 322, 323, 368, kImportBackFolderRow);
  if (m_strCurrent.IsEmpty()) {
    std::vector<CString> shown;
    for (size_t t = 0; t < m_reading.templates.size(); ++t) {
      const CString& name = m_reading.templates[t];
      // Templates of the same name share one row, carrying the index of the first; their channels
      // are matched by name and so show together.
      if (std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
      shown.push_back(name);
      AddRow(name, 241, 291, 369, kTemplateRows + static_cast<int>(t));
    }
  }
  for (size_t i = 0; i < m_reading.channels.size(); ++i) {
    const CString& address = m_reading.channels[i];
    // At the top level m_strCurrent is empty, so channels without a template name show below the
    // template rows.
    if (m_reading.channelTemplates[i] != m_strCurrent) continue;
    // An address listed again shows once, where it was first read.
    if (std::find(m_reading.channels.begin(), m_reading.channels.begin() + i, address) !=
        m_reading.channels.begin() + i)
      continue;
    if (IsKnown(address)) continue;
    AddRow(m_reading.channelNames[i], 245, 299, 373, kImportFirstEntryRow + static_cast<int>(i));
    rowKeys[i] = address;
  }
  FinishMenu(rowKeys);
  if (m_hWnd) Invalidate(FALSE);
}

void CTemplatesDisplayDlg::OnMenuCommand(int commandId, CTouchMenuItem*) {
  if (commandId == kImportBackFolderRow) {
    SetOkText(u"Add Selected");
    m_strCurrent.Empty();
    BuildMenu();
    return;
  }
  // Tested before the channel range, which has no upper bound but the vector's size: id 1000002 is
  // template 2.
  if (commandId >= kTemplateRows) {
    size_t t = static_cast<size_t>(commandId - kTemplateRows);
    // Until timer 2 rebuilds the menu the old rows are still up; a second template chosen in that
    // time is dropped because m_strCurrent is already set.
    if (!m_strCurrent.IsEmpty() || t >= m_reading.templates.size()) return;
    m_strCurrent = m_reading.templates[t];
    SetTimer(2, 5, nullptr);
    return;
  }
  size_t i = static_cast<size_t>(commandId - kImportFirstEntryRow);
  if (commandId < kImportFirstEntryRow || i >= m_reading.channels.size()) return;
  ToggleMark(m_reading.channels[i], commandId);
}

void CTemplatesDisplayDlg::OnPageTimer(UINT_PTR id) {
  if (id == 2) {
    KillTimer(2);
    BuildMenu();
  } else if (id == 1) {
    KillTimer(1);
    ReadFolder();
    m_strCurrent.Empty();
    BuildMenu();
    ShowWait(false);
  }
}

void CTemplatesDisplayDlg::OnOK() {
  WriteRunLog(u"Add Channels with Templates:");
  std::vector<COPMLXML::NewChannel> batch;
  std::vector<CString> scripts;
  CString others = Translate(u"Others");
  for (POSITION pos = m_SelectedUrls.GetHeadPosition(); pos;) {
    CString address = m_SelectedUrls.GetNext(pos);
    auto first = std::find(m_reading.channels.begin(), m_reading.channels.end(), address);
    // An address not found in the reading serves as its own name and gets no prefix; otherwise
    // channel One of template Site becomes "Site - One".
    CString name = address, folder;
    if (first != m_reading.channels.end()) {
      size_t i = static_cast<size_t>(first - m_reading.channels.begin());
      name = m_reading.channelNames[i];
      folder = m_reading.channelTemplates[i];
    }
    batch.push_back({others, folder.IsEmpty() ? name : folder + u" - " + name, address});
    scripts.push_back(m_reading.ScriptOf(address));
  }
  std::vector<int> numbers;
  ImportOutcome outcome = AddBatch(batch, &numbers);
  for (size_t k = 0; k < batch.size(); ++k) {
    // A number of 0 means the channel was not added, so there is no file to write. Index k must
    // mean the same channel in batch, scripts and numbers.
    if (!numbers[k] || scripts[k].IsEmpty() || WriteChannelTemplate(numbers[k], scripts[k])) continue;
    // Without its script the channel would never get its full text: it goes again.
    if (m_pStore) m_pStore->DeleteChannel(batch[k].address);
    // The channel was counted as added, so it moves to the failed ones before Finish gets the
    // outcome.
    --outcome.added;
    ++outcome.failed;
  }
  m_bClosed = true;
  Finish(outcome);
}

void CTemplatesDisplayDlg::OnCancel() { Back(); }
