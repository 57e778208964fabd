/*
 * Lets the user keep the data on a storage card and moves it when that choice changes the data
 * root. OnInitDialog lists the cards that are large enough and selects the stored one;
 * OnCardChange shows the sizes of the selected card. OnOK compares the root in force with the one
 * the choices would give, then saves only, switches without moving, or hands the work to
 * MoveDataRoot. The settings are written by its commit step, which must not run before the copy is
 * complete.
 */
#include <StorageCard.h>

#include "AppFolder.h"
#include "OptionPages.h"
#include "OptionSettings.h"
#include "StorageMove.h"
#include "TouchEdition.h"
#include "Translation.h"

BEGIN_MESSAGE_MAP(COptionStorageDlg, CDialog)
  ON_WM_SIZE()
  ON_CBN_SELCHANGE(1015, &COptionStorageDlg::OnCardChange)
END_MESSAGE_MAP()

namespace {

const ULONGLONG kMinimumCard = 63ull * 1048576ull;

// The limit is held against the total size, not the free space, so a full card of sufficient size
// is still listed. Both sizes are filled in even when the card is too small.
bool CardSize(const CString& name, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceEx(name, &available, total, totalFree)) return false;
  return total->QuadPart >= kMinimumCard;
}

// The root the values would give, without making its folders.
CString ComposeRoot(bool useCard, const CString& card) {
  // For a card named "Card" this gives "\Card", then the program files folder, then "\Tarvel".
  // With the card unticked or its name empty, the program's own folder is the root.
  if (useCard && !card.IsEmpty()) return CString(u"\\") + card + GetProgramFilesFolder() + u"\\Tarvel";
  WCHAR folder[MAX_PATH] = {};
  GetAppFolder(folder);
  return folder;
}

}  // namespace

COptionStorageDlg::COptionStorageDlg(CWnd* parent) : COptionPage(IDD_OPTION_STORAGE, parent) {}

void COptionStorageDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, 1006, m_title);
  DDX_Control(dx, 1015, m_cards);
  DDX_Control(dx, 1017, m_total);
  DDX_Control(dx, 1018, m_free);
  DDX_Control(dx, 1019, m_limitList);
  DDX_Control(dx, 1016, m_useCard);
  DDX_Control(dx, 1046, m_totalCaption);
  DDX_Control(dx, 1047, m_freeCaption);
  DDX_Control(dx, 1048, m_limitCaption);
  DDX_Control(dx, 1049, m_limitSuffix);
}

BOOL COptionStorageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ResetPathCache();
  if (!InitPage()) return -1;
  WIN32_FIND_DATA data{};
  HANDLE find = FindFirstFlashCard(&data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Both bits must be set; one alone isn't enough. The continue goes to the loop's condition,
      // so the search still moves on to the next card.
      if ((data.dwFileAttributes & 0x110) != 0x110) continue;
      ULARGE_INTEGER total{}, totalFree{};
      if (CardSize(data.cFileName, &total, &totalFree)) m_cards.AddString(data.cFileName);
    } while (FindNextFlashCard(find, &data));
    FindClose(find);
  }
  if (m_cards.GetCount() == 0) {
    m_useCard.EnableWindow(FALSE);
    m_cards.EnableWindow(FALSE);
    m_limitList.EnableWindow(FALSE);
  }
  for (int p = 10; p <= 90; p += 10) {
    CString entry;
    entry.Format(u"%02d %%", p);
    m_limitList.AddString(entry);
  }
  // By name: a position would name another card once the cards change.
  CString name = GetSettingText(u"StorageCardName", u"");
  int found = name.IsEmpty() ? -1 : m_cards.FindStringExact(-1, name);
  m_cards.SetCurSel(found);
  // SetCurSel sends no change notification, so the sizes of the stored card are filled in by a
  // direct call.
  OnCardChange();
  m_useCard.SetCheck(GetSettingInt(u"UseStorageCard", 0) ? BST_CHECKED : BST_UNCHECKED);
  m_title.SetWindowText(Translate(u"Data Storage"));
  m_useCard.SetWindowText(Translate(u"Store all data on card"));
  m_totalCaption.SetWindowText(Translate(u"Total space on media\t:"));
  m_freeCaption.SetWindowText(Translate(u"Free space on media\t:"));
  m_limitCaption.SetWindowText(Translate(u"Limit space used for the data"));
  m_limitSuffix.SetWindowText(Translate(u"of free space"));
  ApplyFont({1006, 1016, 1046, 1047, 1048, 1049});
  return TRUE;
}

void COptionStorageDlg::OnCardChange() {
  int selected = m_cards.GetCurSel();
  if (selected < 0) return;
  CString name;
  m_cards.GetLBText(selected, name);
  ULARGE_INTEGER total{}, totalFree{};
  if (!CardSize(name, &total, &totalFree)) return;
  CString text;
  // Divided before the cast: 4 GB is 4294967296 bytes, too much for an int, while 4096 fits.
  text.Format(u"%d MB", static_cast<int>(total.QuadPart / 1048576));
  m_total.SetWindowText(text);
  text.Format(u"%d MB", static_cast<int>(totalFree.QuadPart / 1048576));
  m_free.SetWindowText(text);
}

void COptionStorageDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (!m_hWnd || !m_title.m_hWnd) return;
  SetCaption();
  PlaceTitle(m_title);
  CRect client, r;
  GetClientRect(&client);
  m_cards.GetWindowRect(&r);
  ScreenToClient(&r);
  m_cards.MoveWindow(r.left, r.top, client.Width() - 2 * r.left, r.Height());
}

void COptionStorageDlg::OnOK() {
  ResetPathCache();
  WCHAR oldBuffer[MAX_PATH] = {};
  // The old root is read before anything is written, as afterwards the settings would name the new
  // one.
  GetStorageRoot(oldBuffer);
  CString oldRoot(oldBuffer);
  bool hasCards = m_cards.GetCount() > 0;
  DWORD loadedUse = GetSettingInt(u"UseStorageCard", 0);
  // With no card listed the tick box is disabled, so the stored flag counts instead. The stored
  // card name stays in use in the same way when nothing is selected.
  bool useCard = hasCards ? m_useCard.GetCheck() == BST_CHECKED : loadedUse != 0;
  int selected = m_cards.GetCurSel();
  CString oldCard = GetSettingText(u"StorageCardName", u"");
  CString card = oldCard;
  if (selected >= 0) m_cards.GetLBText(selected, card);
  if (hasCards && useCard && selected < 0) {
    OptionsMessage(m_hWnd, Translate(u"Choose the storage card for the data."), MB_OK | MB_ICONERROR);
    return;
  }
  CString newRoot = ComposeRoot(useCard, card);
  // Must follow the writes of the card name and flag: the path cache is dropped so that
  // GetStorageRoot works from the new values, and its result is stored as "Storage".
  auto writeRest = [&] {
    WriteSettingInt(u"StorageCardNo", static_cast<DWORD>(selected));
    ResetPathCache();
    WCHAR root[MAX_PATH] = {};
    GetStorageRoot(root);
    WriteSettingText(u"Storage", root);
  };
  // Captures the locals by reference, so it may only be called while OnOK is running; MoveDataRoot
  // calls it before it returns.
  auto commit = [&] {
    if (useCard) {
      if (selected >= 0) WriteSettingText(u"StorageCardName", card);
      WriteSettingInt(u"UseStorageCard", 1);
    } else {
      WriteSettingInt(u"UseStorageCard", 0);
    }
    writeRest();
  };
  // Nothing has to move, but the choices are still saved.
  if (IsSameRoot(oldRoot, newRoot)) {
    commit();
    EndDialog(IDOK);
    return;
  }
  bool oldOnAbsentCard = loadedUse && !oldCard.IsEmpty() && !IsStorageCardName(oldCard);
  if (oldOnAbsentCard) {
    if (OptionsMessage(m_hWnd, Translate(u"The card that holds the data is not there. Switch without moving the data?"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
  }
  // Checked after any question: the download, the manager and the fetcher write into the data root.
  if (IsOptionsUpdateRunning()) {
    OptionsMessage(m_hWnd, Translate(u"The data can't be moved while channels are being updated."), MB_OK | MB_ICONERROR);
    return;
  }
  if (oldOnAbsentCard) {
    // The old card can't be read, so only the settings change; the data on it is left where it is.
    commit();
    NotifyDataRootChanged();
    EndDialog(IDOK);
    return;
  }
  // The new root's folders exist before the copy (a card root is made by GetStorageRoot).
  if (useCard) {
    CString folder = CString(u"\\") + card + GetProgramFilesFolder();
    // CreateDirectory makes one level at a time, so the parent comes first. A folder that already
    // exists does no harm, as the results aren't tested.
    CreateDirectory(folder, nullptr);
    CreateDirectory(folder + u"\\Tarvel", nullptr);
  }
  CreateDirectory(newRoot + u"\\ChannelData", nullptr);
  // Must come before the move: when a copy fails, MoveDataRoot empties the new ChannelData, and
  // channel data already there would go with it.
  if (ChannelDataInUse(newRoot)) {
    OptionsMessage(m_hWnd, Translate(u"The new place already holds channel data; nothing was moved."),
                   MB_OK | MB_ICONERROR);
    return;
  }
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CString error;
  bool moved = MoveDataRoot(oldRoot, newRoot, commit, &error);
  SetCursor(cursor);
  // False with an empty error means that the phase hook stopped the move. That is not shown as a
  // failure, and the page closes.
  if (!moved && !error.IsEmpty()) {
    OptionsMessage(m_hWnd, Translate(u"The data was not moved:") + u" " + error, MB_OK | MB_ICONERROR);
    return;
  }
  ResetPathCache();
  NotifyDataRootChanged();
  EndDialog(IDOK);
}
