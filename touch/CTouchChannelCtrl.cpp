/*
 * Keeps a name-sorted list of channels and paints each row into a cached picture that later draws
 * copy. Row data is changed under the lock, and a change to a shown value must free the row's
 * cache or the old picture stays. Taps and ActivateSelected share TapAction, which packs the
 * owner's callback with copies of the row's data. ActivateSelected runs the packed call after
 * leaving the lock.
 */
#include "CTouchChannelCtrl.h"

#include "AppFolder.h"
#include "CSingleLock.h"
#include "IconFile.h"
#include "TimeFunctions.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)); }

// True once 96 units scale to 192 pixels or more, that is at double scale; it selects the larger
// image resources.
bool LargeImages() { return TouchSy(96) >= 192; }

CString Trimmed(LPCWSTR text) {
  CString s(text ? text : u"");
  s.Trim();
  return s;
}

}  // namespace

CTouchChannelCtrl::CTouchChannelCtrl() {
  LoadImageResource(defaultIcon, ProgramInstance(), LargeImages() ? 298 : 248);
  LoadImageResource(markImage1, ProgramInstance(), LargeImages() ? 280 : 255);
  LoadImageResource(markImage2, ProgramInstance(), LargeImages() ? 280 : 255);
}

CTouchChannelCtrl::~CTouchChannelCtrl() {
  FreeImage(defaultIcon);
  FreeImage(markImage1);
  FreeImage(markImage2);
}

void CTouchChannelCtrl::Create(int userValue, HWND owner, int x, int y, int width, int height,
                               TouchChannelCallback cb) {
  callback = cb;
  Bind(userValue, owner, x, y, width, height);
}

int CTouchChannelCtrl::RowHeight() const { return g_bTouchEdition ? Sy(41) : 36; }

void CTouchChannelCtrl::InsertChannel(int channel, LPCWSTR name, LPCWSTR lastUpdate, LPCWSTR feedUrl,
                                      LPCWSTR category, int itemCount, int newItemCount) {
  CSingleLock hold(&lock, TRUE);
  // Without row storage, or with kMaxRows rows present, the channel is dropped silently.
  if (rows.empty() || count >= kMaxRows) return;
  LPCWSTR key = name ? name : u"";
  int lo = 0, hi = count - 1;
  // Finds the first row whose name is not smaller, ignoring case. Adding C to A, C, E tests C (hi
  // = 0), then A (lo = 1), and inserts at 1, before the equal name.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (lstrcmpi(key, Row(mid)->name) > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  auto* row = new TouchChannelItem;
  row->channel = channel;
  row->name = Trimmed(name);
  row->lastUpdate = lastUpdate ? lastUpdate : u"";
  row->feedUrl = feedUrl ? feedUrl : u"";
  row->category = category ? category : u"";
  row->itemCount = itemCount;
  row->newItemCount = newItemCount;
  InsertRow(row, lo);
}

int CTouchChannelCtrl::FindItemById(int channel) {
  CSingleLock hold(&lock, TRUE);
  // The rows are ordered by name, so a channel number needs a linear search.
  for (int i = 0; i < count; ++i)
    if (rows[i] && Row(i)->channel == channel) return i;
  return -1;
}

int CTouchChannelCtrl::SetItemCounts(int channel, int itemCount, int newItemCount) {
  int index;
  {
    CSingleLock hold(&lock, TRUE);
    // FindItemById takes the same lock again on this thread, so the lock has to be re-entrant. The
    // inner block ends before Redraw, which runs without this hold.
    index = FindItemById(channel);
    if (index >= 0) {
      Row(index)->itemCount = itemCount;
      Row(index)->newItemCount = newItemCount;
      FreeItemCache(rows[index]);
    }
  }
  Redraw(TRUE);
  return index;
}

void CTouchChannelCtrl::ActivateSelected() {
  std::function<void()> call;
  {
    CSingleLock hold(&lock, TRUE);
    int index = ValidSelected();
    if (!callback || index < 0) return;
    // The -1 stands for a call without a tap position.
    call = TapAction(index, -1);
  }
  if (RunOutsideLock(call)) Redraw(TRUE);
}

