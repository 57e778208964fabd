/*
 * Runs a modal dialog for saving a file, loading a file or choosing a folder, and copies the
 * chosen path to the caller's buffer. ShowFileDialog starts it from an empty template, SetUp
 * builds the controls at WM_INITDIALOG, taps then move through the folders by way of FillFileList,
 * and Accept stores the result in the record before the dialog ends. Window handles, font and
 * image list live in one global state, so only one dialog can run at a time. Names are appended
 * directly to the current folder, which therefore has to end with a backslash.
 */
#include "TouchFileDialog.h"

#include <aygshell.h>
#include <commctrl.h>

#include "MessageBox.h"

#include "ScreenScale.h"
#include "TouchFileRules.h"
#include "Translation.h"

namespace {

// Counting from 100 keeps the control ids apart from IDOK and IDCANCEL, which WM_COMMAND tests
// for.
enum { IdNameLabel = 100, IdNameBox, IdTypeLabel, IdTypeBox, IdPathBox, IdList };

// The running dialog's windows and resources; valid from WM_INITDIALOG to WM_DESTROY.
struct DialogState {
  // Null outside a running dialog; handlers that can be called early or late test it first.
  TouchFileDialog* record = nullptr;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  HWND list = nullptr, pathBox = nullptr, nameLabel = nullptr, nameBox = nullptr, typeLabel = nullptr,
       typeBox = nullptr, menuBar = nullptr;
  // The up button is no window of its own: Paint draws it in this client rectangle and OnUp tests
  // taps against it.
  RECT upIcon{0, 0, 0, 0};
};
DialogState g_state;
// The shell's activation helpers keep their data here from one message to the next, so it cannot
// be a local variable.
SHACTIVATEINFO fileDialogActivateInfo;

HWND MakeChild(HWND dialog, const WCHAR* className, const WCHAR* text, DWORD style, int x, int y, int width,
               int height, int id) {
  // The instance comes from the global record and the font from the global state, so SetUp has to
  // fill in both before it creates a child.
  HWND child = CreateWindowEx(0, className, text, style, x, y, width, height, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_state.record->instance, nullptr);
  if (child && g_state.font) SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_state.font), FALSE);
  return child;
}

HWND MakeBox(HWND dialog, const WCHAR* text, bool readOnly, int x, int y, int width, int id) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | (readOnly ? ES_READONLY : 0);
  return MakeChild(dialog, u"edit", text, style, x, y, width, ScaleX(20, 0), id);
}

void InsertEntry(HWND list, int at, const WCHAR* name, int image, LPARAM data) {
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<WCHAR*>(name);
  item.iImage = image;
  item.lParam = data;
  SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Folders before files, then by name without regard to case; the names come from the shadow list.
int CALLBACK CompareFileItems(LPARAM a, LPARAM b, LPARAM shadowList) {
  HWND shadow = reinterpret_cast<HWND>(shadowList);
  WCHAR nameA[256] = {0}, nameB[256] = {0};
  LVITEM item{};
  item.cchTextMax = 256;
  item.pszText = nameA;
  // The low 16 bits are the entry's insertion number, which is also its row in the unsorted shadow
  // list. The visible list cannot answer by that number while its own rows are being reordered.
  SendMessage(shadow, LVM_GETITEMTEXTW, static_cast<WPARAM>(a & 0xFFFF), reinterpret_cast<LPARAM>(&item));
  item.pszText = nameB;
  SendMessage(shadow, LVM_GETITEMTEXTW, static_cast<WPARAM>(b & 0xFFFF), reinterpret_cast<LPARAM>(&item));
  bool folderA = (a & 0x10000) != 0, folderB = (b & 0x10000) != 0;
  // Two entries of different kinds are settled here, so names are compared only among folders or
  // among files.
  if (folderA != folderB) return folderA ? -1 : 1;
  int order = CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, nameA, -1, nameB, -1);
  return order == CSTR_LESS_THAN ? -1 : order == CSTR_EQUAL ? 0 : 1;
}

