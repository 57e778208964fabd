/*
 * Keeps image lists and icons as unpacked pictures, RGB plus alpha, and draws them into DCs pixel
 * by pixel. Bitmaps come in through ReadBitmap, may gain transparency from a mask or key colour,
 * and for lists are cut into cells; DrawPixels puts them on the target. Lists sit in their own map
 * under ListsLock, each with a lock for its contents, while icons live in the general object
 * table. ImageList_Draw holds two locks at once, the list's first and then the DC's, and new code
 * should keep that order.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "GdiObjects.h"

namespace {

// A picture with straight alpha (a mask gives 0 or 255).
struct PixelImage {
  int width = 0;
  int height = 0;
  // Rows follow one another without padding, so pixel (x, y) is at y * width + x. The alpha array
  // has the same length and indexing.
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> alpha;
};

constexpr DWORD kObjIcon = 0x100;

// Looked up with Find and a dynamic cast. The hot spot is stored for GetIconInfo and plays no part
// in drawing.
class IconObject : public GdiObject {
 public:
  IconObject() : GdiObject(kObjIcon) {}
  PixelImage image;
  BOOL isIcon = TRUE;
  DWORD hotX = 0, hotY = 0;
};

// Reads a bitmap's pixels as colours (a monochrome bitmap as black for 0 and white for 1).
bool ReadBitmap(HBITMAP handle, PixelImage& out, bool useAlpha) {
  auto bitmap = gdi::FindAs<BitmapObject>(handle);
  if (!bitmap) return false;
  // Kept in a local because Pixels takes its address and the surface is read until the end of the
  // function.
  std::vector<uint32_t> palette = gdi::DefaultPaletteRgb();
  raster::Surface s = bitmap->Pixels(&palette);
  out.width = s.width;
  out.height = s.height;
  out.rgb.resize(static_cast<size_t>(s.width) * s.height);
  out.alpha.assign(out.rgb.size(), 255);
  // Tells real alpha from a fourth byte that is zero throughout. Without it a 32-bit picture of
  // the second sort would come out invisible.
  bool anyAlpha = false;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      size_t i = static_cast<size_t>(y) * s.width + x;
      out.rgb[i] = raster::GetColour(s, x, y);
      if (s.bpp == 32) {
        out.alpha[i] = s.Row(y)[4 * x + 3];
        anyAlpha |= out.alpha[i] != 0;
      }
    }
  // 32-bit pictures without any alpha are opaque.
  if (!useAlpha || !anyAlpha) std::fill(out.alpha.begin(), out.alpha.end(), 255);
  return true;
}

// Applies a monochrome mask: white (1) bits are transparent.
void ApplyMask(PixelImage& image, const PixelImage& mask, int offsetX) {
  // Only the area shared by picture and mask is touched; pixels beyond the mask keep their alpha.
  // Colours stay as they are, and alpha is only ever cleared, so alpha from the bitmap survives
  // under black mask bits.
  for (int y = 0; y < image.height && y < mask.height; ++y)
    for (int x = 0; x < image.width && x + offsetX < mask.width; ++x)
      if (mask.rgb[static_cast<size_t>(y) * mask.width + x + offsetX] == 0xFFFFFF)
        image.alpha[static_cast<size_t>(y) * image.width + x] = 0;
}

PixelImage Cut(const PixelImage& strip, int left, int width, int height) {
  PixelImage out;
  out.width = width;
  out.height = height;
  // Starts as transparent black, so whatever the strip does not cover stays invisible. Cutting 16
  // columns at 32 from a strip 40 wide fills columns 0 to 7 and leaves 8 to 15 transparent.
  out.rgb.assign(static_cast<size_t>(width) * height, 0);
  out.alpha.assign(out.rgb.size(), 0);
  for (int y = 0; y < height && y < strip.height; ++y)
    for (int x = 0; x < width && left + x < strip.width; ++x) {
      size_t from = static_cast<size_t>(y) * strip.width + left + x, to = static_cast<size_t>(y) * width + x;
      out.rgb[to] = strip.rgb[from];
      out.alpha[to] = strip.alpha[from];
    }
  return out;
}

// Mixes channel by channel: weight 255 gives a, weight 0 gives b. Adding 127 rounds the division:
// 200 over 100 at weight 128 is (25600 + 12700 + 127) / 255 = 150. A channel cannot pass 255, so
// none spills into the next.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t v = (((a >> shift) & 0xFF) * weight + ((b >> shift) & 0xFF) * (255 - weight) + 127) / 255;
    out |= v << shift;
  }
  return out;
}

// Draws the picture at device (x, y), stretched to w x h, through the DC's clip.
void DrawPixels(DcObject& dc, const PixelImage& image, int x, int y, int w, int h, bool transparent,
                uint32_t background, bool selected) {
  // Also protects the divisions by w and h below, and the sampling of a picture without pixels.
  if (image.width <= 0 || image.height <= 0 || w <= 0 || h <= 0) return;
  raster::Surface target = dc.Pixels();
  uint32_t highlight = raster::FromColorRef(gdi::SysColor(13));
  Region clip = dc.Clip();
  for (const RECT& r : clip.Rects()) {
    // The loops cover only the overlap of destination and clip rectangle. Source positions are
    // still counted from x and y, so clipping hides part of the picture without shifting it.
    int x0 = std::max<int>(x, r.left), x1 = std::min<int>(x + w, r.right);
    int y0 = std::max<int>(y, r.top), y1 = std::min<int>(y + h, r.bottom);
    for (int yy = y0; yy < y1; ++yy) {
      // Takes the nearest source row, rounding down. A picture 16 high drawn 32 high reads row 15
      // for the last line, so the index stays inside the picture.
      int sy = (yy - y) * image.height / h;
      for (int xx = x0; xx < x1; ++xx) {
        int sx = (xx - x) * image.width / w;
        size_t i = static_cast<size_t>(sy) * image.width + sx;
        uint32_t a = image.alpha[i];
        uint32_t c = image.rgb[i];
        // Tints the colour only and leaves alpha alone, so transparent parts of a selected picture
        // stay transparent.
        if (selected) c = Blend(highlight, c, 128);
        uint32_t d = raster::GetColour(target, xx, yy);
        // In opaque mode the background takes the place of the target's pixel. A pixel with alpha
        // 0 is then not skipped below but painted in the background colour, as Blend with weight 0
        // returns d.
        if (!transparent) d = background;
        if (a == 0 && transparent) continue;
        raster::SetColour(target, xx, yy, a == 255 ? c : Blend(c, d, a));
      }
    }
  }
}

}  // namespace

// The lock covers the images, overlays and background. The size and flags are set at creation and
// not changed afterwards, so they are also read without it.
struct _IMAGELIST {
  std::mutex lock;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  // CLR_NONE makes ImageList_Draw transparent whatever style is passed.
  COLORREF background = CLR_NONE;
  std::vector<PixelImage> images;
  // Image index for each overlay number, -1 for none. Slot 0 stays unused, as overlay number 0
  // means no overlay.
  int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

namespace {

std::mutex& ListsLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<HIMAGELIST, std::unique_ptr<_IMAGELIST>>& Lists() {
  static auto* lists = new std::unordered_map<HIMAGELIST, std::unique_ptr<_IMAGELIST>>;
  return *lists;
}

// The list, while it exists; callers hold ListsLock only to find it.
_IMAGELIST* FindList(HIMAGELIST list) {
  std::lock_guard<std::mutex> guard(ListsLock());
  auto it = Lists().find(list);
  return it == Lists().end() ? nullptr : it->second.get();
}

// Takes the list's lock, so the caller must not hold it. Only whole cells count: a strip 50 wide
// with cells of 16 gives 3 images and drops the last 2 columns. A strip narrower than one cell
// still gives one image, which Cut pads with transparency.
int AddStrip(_IMAGELIST* l, const PixelImage& strip) {
  std::lock_guard<std::mutex> guard(l->lock);
  int first = static_cast<int>(l->images.size());
  int count = std::max(1, strip.width / std::max(1, l->cx));
  for (int i = 0; i < count; ++i) l->images.push_back(Cut(strip, i * l->cx, l->cx, l->cy));
  return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto list = std::make_unique<_IMAGELIST>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  // The handle is the list's own address, taken before the move. Moving the unique_ptr does not
  // move the list, so it stays valid as the key.
  HIMAGELIST handle = list.get();
  std::lock_guard<std::mutex> guard(ListsLock());
  Lists()[handle] = std::move(list);
  return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard<std::mutex> guard(ListsLock());
  // The map owns the list, so erasing the entry frees it with its pictures.
  return Lists().erase(list) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  _IMAGELIST* l = FindList(list);
  if (!l) return 0;
  std::lock_guard<std::mutex> guard(l->lock);
  return static_cast<int>(l->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  _IMAGELIST* l = FindList(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  _IMAGELIST* l = FindList(list);
  PixelImage strip;
  // The bitmap's own alpha counts only in an ILC_COLOR32 list. The 0xFE takes the ILC_MASK bit out
  // of the flags before the comparison.
  if (!l || !ReadBitmap(image, strip, (l->flags & 0xFE) == ILC_COLOR32)) return -1;
  // A mask is ignored unless the list was created with ILC_MASK, and one that cannot be read
  // leaves the image unmasked without failing the call.
  if (mask && (l->flags & ILC_MASK)) {
    PixelImage m;
    if (ReadBitmap(mask, m, false)) ApplyMask(strip, m, 0);
  }
  return AddStrip(l, strip);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  _IMAGELIST* l = FindList(list);
  PixelImage strip;
  if (!l || !ReadBitmap(image, strip, false)) return -1;
  // Converted once to the byte order of the pixels, so the loop can compare whole values. Matches
  // are cleared across the whole strip before it is cut into cells.
  uint32_t key = raster::FromColorRef(mask);
  for (size_t i = 0; i < strip.rgb.size(); ++i)
    if (strip.rgb[i] == key) {
      strip.alpha[i] = 0;
      strip.rgb[i] = 0;
    }
  return AddStrip(l, strip);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  _IMAGELIST* l = FindList(list);
  auto object = std::dynamic_pointer_cast<IconObject>(gdi::Find(icon));
  if (!l || !object) return -1;
  // The icon scaled to the list's size.
  PixelImage scaled;
  scaled.width = l->cx;
  scaled.height = l->cy;
  scaled.rgb.resize(static_cast<size_t>(l->cx) * l->cy);
  scaled.alpha.resize(scaled.rgb.size());
  const PixelImage& src = object->image;
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) {
      // Nearest pixel, rounding down: from a 32-wide icon to a 16-wide list, column 5 reads column
      // 10.
      size_t from = static_cast<size_t>(y * src.height / l->cy) * src.width + x * src.width / l->cx;
      scaled.rgb[static_cast<size_t>(y) * l->cx + x] = src.rgb[from];
      scaled.alpha[static_cast<size_t>(y) * l->cx + x] = src.alpha[from];
    }
  std::lock_guard<std::mutex> guard(l->lock);
  // A negative index appends, while one past the end fails without changing the list.
  if (index < 0) {
    l->images.push_back(scaled);
    return static_cast<int>(l->images.size()) - 1;
  }
  if (index >= static_cast<int>(l->images.size())) return -1;
  l->images[static_cast<size_t>(index)] = scaled;
  return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  _IMAGELIST* l = FindList(list);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> guard(l->lock);
  // A negative index empties the list. Otherwise the images after the removed one move down by one
  // index.
  if (index < 0) {
    l->images.clear();
    return TRUE;
  }
  if (index >= static_cast<int>(l->images.size())) return FALSE;
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay) {
  _IMAGELIST* l = FindList(list);
  if (!l || overlay < 1 || overlay > 15) return FALSE;
  std::lock_guard<std::mutex> guard(l->lock);
  // The image index is not checked here. ImageList_Draw skips an overlay whose index names no
  // image, so it may be set before that image is added.
  l->overlays[overlay] = image;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  _IMAGELIST* l = FindList(list);
  if (!l) return CLR_NONE;
  std::lock_guard<std::mutex> guard(l->lock);
  COLORREF previous = l->background;
  l->background = color;
  return previous;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  _IMAGELIST* l = FindList(list);
  auto object = gdi::FindAs<DcObject>(dc);
  if (!l || !object) return FALSE;
  std::lock_guard<std::mutex> listGuard(l->lock);
  if (index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  POINT p = object->ToDevice(x, y);
  bool transparent = (style & ILD_TRANSPARENT) || l->background == CLR_NONE;
  // CLR_NONE is a marker and no colour, so it is not converted; DrawPixels does not use the
  // background in transparent mode.
  uint32_t background = transparent ? 0 : raster::FromColorRef(l->background);
  bool selected = (style & (ILD_BLEND50 | ILD_BLEND25)) != 0;
  DrawPixels(*object, l->images[static_cast<size_t>(index)], p.x, p.y, l->cx, l->cy, transparent, background,
             selected);
  // The overlay number sits in the mask's four bits from bit 8 up, so 0x200 means overlay 2, and
  // the result cannot exceed 15, the last slot. Overlays are drawn transparently, which keeps the
  // image beneath visible.
  int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  if (overlay > 0 && l->overlays[overlay] >= 0 && l->overlays[overlay] < static_cast<int>(l->images.size()))
    DrawPixels(*object, l->images[static_cast<size_t>(l->overlays[overlay])], p.x, p.y, l->cx, l->cy, true, 0,
               selected);
  return TRUE;
}

HICON CreateIconIndirect(ICONINFO* info) {
  // The colour bitmap is required and the mask optional. Pixels are copied into the icon, so it
  // does not refer to the caller's bitmaps afterwards.
  if (!info || !info->hbmColor) return nullptr;
  auto icon = std::make_shared<IconObject>();
  if (!ReadBitmap(info->hbmColor, icon->image, true)) return nullptr;
  if (info->hbmMask) {
    PixelImage mask;
    if (ReadBitmap(info->hbmMask, mask, false)) ApplyMask(icon->image, mask, 0);
  }
  icon->isIcon = info->fIcon;
  icon->hotX = info->xHotspot;
  icon->hotY = info->yHotspot;
  return static_cast<HICON>(gdi::Add(icon));
}

BOOL DestroyIcon(HICON icon) {
  // The cast keeps this call from removing objects of other kinds from the shared table.
  if (!std::dynamic_pointer_cast<IconObject>(gdi::Find(icon))) return FALSE;
  return gdi::Remove(icon) ? TRUE : FALSE;
}

// Creates two new bitmaps on each call, which then belong to the caller.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  auto object = std::dynamic_pointer_cast<IconObject>(gdi::Find(icon));
  if (!object || !info) return FALSE;
  const PixelImage& image = object->image;
  HBITMAP colour = CreateBitmap(image.width, image.height, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
  auto c = gdi::FindAs<BitmapObject>(colour);
  auto m = gdi::FindAs<BitmapObject>(mask);
  raster::Surface cs = c->Pixels(), ms = m->Pixels();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      size_t i = static_cast<size_t>(y) * image.width + x;
      raster::WriteNative(cs, x, y, image.rgb[i]);
      // Written after the colour, so that the colour write cannot overwrite it.
      cs.Row(y)[4 * x + 3] = image.alpha[i];
      // Only fully transparent pixels become 1, the value ApplyMask reads as transparent. Partial
      // alpha is kept in the colour bitmap alone.
      raster::WriteNative(ms, x, y, image.alpha[i] == 0 ? 1 : 0);
    }
  info->fIcon = object->isIcon;
  info->xHotspot = object->hotX;
  info->yHotspot = object->hotY;
  info->hbmColor = colour;
  info->hbmMask = mask;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT) {
  auto object = gdi::FindAs<DcObject>(dc);
  auto image = std::dynamic_pointer_cast<IconObject>(gdi::Find(icon));
  if (!object || !image) return FALSE;
  // The background goes down first so the icon lands on top, and before the lock is taken here,
  // since FillRect works on the same DC through its handle. A cx or cy of 0 means the icon's own
  // size, for each direction separately.
  if (background) {
    RECT r{x, y, x + (cx ? cx : image->image.width), y + (cy ? cy : image->image.height)};
    FillRect(dc, &r, background);
  }
  std::lock_guard<std::mutex> guard(object->m_lock);
  POINT p = object->ToDevice(x, y);
  DrawPixels(*object, image->image, p.x, p.y, cx ? cx : image->image.width, cy ? cy : image->image.height, true, 0,
             false);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
