/*
 * Answers queries about a path with its display name, attributes and one of two icons, folder or
 * file. The icons are drawn in code on first need and kept in an image list for each size; that
 * list is both handed out and used to draw single icons.
 */
#include <map>
#include <mutex>

#include "Files.h"
#include "ImageList.h"
#include "ShellState.h"

namespace {

// The system image list of small icons: a folder (0) and a file (1), drawn once for each icon size the screen had.
HIMAGELIST MakeSmallIcons(int size) {
  HIMAGELIST l = ImageList_Create(size, size, ILC_COLOR32, 2, 0);
  HDC screen = GetDC(nullptr);
  for (int kind = 0; kind < 2; ++kind) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    HBRUSH ink = CreateSolidBrush(kind == 0 ? RGB(230, 180, 50) : RGB(120, 140, 170));
    // At size 16 the folder spans (1, 4) to (15, 14) and the file (3, 1) to (13, 15).
    RECT body = kind == 0 ? RECT{1, size / 4, size - 1, size - 2} : RECT{size / 5, 1, size - size / 5, size - 1};
    FillRect(dc, &body, ink);
    DeleteObject(ink);
    // The bitmap must leave the DC before ImageList_Add reads it. The list keeps its own copy, so
    // ours is deleted afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Add(l, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return l;
}

// Lists already handed out stay valid: one is kept per size.
HIMAGELIST SmallIcons() {
  static std::mutex lock;
  static std::map<int, HIMAGELIST> lists;
  int size = GetSystemMetrics(SM_CXSMICON);
  // Held while drawing too, so two threads cannot both make the list for one size.
  std::lock_guard<std::mutex> guard(lock);
  HIMAGELIST& list = lists[size];
  if (!list) list = MakeSmallIcons(size);
  return list;
}

}  // namespace

DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT size, UINT flags) {
  if (!path || (info && size < sizeof(SHFILEINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD found = attributes;
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    // Without SHGFI_USEFILEATTRIBUTES the path must exist.
    found = GetFileAttributes(path);
    if (found == INVALID_FILE_ATTRIBUTES) return 0;
  }
  int icon = (found & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
  if (info) {
    *info = SHFILEINFO{};
    info->iIcon = icon;
    info->dwAttributes = found;
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
      if (*p == u'\\') name = p + 1;
    // Stops at 259 characters; the zeroed structure supplies the terminator. A path ending in a
    // backslash gives an empty name.
    for (int i = 0; name[i] && i < 259; ++i) info->szDisplayName[i] = name[i];
    // SHGFI_ICON: a copy of the small icon, for the caller to destroy.
    if (flags & SHGFI_ICON) {
      int size = GetSystemMetrics(SM_CXSMICON);
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
      HGDIOBJ old = SelectObject(dc, colour);
      ImageList_Draw(SmallIcons(), icon, dc, 0, 0, ILD_NORMAL);
      SelectObject(dc, old);
      DeleteDC(dc);
      ReleaseDC(nullptr, screen);
      ICONINFO made{TRUE, 0, 0, nullptr, colour};
      info->hIcon = CreateIconIndirect(&made);
      // CreateIconIndirect copies the bitmap, so this one is still ours to delete.
      DeleteObject(colour);
    }
  }
  if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(SmallIcons());
  return 1;
}