std::function<void()> CTouchChannelCtrl::TapAction(int index, int x) {
  if (!callback) return nullptr;
  TouchChannelItem* row = Row(index);
  // Name and address are captured by value, so the call stays usable even if the row is deleted
  // before it runs.
  return [cb = callback, owner = scroller.owner, value = scroller.userValue, name = row->name, url = row->feedUrl,
          channel = row->channel, x] { cb(owner, value, name, url, channel, x); };
}

void CTouchChannelCtrl::RemoveAllItems() {
  CSingleLock hold(&lock, TRUE);
  scroller.SetOffset(0, FALSE);
  DeleteRows();
  dirty = 1;
}

CString CTouchChannelCtrl::EmptyText() const { return Translate(u"No channels available."); }

int CTouchChannelCtrl::DrawItem(TouchRow* base, HDC target, int y, int W, int, bool pressed) {
  auto* row = static_cast<TouchChannelItem*>(base);
  if (row->picture) return BlitRowPicture(row, target, y, W);
  RowPicture picture = BeginRow(row, target, W, row->newItemCount != 0 ? boldFont : normalFont, pressed);
  HDC dc = picture.dc;
  if (!dc) return 0;
  bool touch = g_bTouchEdition != 0;
  int h = RowHeight();

  WCHAR root[MAX_PATH] = {0};
  GetStorageRoot(root);
  CString path(root);
  CString file;
  // Channel 7 gives \ChannelData\Ch007\Ch007-Fav.ico below the storage root.
  file.Format(u"\\ChannelData\\Ch%03d\\Ch%03d-Fav.ico", row->channel, row->channel);
  path += file;
  // The icon is centred in a strip 32 units wide after a margin of 4: it runs from 16 - 8 + 4 = 12
  // to 8 + 16 + 4 = 28 units.
  int drawn = touch ? DrawIconFile(dc, path, TouchSx(32) / 2 - TouchSx(16) / 2 + TouchSx(4), TouchSy(6),
                                   TouchSx(16) / 2 + TouchSx(32) / 2 + TouchSx(4), TouchSy(16) + TouchSy(6))
                    : DrawIconFile(dc, path, 10, 6, 26, 22);
  if (!drawn && IsImageLoaded(defaultIcon)) {
    if (touch) {
      DrawImage(defaultIcon, dc, TouchSx(32) / 2 - defaultIcon.width / 2 + TouchSx(4), TouchSx(6), -1, -1);
    } else {
      DrawImage(defaultIcon, dc, 18 - defaultIcon.width / 2, 6, -1, -1);
    }
  }

  // The width of this sample text is kept free at the right of the date, so the date is shortened
  // before it reaches counts of that width.
  SIZE counts{};
  GetTextExtentExPoint(dc, u"100/100", 7, 0, nullptr, nullptr, &counts);
  int L = touch ? TouchSx(32) + 2 * TouchSx(4) : 36;
  DrawRowTitle(picture, row->name, L, W);
  CString date = FormatArticleDate(row->lastUpdate);
  DrawTextEllipsis(dc, date, RECT{L, h / 2, W - 2 * TouchSx(4) - counts.cx, h - TouchSx(2)},
                   DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  if (row->itemCount > 0) {
    CString text;
    text.Format(u"%d/%d", row->newItemCount, row->itemCount);
    DrawTextEllipsis(dc, text, RECT{W - TouchSx(4) - TouchSx(64), h / 2, W - TouchSx(4), h - TouchSx(2)},
                     DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  // States other than 1 and 2 draw no mark.
  const RgbaImage* mark = row->state == 1 ? &markImage1 : row->state == 2 ? &markImage2 : nullptr;
  if (mark && IsImageLoaded(*mark)) DrawImage(*mark, dc, W - TouchSx(4) - TouchSx(12), touch ? TouchSy(6) : 6, -1, -1);
  return FinishRow(picture, target, y, W);
}