void FillFileList(HWND dialog, const WCHAR* folder) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  (void)old;
  TouchFileDialog* record = g_state.record;
  SetWindowText(g_state.pathBox, folder);
  SendMessage(g_state.list, LVM_DELETEALLITEMS, 0, 0);
  // An index of -1 removes every image. The list is emptied first, so no row still refers to one.
  ImageList_Remove(g_state.images, -1);
  HWND shadow = nullptr;
  // Selecting a folder needs no shadow list, because only one kind of entry has to be ordered
  // there and the list's own sort style does that.
  if (record->mode != FileDialogSelectFolder)
    shadow = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | LVS_REPORT, 0, 0, 0, 0, dialog, nullptr,
                            record->instance, nullptr);
  std::u16string base(folder);
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile((base + u"*.*").c_str(), &found);
  int n = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Skipped entries do not advance n, so the numbers stay equal to the rows of the shadow
      // list.
      if (!FileDialogListsEntry(record->mode, found.cFileName, isFolder)) continue;
      SHFILEINFO info{};
      SHGetFileInfo((base + found.cFileName).c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
      int image = -1;
      if (info.hIcon) {
        image = ImageList_ReplaceIcon(g_state.images, -1, info.hIcon);
        // The image list keeps its own copy, and the icon from SHGetFileInfo belongs to the
        // caller, so it is destroyed for each entry.
        DestroyIcon(info.hIcon);
      }
      // Number and kind share one value: a folder inserted as number 2 gets 0x10002. The number
      // must stay below 0x10000 or it would run into the folder bit.
      LPARAM data = n | (isFolder ? 0x10000 : 0);
      InsertEntry(g_state.list, n, found.cFileName, image, data);
      if (shadow) InsertEntry(shadow, n, found.cFileName, image, data);
      ++n;
    } while (FindNextFile(search, &found));
    FindClose(search);
  }
  if (shadow) {
    SendMessage(g_state.list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(shadow),
                reinterpret_cast<LPARAM>(&CompareFileItems));
    // The sort is finished when SendMessage returns, so the shadow list is no longer needed.
    DestroyWindow(shadow);
  }
  SetCursor(nullptr);
}

// The bar reads a list of texts that ends with an empty one: one text, twice terminated.
LRESULT AddBarString(HWND bar, const WCHAR* text) {
  std::u16string list(text);
  list.push_back(0);
  return SendMessage(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(list.c_str()));
}

