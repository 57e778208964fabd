/*
 * Runs the open and save requests as one modal dialog whose controls are built in code. A public
 * call copies its structure into a Request, and the dialog procedure then works on a Session that
 * lives on Run's stack until the dialog ends; filter index and offsets are copied back afterwards.
 * The session's folder and active filter decide what is shown, so a change to either must be
 * followed by Fill, which renews the list control and the entries together. The reason for a
 * failure is kept apart from the request, per thread.
 */
#include "commdlg.h"

#include <commctrl.h>

#include "BuiltInModules.h"
#include "Dialog.h"
#include "FileDialogModel.h"
#include "Files.h"
#include "ImageList.h"
#include "WideString.h"
#include "aygshell.h"

namespace {

// Per thread, so dialogs on two threads do not overwrite each other's reason. Run clears it first,
// which leaves 0 after a plain cancel.
thread_local DWORD g_error = 0;

// The fields both requests share.
struct Request {
  HWND owner = nullptr;
  HINSTANCE instance = nullptr;
  const WCHAR* filter = nullptr;
  DWORD filterIndex = 0;
  // The caller's own buffer, not a copy: Accept writes the path straight into it.
  WCHAR* file = nullptr;
  DWORD maxFile = 0;
  const WCHAR* initialDir = nullptr;
  const WCHAR* title = nullptr;
  DWORD flags = 0;
  const WCHAR* defaultExtension = nullptr;
  bool save = false;
  // Character positions in the chosen path. Both stay 0 unless Accept succeeds.
  WORD fileOffset = 0, fileExtension = 0;
};

// A template because the two request structures are unrelated types that share field names.
template <class T> Request ReadRequest(const T* r, bool save) {
  Request q;
  q.owner = r->hwndOwner;
  q.instance = r->hInstance;
  q.filter = r->lpstrFilter;
  q.filterIndex = r->nFilterIndex;
  q.file = r->lpstrFile;
  q.maxFile = r->nMaxFile;
  q.initialDir = r->lpstrInitialDir;
  q.title = r->lpstrTitle;
  q.flags = r->Flags;
  q.defaultExtension = r->lpstrDefExt;
  q.save = save;
  return q;
}

// Runs after a cancel too, so the caller then gets the last filter choice and zero offsets. The
// path is absent here because Accept has already stored it.
template <class T> void WriteBack(T* r, const Request& q) {
  r->nFileOffset = q.fileOffset;
  r->nFileExtension = q.fileExtension;
  r->nFilterIndex = q.filterIndex;
}

struct Session {
  Request* request = nullptr;
  std::vector<shell::FileFilter> filters;
  // Starts and ends with a backslash, the root being a single one, so a name can be appended
  // directly.
  std::u16string folder;
  // Entry i is row i of the list control; OnItemChanged relies on this.
  std::vector<shell::FolderEntry> entries;
  // Set while Fill rebuilds the list, so that notifications caused by the rebuild are not taken
  // for the user's choice.
  bool filling = false;
};

// Scales a length meant for 96 dpi and drops the fraction: 22 stays 22 at 96 dpi and becomes 27 at
// 120 dpi.
int Px(HWND window, int v) {
  HDC dc = GetDC(window);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return v * dpi / 96;
}

// Null until SetUp stores the pointer, so handlers for messages that can come earlier must test
// it.
Session* Of(HWND dialog) { return reinterpret_cast<Session*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// The index is 1-based: 0, 1 and anything past the end give the first filter. Null means there are
// no filters, and ListFolder then lets every file through.
const shell::FileFilter* ActiveFilter(Session* s) {
  if (s->filters.empty()) return nullptr;
  size_t index = s->request->filterIndex ? s->request->filterIndex - 1 : 0;
  return &s->filters[index < s->filters.size() ? index : 0];
}

// Replaces the entries, so no reference into them may be used after this call.
void Fill(HWND dialog, Session* s) {
  SetDlgItemText(dialog, IDC_FILEDLG_FOLDER, s->folder.c_str());
  HWND list = GetDlgItem(dialog, IDC_FILEDLG_LIST);
  s->filling = true;
  SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  s->entries = shell::ListFolder(s->folder, ActiveFilter(s));
  for (size_t i = 0; i < s->entries.size(); ++i) {
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<WCHAR*>(s->entries[i].name.c_str());
    item.iImage = s->entries[i].folder ? 0 : 1;
    item.lParam = static_cast<LPARAM>(i);
    SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  s->filling = false;
  // The root is one character long and has no parent.
  EnableWindow(GetDlgItem(dialog, IDC_FILEDLG_UP), s->folder.size() > 1);
}

void Layout(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  int W = client.right, H = client.bottom;
  // At 96 dpi the pitch is 22 + 4 = 26, so after three rows the list starts at 4 + 3 * 26 = 82.
  int m = Px(dialog, 4), row = Px(dialog, 22), pitch = row + m, label = Px(dialog, 44), up = Px(dialog, 40);
  int y = m;
  // A label's id is one below that of the control it names.
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_NAME - 1), m, y + Px(dialog, 3), label, row, TRUE);
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_NAME), 2 * m + label, y, W - 3 * m - label, row, TRUE);
  y += pitch;
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_FILTER - 1), m, y + Px(dialog, 3), label, row, TRUE);
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_FILTER), 2 * m + label, y, W - 3 * m - label, row, TRUE);
  y += pitch;
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_FOLDER), m, y, W - 3 * m - up, row, TRUE);
  MoveWindow(GetDlgItem(dialog, IDC_FILEDLG_UP), W - m - up, y, up, row, TRUE);
  y += pitch;
  HWND list = GetDlgItem(dialog, IDC_FILEDLG_LIST);
  MoveWindow(list, m, y, W - 2 * m, H - y - m, TRUE);
  // Keeps room for the vertical scroll bar, so that a long list does not need a horizontal one as
  // well.
  SendMessage(list, LVM_SETCOLUMNWIDTH, 0, W - 2 * m - Px(dialog, 4) - GetSystemMetrics(SM_CXVSCROLL));
}

