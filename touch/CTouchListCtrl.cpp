/*
 * Keeps a channel's articles as rows and paints them through cached pictures. InsertArticle places
 * a new row by read state and date key, below an error article if one leads the list. Opening a
 * row by tap or through OpenSelected marks it read, frees its picture so that font and icon
 * change, and passes its index to the owner's callback. OpenSelected builds that call under the
 * lock and runs it outside.
 */
#include "CTouchListCtrl.h"

#include "ArticleRecord.h"
#include "CDC.h"
#include "CSingleLock.h"
#include "TimeFunctions.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)); }

// The larger resource is taken at double scale or above.
void Load(RgbaImage& image, UINT small, UINT large) {
  LoadImageResource(image, ProgramInstance(), TouchSy(96) >= 192 ? large : small);
}

}  // namespace

CTouchListCtrl::CTouchListCtrl(int number) : channel(number) {
  Load(articleIcon, 250, 272);
  Load(unreadIcon, 252, 271);
  Load(unreadFullTextIcon, 251, 269);
  Load(pendingMark, 255, 280);
  Load(readIcon, 326, 327);
  Load(readFullTextIcon, 324, 325);
}

CTouchListCtrl::~CTouchListCtrl() {
  for (RgbaImage* image : {&articleIcon, &unreadIcon, &unreadFullTextIcon, &pendingMark, &readIcon, &readFullTextIcon})
    FreeImage(*image);
}

void CTouchListCtrl::Create(int userValue, HWND owner, int x, int y, int width, int height, TouchListCallback cb) {
  callback = cb;
  Bind(userValue, owner, x, y, width, height);
}

int CTouchListCtrl::RowHeight() const { return g_bTouchEdition ? Sy(41) : 41; }

void CTouchListCtrl::InsertArticle(LPCWSTR title, LPCWSTR dateKey, LPCWSTR link, LPCWSTR imagePath, LPCWSTR pageFile,
                                   int read, int pending) {
  CSingleLock hold(&lock, TRUE);
  if (rows.empty() || count >= kMaxRows) return;
  auto* row = new TouchListItem;
  row->title = title ? title : u"";
  row->title.Trim();
  row->dateKey = dateKey ? dateKey : u"";
  row->link = link ? link : u"";
  row->read = read;
  row->pending = pending;
  row->pageFile = pageFile ? pageFile : u"";
  // The search is case-sensitive and also matches ".html"; the result selects the full-text icons.
  row->fullText = row->pageFile.Find(u".htm") >= 0 ? 1 : 0;
  row->SetImage(imagePath);
  // An error article skips the search and goes in at position 0.
  int position = 0;
  if (row->link.Compare(ErrorArticleLink) != 0) {
    // The error article stays on top whatever comes after it.
    int lo = count > 0 && Row(0)->link.Compare(ErrorArticleLink) == 0 ? 1 : 0, hi = count - 1;
    // Unread goes before read, then the greater date key first; an equal key lands after the
    // existing row. Adding unread "7" to unread "9", unread "5" and read "8" tests "5" (hi = 0),
    // then "9" (lo = 1), and inserts at 1.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      TouchListItem* other = Row(mid);
      bool left;
      if (!read && other->read) {
        left = true;
      } else if (read && !other->read) {
        left = false;
      } else {
        left = row->dateKey.Compare(other->dateKey) > 0;
      }
      if (left) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    position = lo;
  }
  InsertRow(row, position);
}

void CTouchListCtrl::OpenSelected() {
  std::function<void()> call;
  {
    CSingleLock hold(&lock, TRUE);
    int index = ValidSelected();
    if (!callback || index < 0) return;
    Row(index)->read = 1;
    FreeItemCache(rows[index]);
    // The call carries the row's index instead of its data, so the index must still fit the list
    // when the owner uses it.
    call = [cb = callback, owner = scroller.owner, value = scroller.userValue, index] { cb(owner, value, index, -1); };
  }
  if (RunOutsideLock(call)) Redraw(TRUE);
}

std::function<void()> CTouchListCtrl::TapAction(int index, int x) {
  if (!callback) return nullptr;
  TouchListItem* row = Row(index);
  // The picture strip at the left leaves the read state to the owner.
  if (!row->read && (x < 0 || x >= TouchSx(52))) {
    row->read = 1;
    FreeItemCache(row);
  }
  return [cb = callback, owner = scroller.owner, value = scroller.userValue, index, x] { cb(owner, value, index, x); };
}

void CTouchListCtrl::RemoveAllItems() {
  CSingleLock hold(&lock, TRUE);
  DeleteRows();
  dirty = 1;
}

CString CTouchListCtrl::EmptyText() const { return Translate(u"No articles available."); }

int CTouchListCtrl::DrawItem(TouchRow* base, HDC target, int y, int W, int, bool pressed) {
  auto* row = static_cast<TouchListItem*>(base);
  // A row with a cached picture is copied as it is, so nothing below runs until the cache is
  // freed.
  if (row->picture) return BlitRowPicture(row, target, y, W);
  RowPicture picture = BeginRow(row, target, W, row->read ? normalFont : boldFont, pressed);
  HDC dc = picture.dc;
  if (!dc) return 0;
  bool touch = g_bTouchEdition != 0;
  int h = RowHeight();
  int s = Line();
  // The thumbnail is centred vertically: 32 pixels in a row of 41 start at 4, where the default
  // icon also starts outside the touch edition.
  if (row->thumbnail.GetSafeHandle() && row->thumbnailWidth > 0) {
    row->thumbnail.Draw(CDC::FromHandle(dc), TouchSx(4), (h - row->thumbnailHeight) / 2);
  } else if (IsImageLoaded(articleIcon)) {
    int d = touch ? TouchSy(41) - TouchSy(32) : 9;
    DrawImage(articleIcon, dc, TouchSx(4), d / 2, -1, -1);
  }
  int L = (touch ? TouchSy(32) : 32) + 2 * TouchSx(4);
  DrawRowTitle(picture, row->title, L, W);
  CString date = FormatArticleDate(row->dateKey);
  DrawTextEllipsis(dc, date, RECT{L, h / 2, W - TouchSx(4), h - TouchSx(2)}, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  const RgbaImage& state = row->fullText ? (row->read ? readFullTextIcon : unreadFullTextIcon)
                                         : (row->read ? readIcon : unreadIcon);
  // One icon's size positions all four state icons, so they share the same top left corner
  // whichever is shown.
  int iconWidth = unreadFullTextIcon.width, iconHeight = unreadFullTextIcon.height;
  // Three quarters of the height is the middle of the lower half, level with the date: 30 in a row
  // of 41.
  if (IsImageLoaded(state)) DrawImage(state, dc, W - TouchSx(4) - iconWidth, 3 * h / 4 - iconHeight / 2 - s, -1, -1);
  // The pending mark sits left of the state icon, with a gap of 6 units, so both can be shown
  // together.
  if (row->pending && IsImageLoaded(pendingMark))
    DrawImage(pendingMark, dc, W - TouchSx(4) - TouchSx(6) - unreadIcon.width - pendingMark.width,
              3 * h / 4 - pendingMark.height / 2 - s, -1, -1);
  return FinishRow(picture, target, y, W);
}