void MakeMenuBar(HWND dialog, TouchFileDialog* record) {
  SHMENUBARINFO bar{};
  bar.cbSize = SHMENUBARINFO_SIZE;
  bar.hwndParent = dialog;
  // Only saving has an editable name box, so the other modes hide the input panel's button.
  bar.dwFlags = SHCMBF_HMENU | (record->mode == FileDialogSave ? 0 : SHCMBF_HIDESIPBUTTON);
  bar.nToolBarId = static_cast<UINT>(record->menuBarId);
  bar.hInstRes = record->instance;
  // Without a bar the dialog still opens, and menuBar stays null for TearDown.
  if (!SHCreateMenuBar(&bar)) return;
  g_state.menuBar = bar.hwndMB;
  SendMessage(bar.hwndMB, TB_DELETEBUTTON, 0, 0);
  // The bar returns the index of the added text, and the buttons below refer to their texts by
  // that index.
  LRESULT cancelString = AddBarString(bar.hwndMB, record->cancelText.GetText());
  LRESULT selectString = AddBarString(bar.hwndMB, record->selectText.GetText());
  TBBUTTON buttons[2]{};
  buttons[0].iBitmap = I_IMAGENONE;
  buttons[0].idCommand = IDOK;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = BTNS_BUTTON;
  buttons[0].iString = selectString;
  buttons[1].iBitmap = I_IMAGENONE;
  buttons[1].idCommand = IDCANCEL;
  buttons[1].fsState = TBSTATE_ENABLED;
  buttons[1].fsStyle = BTNS_BUTTON;
  buttons[1].iString = cancelString;
  SendMessage(bar.hwndMB, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
}

void SetUp(HWND dialog, TouchFileDialog* record) {
  // Starts from empty handles, so nothing from an earlier dialog is taken for a live window.
  g_state = DialogState{};
  LOGFONT face{};
  face.lfHeight = ScaleX(12, 0);
  face.lfWeight = FW_THIN;
  wcscpy(face.lfFaceName, u"Tahoma");
  g_state.font = CreateFontIndirect(&face);
  fileDialogActivateInfo = SHACTIVATEINFO{};
  fileDialogActivateInfo.cbSize = 12;
  // Has to be set before the first MakeChild, which reads the instance from it.
  g_state.record = record;

  SetWindowText(dialog, record->title.GetText());
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
  SHInitDialog(&init);
  MakeMenuBar(dialog, record);

  CWideStringBuffer& last = FileDialogLastFolder();
  CWideStringBuffer& current = FileDialogCurrentFolder();
  // The first dialog starts in the root folder, later ones where the last accepted one ended.
  if (!last.GetText()[0]) last.Assign(u"\\");
  current.Assign(last.GetText());

  g_state.images = ImageList_Create(ScaleX(16, 0), ScaleX(16, 0), 0, 0, 1000);

  RECT client;
  GetClientRect(dialog, &client);
  int W = client.right, H = client.bottom;
  int y = ScaleY(10, 0);
  // Saving adds two rows above the path box. Each moves the rest down by a scaled 24, so at a
  // scale of one the path box starts at 58 instead of 10.
  if (record->mode == FileDialogSave) {
    g_state.nameLabel = MakeChild(dialog, u"static", record->nameLabel.GetText(), WS_CHILD | WS_VISIBLE, ScaleX(10, 0),
                                  y + ScaleY(3, 0), ScaleX(50, 0), ScaleX(20, 0), IdNameLabel);
    g_state.nameBox = MakeBox(dialog, record->defaultName.GetText(), false, ScaleX(60, 0), y, W - ScaleX(70, 0), IdNameBox);
    y += ScaleY(24, 0);
    g_state.typeLabel = MakeChild(dialog, u"static", record->extensionLabel.GetText(), WS_CHILD | WS_VISIBLE,
                                  ScaleX(10, 0), y + ScaleY(3, 0), ScaleX(50, 0), ScaleX(20, 0), IdTypeLabel);
    g_state.typeBox = MakeBox(dialog, record->typeText.GetText(), true, ScaleX(60, 0), y, W - ScaleX(70, 0), IdTypeBox);
    y += ScaleY(24, 0);
  }
  // The icon sits to the right of the path box. With a width of 240 at a scale of one, the box
  // runs from 10 to 206 and the icon from 210 to 230.
  g_state.upIcon.left = W - ScaleX(30, 0);
  g_state.upIcon.top = y;
  g_state.upIcon.right = g_state.upIcon.left + ScaleX(20, 0);
  g_state.upIcon.bottom = y + ScaleX(20, 0);
  g_state.pathBox = MakeBox(dialog, u"", true, ScaleX(10, 0), y, W - ScaleX(44, 0), IdPathBox);
  y += ScaleY(24, 0);

  DWORD style = 0x5081c10d | (record->mode == FileDialogSelectFolder ? LVS_SORTASCENDING : 0);
  g_state.list = MakeChild(dialog, WC_LISTVIEW, u"", style, ScaleX(10, 0), y, W - ScaleX(20, 0), H - ScaleY(10, 0) - y,
                           IdList);
  SendMessage(g_state.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_state.images));
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = W - ScaleX(36, 0);
  column.pszText = const_cast<WCHAR*>(u"List Column");
  SendMessage(g_state.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

  // Comes last because it writes to the path box, the list and the image list created above.
  FillFileList(dialog, current.GetText());
}

// The item's name (at most 255 characters) and its data.
LPARAM ReadItem(int index, WCHAR (&name)[256]) {
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = name;
  item.cchTextMax = 256;
  name[0] = 0;
  // Stored data is never negative, so -1 can stand for a failed read; the name is then not to be
  // used.
  if (!SendMessage(g_state.list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return item.lParam;
}

void OnItemChanged(HWND dialog, const NMLISTVIEW* change) {
  if (change->hdr.hwndFrom != g_state.list || !(change->uChanged & LVIF_STATE)) return;
  // Only the change from unselected to selected counts, so other state changes of a row do not
  // open a folder again.
  if (!(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED)) return;
  WCHAR name[256];
  LPARAM data = ReadItem(change->iItem, name);
  // A selected file simply stays selected until Accept reads it.
  if (data == -1 || !(data & 0x10000)) return;
  CWideStringBuffer& current = FileDialogCurrentFolder();
  // Entering "Photos" from "\Docs\" gives "\Docs\Photos\", with the closing backslash that the
  // next append and the file search need.
  current.Append(name);
  current.Append(u"\\");
  FillFileList(dialog, current.GetText());
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateWindow(dialog);
}

void OnUp(HWND dialog, LPARAM point) {
  int x = LOWORD(point), y = HIWORD(point);
  const RECT& r = g_state.upIcon;
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return;
  CWideStringBuffer& current = FileDialogCurrentFolder();
  std::u16string folder(current.GetText());
  // A single character is the root, which has no parent.
  if (folder.size() < 2) return;
  current.Assign(FileDialogParentFolder(folder).c_str());
  FillFileList(dialog, current.GetText());
}

void Paint(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  RECT client;
  GetClientRect(dialog, &client);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, white);
  DeleteObject(white);
  TouchFileDialog* record = g_state.record;
  // A paint outside the time between SetUp and TearDown has no record, and then only the white
  // background is drawn.
  if (record) {
    // The bitmap is loaded for each paint and deleted again below, so the state does not own it.
    HBITMAP icon = LoadBitmap(record->iconInstance, MAKEINTRESOURCE(record->upIconId & 0xFFFF));
    if (icon) {
      const RECT& r = g_state.upIcon;
      // Pure green in the icon counts as transparent, which lets the white background show
      // through.
      TransparentImage(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, icon, 0, 0, ScaleX(20, 0),
                       ScaleX(20, 0), RGB(0, 255, 0));
      DeleteObject(icon);
    }
  }
  EndPaint(dialog, &ps);
}

void Relayout(HWND dialog) {
  RECT client, own, path;
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &own);
  GetWindowRect(g_state.pathBox, &path);
  int W = client.right, H = client.bottom;
  // The path box keeps its distance from the window's top, so the name and type rows above it need
  // no new position. The list then takes the remaining height.
  int top = path.top - own.top;
  // Both moves leave out repainting, and one invalidation afterwards covers the whole dialog.
  MoveWindow(g_state.pathBox, ScaleX(10, 0), top, W - ScaleX(44, 0), ScaleX(20, 0), FALSE);
  int listTop = top + ScaleY(24, 0);
  MoveWindow(g_state.list, ScaleX(10, 0), listTop, W - ScaleX(20, 0), H - ScaleX(10, 0) - listTop, FALSE);
  InvalidateRect(dialog, nullptr, FALSE);
  UpdateWindow(dialog);
}

void Accept(HWND dialog) {
  TouchFileDialog* record = g_state.record;
  CWideStringBuffer& current = FileDialogCurrentFolder();
  switch (record->mode) {
    case FileDialogSave: {
      WCHAR name[256] = {0};
      GetWindowText(g_state.nameBox, name, 256);
      FileNameCheck check = CheckSaveName(name);
      if (check != FileNameGood) {
        const WCHAR* text = check == FileNameMissing ? record->nameMissingText.GetText() : record->illegalNameText.GetText();
        MessageBox(dialog, text, record->errorCaption.GetText(), MB_OK);
        // Returning without EndDialog keeps the dialog open, so the name can be corrected.
        return;
      }
      record->result.Assign(SaveFilePath(current.GetText(), name, record->extension.GetText()).c_str());
      break;
    }
    case FileDialogLoad: {
      int mark = static_cast<int>(SendMessage(g_state.list, LVM_GETSELECTIONMARK, 0, 0));
      // Without a marked row there is nothing to load, and the dialog stays open.
      if (mark < 0) return;
      WCHAR name[256];
      LPARAM data = ReadItem(mark, name);
      // A folder is no valid choice when loading a file.
      if (data == -1 || (data & 0x10000)) return;
      record->result.Assign((std::u16string(current.GetText()) + name).c_str());
      break;
    }
    case FileDialogSelectFolder:
      // The result is the folder being shown, with its closing backslash, and not a selected row.
      record->result.Assign(current.GetText());
      break;
    default:
      return;
  }
  // Reached only after a valid choice, so a cancelled dialog does not change where the next one
  // starts.
  FileDialogLastFolder().Assign(current.GetText());
  EndDialog(dialog, IDOK);
}

void TearDown() {
  HWND* children[] = {&g_state.list, &g_state.pathBox, &g_state.nameLabel, &g_state.nameBox, &g_state.typeLabel,
                      &g_state.typeBox, &g_state.menuBar};
  // The children go before the font and the images that they use.
  for (HWND* child : children)
    if (*child) DestroyWindow(*child);
  if (g_state.font) DeleteObject(g_state.font);
  if (g_state.images) ImageList_Destroy(g_state.images);
  // Messages that still arrive during destruction find a null record and a null list, and the
  // handlers that test for these do nothing.
  g_state = DialogState{};
}

}  // namespace