// The control is made with no size, for Layout to place. It has to be given the dialog's font,
// which a new control does not take over by itself.
HWND Make(HWND dialog, const WCHAR* className, const WCHAR* text, DWORD style, int id) {
  HWND child = CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessage(child, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
  return child;
}

void SetUp(HWND dialog, Session* s) {
  Request* q = s->request;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  SetWindowText(dialog, q->title ? q->title : q->save ? u"Save As" : u"Open");
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  SHInitDialog(&init);
  SHMENUBARINFO bar{};
  bar.cbSize = SHMENUBARINFO_SIZE;
  bar.hwndParent = dialog;
  bar.dwFlags = SHCMBF_EMPTYBAR;
  if (SHCreateMenuBar(&bar)) {
    // TB_ADDSTRING reads texts up to an empty one, hence the extra null. It returns the index that
    // the button's last field refers to.
    LRESULT ok = SendMessage(bar.hwndMB, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"OK\0"));
    LRESULT cancel = SendMessage(bar.hwndMB, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Cancel\0"));
    TBBUTTON keys[2] = {{I_IMAGENONE, IDOK, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, ok},
                        {I_IMAGENONE, IDCANCEL, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, cancel}};
    SendMessage(bar.hwndMB, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(keys));
  }

  Make(dialog, u"static", u"Name:", 0, IDC_FILEDLG_NAME - 1);
  HWND name = Make(dialog, u"edit", u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, IDC_FILEDLG_NAME);
  Make(dialog, u"static", u"Type:", 0, IDC_FILEDLG_FILTER - 1);
  HWND filter = Make(dialog, u"combobox", u"", WS_TABSTOP | CBS_DROPDOWNLIST, IDC_FILEDLG_FILTER);
  Make(dialog, u"edit", u"", WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, IDC_FILEDLG_FOLDER);
  Make(dialog, u"button", u"Up", WS_TABSTOP | BS_PUSHBUTTON, IDC_FILEDLG_UP);
  HWND list = Make(dialog, WC_LISTVIEW, u"",
                   WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
                   IDC_FILEDLG_LIST);
  SHFILEINFO info{};
  // With SHGFI_USEFILEATTRIBUTES the attribute alone decides and the path is not looked up. The
  // result is the image list whose images 0 and 1 Fill uses for folders and files.
  HIMAGELIST icons = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfo(u"\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
  LVCOLUMN column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));

  s->filters = shell::ParseFileFilters(q->filter);
  for (const shell::FileFilter& f : s->filters)
    SendMessage(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
  if (!s->filters.empty()) {
    // Corrected in the request itself, so the caller gets the corrected index back even after a
    // cancel.
    if (q->filterIndex < 1 || q->filterIndex > s->filters.size()) q->filterIndex = 1;
    SendMessage(filter, CB_SETCURSEL, q->filterIndex - 1, 0);
  }
  // The initial name may carry a folder of its own.
  std::u16string initial = q->file ? q->file : u"";
  s->folder = shell::NormalFolder(q->initialDir);
  // A folder in the name wins over the initial folder: "\Docs\list.xml" gives the folder "\Docs\"
  // and the name "list.xml".
  size_t slash = initial.rfind(u'\\');
  if (slash != std::u16string::npos) {
    s->folder = shell::NormalFolder(initial.substr(0, slash + 1).c_str());
    initial = initial.substr(slash + 1);
  }
  SetWindowText(name, initial.c_str());
  // Needed here although WM_SIZE also calls it: a resize during SHInitDialog comes before there
  // are controls to place.
  Layout(dialog);
  Fill(dialog, s);
}

// Ends the dialog only with a usable path or a buffer that is too small. An empty name, a folder's
// name or a required file that is missing leaves it open.
void Accept(HWND dialog, Session* s) {
  Request* q = s->request;
  WCHAR typed[MAX_PATH] = {0};
  GetDlgItemText(dialog, IDC_FILEDLG_NAME, typed, MAX_PATH);
  std::u16string name = typed;
  if (name.empty()) return;
  // A folder's name opens it.
  for (const shell::FolderEntry& e : s->entries)
    if (e.folder && _wcsicmp(e.name.c_str(), name.c_str()) == 0) {
      // Fill replaces the entries that e refers to, so e must not be used after it.
      s->folder += e.name + u"\\";
      SetDlgItemText(dialog, IDC_FILEDLG_NAME, u"");
      Fill(dialog, s);
      return;
    }
  // Follows the folder test, so typing "Docs" opens a folder of that name instead of becoming
  // "Docs.xml".
  if (q->save) name = shell::WithDefaultExtension(name, q->defaultExtension);
  std::u16string path = s->folder + name;
  if ((q->flags & OFN_FILEMUSTEXIST) && GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // The extra 1 is the terminator: a path of 10 characters needs a maxFile of at least 11.
  if (!q->file || path.size() + 1 > q->maxFile) {
    g_error = FNERR_BUFFERTOOSMALL;
    if (q->file && q->maxFile) q->file[0] = 0;
    // Ends as a cancel does; only g_error tells the caller the difference.
    EndDialog(dialog, IDCANCEL);
    return;
  }
  wcscpy(q->file, path.c_str());
  // For "\Docs\list.xml" the offset is 6, the start of the name, and the extension is 6 + 4 + 1 =
  // 11, just past the dot. A name without a dot gives 0.
  q->fileOffset = static_cast<WORD>(s->folder.size());
  size_t dot = name.rfind(u'.');
  q->fileExtension = dot == std::u16string::npos ? 0 : static_cast<WORD>(s->folder.size() + dot + 1);
  EndDialog(dialog, IDOK);
}

void OnItemChanged(HWND dialog, Session* s, const NMLISTVIEW* change) {
  if (s->filling || !(change->uChanged & LVIF_STATE)) return;
  // Only a row that turns from unselected to selected counts; losing the selection or a change of
  // focus is passed over.
  if (!(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED)) return;
  // The index is -1 when a change applies to all rows.
  if (change->iItem < 0 || static_cast<size_t>(change->iItem) >= s->entries.size()) return;
  // A copy, so it outlives the entries that Fill replaces.
  const shell::FolderEntry entry = s->entries[static_cast<size_t>(change->iItem)];
  if (entry.folder) {
    s->folder += entry.name + u"\\";
    Fill(dialog, s);
  } else {
    SetDlgItemText(dialog, IDC_FILEDLG_NAME, entry.name.c_str());
  }
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Session* s = Of(dialog);
  switch (message) {
    case WM_INITDIALOG:
      // Takes the session from lParam, since Of still gives null at this point.
      SetUp(dialog, reinterpret_cast<Session*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: Accept(dialog, s); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_FILEDLG_UP:
          if (HIWORD(wParam) == BN_CLICKED && s->folder.size() > 1) {
            s->folder = shell::ParentFolder(s->folder);
            Fill(dialog, s);
          }
          return TRUE;
        case IDC_FILEDLG_FILTER:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            LRESULT chosen = SendDlgItemMessage(dialog, IDC_FILEDLG_FILTER, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL counts from 0 and is negative without a selection; the request counts
            // from 1.
            if (chosen >= 0) s->request->filterIndex = static_cast<DWORD>(chosen + 1);
            Fill(dialog, s);
          }
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (s && header && header->idFrom == IDC_FILEDLG_LIST && header->code == LVN_ITEMCHANGED)
        OnItemChanged(dialog, s, reinterpret_cast<const NMLISTVIEW*>(lParam));
      return TRUE;
    }
    case WM_SIZE:
      if (s) Layout(dialog);
      return TRUE;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(dialog, wParam, lParam, nullptr);
      return TRUE;
  }
  return FALSE;
}

BOOL Run(Request* request) {
  g_error = 0;
  Session session;
  session.request = request;
#pragma pack(push, 2)
  // Zeroed, so the template has no items, no menu, the standard class and an empty title. Packing
  // keeps the three words directly behind the header, where the dialog code reads them.
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialogTemplate{};
#pragma pack(pop)
  dialogTemplate.header.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  INT_PTR ended = DialogBoxIndirectParam(request->instance, &dialogTemplate.header, request->owner, FileDialogProc,
                                         reinterpret_cast<LPARAM>(&session));
  // A cancel and a dialog that could not be created both give FALSE.
  return ended == IDOK;
}

template <class T> BOOL Ask(T* request, bool save) {
  // The plain structure's size is the minimum for both kinds, as the extended one's two added
  // fields are not read.
  if (!request || request->lStructSize < sizeof(OPENFILENAME)) {
    // Clears an older reason, which would otherwise seem to belong to this request.
    g_error = 0;
    return FALSE;
  }
  Request q = ReadRequest(request, save);
  BOOL chosen = Run(&q);
  WriteBack(request, q);
  return chosen;
}

}  // namespace

DWORD CommDlgExtendedError() { return g_error; }

BOOL GetOpenFileName(LPOPENFILENAME request) { return Ask(request, false); }
BOOL GetSaveFileName(LPOPENFILENAME request) { return Ask(request, true); }
BOOL GetOpenFileNameEx(LPOPENFILENAMEEX request) { return Ask(request, false); }

namespace {
// "aygshell.dll": ordinal 2042 is the extended open request.
const bool g_registered = [] {
  // Runs as a static initialiser, so the ordinal is registered without a call from the program.
  tarvel::RegisterBuiltInModule(u"aygshell.dll", {{2042, nullptr, reinterpret_cast<void*>(&GetOpenFileNameEx)}});
  return true;
}();
}  // namespace

// Referenced by the link so that a program always carries the module.
extern "C" void TarvelShellModule() {}