TouchFileDialog::TouchFileDialog(HINSTANCE instance, HINSTANCE iconInstance, int mode, int menuBarId, int reserved,
                                 int upIconId, const WCHAR* title)
    : instance(instance), iconInstance(iconInstance), mode(mode), menuBarId(menuBarId), reserved(reserved),
      upIconId(upIconId) {
  // Every text buffer has to be initialised before the first Assign. A new buffer member must be
  // added here and to the destructor's list.
  CWideStringBuffer* buffers[] = {&this->title, &result, &extension, &typeText, &defaultName, &cancelText,
                                  &selectText, &nameLabel, &extensionLabel, &nameMissingText, &illegalNameText,
                                  &errorCaption};
  for (CWideStringBuffer* buffer : buffers) buffer->Init();
  if (title) {
    this->title.Assign(title);
  } else {
    static const WCHAR* const byMode[] = {u"Save File", u"Load File", u"Select Folder"};
    // The mode is the index into the titles; a value outside 0 to 2 gives an empty title.
    this->title.Assign(mode >= 0 && mode <= 2 ? byMode[mode] : u"");
  }
  cancelText.Assign(Translate(u"Cancel"));
  selectText.Assign(Translate(u"Select"));
  nameLabel.Assign(u"File Name");
  extensionLabel.Assign(u"Extension");
  nameMissingText.Assign(u"File name value is missing");
  illegalNameText.Assign(u"File name include illegal characters");
  errorCaption.Assign(u"File Name Error");
}

TouchFileDialog::~TouchFileDialog() {
  CWideStringBuffer* buffers[] = {&title, &result, &extension, &typeText, &defaultName, &cancelText,
                                  &selectText, &nameLabel, &extensionLabel, &nameMissingText, &illegalNameText,
                                  &errorCaption};
  for (CWideStringBuffer* buffer : buffers) buffer->Free();
}

// Has to run before the dialog is shown: SetUp puts the default name and the type text into the
// save mode's boxes, and Accept hands the extension to SaveFilePath.
void TouchFileDialog::SetFilter(const WCHAR* extension, const WCHAR* typeText, const WCHAR* defaultName) {
  this->extension.Assign(extension);
  this->typeText.Assign(typeText);
  this->defaultName.Assign(defaultName);
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The lParam is the record that ShowFileDialog gave to DialogBoxIndirectParam.
      SetUp(dialog, reinterpret_cast<TouchFileDialog*>(lParam));
      return 0;
    case WM_COMMAND:
      // Ending with 0 differs from IDOK, which is how ShowFileDialog recognises a cancelled
      // dialog.
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      else if (LOWORD(wParam) == IDOK && g_state.record) Accept(dialog);
      return 0;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == LVN_ITEMCHANGED) OnItemChanged(dialog, reinterpret_cast<const NMLISTVIEW*>(lParam));
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g_state.record) OnUp(dialog, lParam);
      return 0;
    case WM_PAINT:
      Paint(dialog);
      return 0;
    case WM_SIZE:
      // A size message can arrive while SetUp is still running, before the path box and the list
      // exist.
      if (g_state.list) Relayout(dialog);
      return 0;
    case WM_ACTIVATE:
      SHHandleWMActivate(dialog, wParam, lParam, &fileDialogActivateInfo, 0);
      return 0;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(dialog, wParam, lParam, &fileDialogActivateInfo);
      return 0;
    case WM_DESTROY:
      TearDown();
      return 0;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

int ShowFileDialog(TouchFileDialog* record, WCHAR* buffer, int bufferSize) {
#pragma pack(push, 2)
  // A dialog template is followed directly by words for menu, class and title, and zeros mean
  // none, the standard class and no title. Packing to 2 bytes keeps these words right behind the
  // 18 byte header.
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialogTemplate{};
#pragma pack(pop)
  dialogTemplate.header.style = 0x90C00000;  // WS_POPUP | WS_VISIBLE | WS_CAPTION
  INT_PTR ended = DialogBoxIndirectParam(record->instance, &dialogTemplate.header, nullptr, FileDialogProc,
                                         reinterpret_cast<LPARAM>(record));
  // A cancelled dialog and one that could not be created both end here, with the caller's buffer
  // untouched.
  if (ended != IDOK) return 0;
  const WCHAR* chosen = record->result.GetText();
  size_t length = wcslen(chosen);
  if (!buffer || bufferSize <= 0) return 0;
  // The terminator needs a place too: a path of 10 characters takes a buffer of at least 11. A
  // path that does not fit is not cut, because a shortened one would name something else; the
  // buffer becomes empty and the result is 0.
  if (length >= static_cast<size_t>(bufferSize)) {
    buffer[0] = 0;
    return 0;
  }
  wcscpy(buffer, chosen);
  return 1;
}
