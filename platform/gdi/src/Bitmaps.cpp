/*
 * Implements bitmaps, palettes, memory DCs and object queries on top of the gdi handle table.
 * MakeBitmap allocates the storage for CreateBitmap, CreateDIBSection and, through the latter,
 * LoadBitmap; gdi::Add then turns the object into a handle. Drawing reaches the pixels through
 * DcObject::Pixels, which wraps the selected bitmap or the window's target in a raster::Surface
 * that borrows their memory. DcObject::Pixels takes no lock itself, so its callers hold the DC's
 * m_lock around it and the drawing. Colour tables are kept as 0x00RRGGBB and converted from and to
 * PALETTEENTRY and RGBQUAD at the edges.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "GdiObjects.h"
#include "Resource.h"

namespace {

constexpr int64_t kMaxBitmapBytes = int64_t(1) << 30;

// Rounds up to the next depth the rasteriser's surfaces use: 2 becomes 4, 15 becomes 16, 0 becomes
// 1, and anything above 24 becomes 32.
int SupportedDepth(UINT bpp) {
  if (bpp <= 1) return 1;
  if (bpp <= 4) return 4;
  if (bpp <= 8) return 8;
  if (bpp <= 16) return 16;
  if (bpp <= 24) return 24;
  return 32;
}

bool ValidDibDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Builds a zero-filled bitmap without a handle, or returns null for an empty size, one over the
// limit or failed allocation. Rows are padded to align bytes: 3 pixels at 24 bpp are 72 bits,
// which gives 10 bytes with align 2 (device bitmaps) and 12 with align 4 (DIB sections).
std::shared_ptr<BitmapObject> MakeBitmap(int width, int height, int bpp, int align, bool dib, bool topDown) {
  int64_t rowBytes = (static_cast<int64_t>(width) * bpp + (align * 8 - 1)) / (align * 8) * align;
  if (width <= 0 || height <= 0 || rowBytes * height > kMaxBitmapBytes) return nullptr;
  auto b = std::make_shared<BitmapObject>();
  b->m_width = width;
  b->m_height = height;
  b->m_bpp = bpp;
  b->m_rowBytes = static_cast<int>(rowBytes);
  b->m_dib = dib;
  b->m_topDown = topDown;
  try {
    b->m_storage.assign(static_cast<size_t>(rowBytes * height), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return b;
}

}  // namespace

// Describes the storage so that row 0 is the top row whatever the stored order. The surface owns
// nothing: its pointers lead into m_storage and into m_colours or the caller's ddbPalette, which
// must outlive it.
raster::Surface BitmapObject::Pixels(const std::vector<uint32_t>* ddbPalette) {
  raster::Surface s;
  s.width = m_width;
  s.height = m_height;
  s.bpp = m_bpp;
  if (m_topDown) {
    s.bits = m_storage.data();
    s.stride = m_rowBytes;
  } else {
    // Bottom-up storage has the top row last, so start there and step backwards. With 3 rows of 12
    // bytes, bits is at offset 24 and the stride is -12, which brings row 2 to offset 0.
    s.bits = m_storage.data() + static_cast<size_t>(m_height - 1) * m_rowBytes;
    s.stride = -static_cast<ptrdiff_t>(m_rowBytes);
  }
  if (m_bpp <= 8) {
    if (m_dib) {
      s.palette = m_colours.data();
      s.paletteSize = static_cast<int>(m_colours.size());
    } else if (m_bpp > 1 && ddbPalette) {
      s.palette = ddbPalette->data();
      s.paletteSize = static_cast<int>(ddbPalette->size());
    }
  }
  return s;
}

std::vector<uint32_t> PaletteObject::Rgb() const {
  std::vector<uint32_t> out;
  out.reserve(m_entries.size());
  for (const auto& e : m_entries) out.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
  return out;
}

// Without a palette object, as in a DC that never went through SelectDefaults, the 20 default
// colours stand in.
std::vector<uint32_t> DcObject::PaletteRgb() const {
  if (auto p = std::dynamic_pointer_cast<PaletteObject>(m_palette)) return p->Rgb();
  return gdi::DefaultPaletteRgb();
}

// A memory DC draws on its selected bitmap at that bitmap's depth; any other case uses the 32-bit
// surface that Target returns.
raster::Surface DcObject::Pixels() {
  if (!m_onScreen && m_bitmap && m_bitmap->Type() == OBJ_BITMAP) {
    auto* b = static_cast<BitmapObject*>(m_bitmap.get());
    if (!b->m_dib && b->m_bpp > 1 && b->m_bpp <= 8) {
      // The surface only borrows its palette, so the table is kept in the DC and not in a local
      // that would be gone after the return.
      m_paletteCache = PaletteRgb();
      return b->Pixels(&m_paletteCache);
    }
    return b->Pixels();
  }
  Surface t = Target();
  raster::Surface s;
  s.bits = reinterpret_cast<uint8_t*>(t.bits);
  s.width = t.width;
  s.height = t.height;
  s.stride = t.stride;
  s.bpp = 32;
  return s;
}

namespace gdi {

// Also the source of the stock palette's entries, so a DC with DEFAULT_PALETTE and one without a
// palette show the same colours.
const std::vector<uint32_t>& DefaultPaletteRgb() {
  static const std::vector<uint32_t> colours = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
      0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return colours;
}

// The 1x1 monochrome bitmap a new memory DC starts with. One object serves every such DC; m_stock
// makes DeleteObject leave it alone.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ bitmap = [] {
    auto b = MakeBitmap(1, 1, 1, 2, false, true);
    b->m_stock = true;
    return Add(b);
  }();
  return bitmap;
}

// Each selection is a pair: the handle, handed back when it is replaced, and the shared pointer,
// which drawing uses and which keeps the object alive. Both must change together. The bitmap is
// left to the caller.
void SelectDefaults(DcObject& dc) {
  dc.m_brushHandle = GetStockObject(WHITE_BRUSH);
  dc.m_brush = Find(dc.m_brushHandle);
  dc.m_penHandle = GetStockObject(BLACK_PEN);
  dc.m_pen = Find(dc.m_penHandle);
  dc.m_fontHandle = GetStockObject(SYSTEM_FONT);
  dc.m_font = Find(dc.m_fontHandle);
  dc.m_paletteHandle = GetStockObject(DEFAULT_PALETTE);
  dc.m_palette = Find(dc.m_paletteHandle);
}

// Argument order matters: the background comes from both DCs, the text colour only from the
// destination. By GDI's rule a monochrome source is painted in the destination's text and
// background colours, while a monochrome destination compares pixels with the source's background.
raster::MonoColours TransferColours(const DcObject& src, const DcObject& dst) {
  raster::MonoColours m;
  m.srcBack = raster::FromColorRef(src.m_bkColor);
  m.dstText = raster::FromColorRef(dst.m_textColor);
  m.dstBack = raster::FromColorRef(dst.m_bkColor);
  return m;
}

}  // namespace gdi

// A null dc is accepted, but a non-null handle must belong to a DC. Nothing is copied from it, so
// the new DC has default objects whatever the old one had selected.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !gdi::FindAs<DcObject>(dc)) return nullptr;
  auto object = std::make_shared<DcObject>();
  object->m_memory = true;
  gdi::SelectDefaults(*object);
  object->m_bitmapHandle = gdi::DefaultBitmap();
  object->m_bitmap = gdi::Find(object->m_bitmapHandle);
  return static_cast<HDC>(gdi::Add(object));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int bpp = SupportedDepth(bitsPerPixel);
  // An empty size yields a 1x1 monochrome bitmap instead of a failure, as GDI does.
  if (width == 0 || height == 0) width = height = 1, bpp = 1;
  auto b = MakeBitmap(width, height, bpp, 2, false, true);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The copy takes the whole storage, so the caller's buffer must hold every row at the rounded
  // depth, padded to 2 bytes. A 10x4 monochrome bitmap needs 2 bytes a row, 8 in all.
  if (bits) std::memcpy(b->m_storage.data(), bits, b->m_storage.size());
  return static_cast<HBITMAP>(gdi::Add(b));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return nullptr;
  int bpp = 32;
  if (!object->m_onScreen) {
    std::lock_guard<std::mutex> guard(object->m_lock);
    // A fresh memory DC still holds the 1x1 monochrome bitmap, so asking it for a compatible
    // bitmap gives 1 bpp. Pass the screen's DC to get 32.
    if (auto b = std::dynamic_pointer_cast<BitmapObject>(object->m_bitmap)) bpp = b->m_bpp;
  }
  return CreateBitmap(width, height, 1, bpp, nullptr);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared first, so the caller sees null after each of the failures below.
  if (bits) *bits = nullptr;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  // INT32_MIN is refused because the negation below would overflow.
  if (!ValidDibDepth(bpp) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return nullptr;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return nullptr;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // A negative biHeight means top-down rows, so -20 makes a 20-row bitmap whose first stored row
  // is the top one.
  auto b = MakeBitmap(h.biWidth, height, bpp, 4, true, h.biHeight < 0);
  if (!b) return nullptr;
  b->m_header = h;
  // Only the basic header is kept, so a larger biSize from the caller would no longer match it.
  // The image size is likewise taken from the real storage.
  b->m_header.biSize = sizeof(BITMAPINFOHEADER);
  b->m_header.biSizeImage = static_cast<DWORD>(b->m_storage.size());
  if (bpp <= 8) {
    // A biClrUsed of 0, or one not below the full table, means the full table. At 8 bpp, 16 reads
    // 16 entries and leaves the other 240 black.
    UINT count = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp);
    // The table follows the header at the caller's biSize, which may be larger than
    // BITMAPINFOHEADER.
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    std::vector<uint32_t> dcPalette;
    // Here the table holds 16-bit indexes into the DC's palette. They are resolved to colours now,
    // so selecting another palette later does not change the section.
    if (usage == DIB_PAL_COLORS) {
      auto object = gdi::FindAs<DcObject>(dc);
      dcPalette = object ? object->PaletteRgb() : gdi::DefaultPaletteRgb();
    }
    // Sized for the depth and not for count, so every possible pixel value has an entry.
    b->m_colours.assign(1u << bpp, 0);
    for (UINT i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index = reinterpret_cast<const WORD*>(table)[i];
        b->m_colours[i] = index < dcPalette.size() ? dcPalette[index] : 0;
      } else {
        b->m_colours[i] = (uint32_t(table[i].rgbRed) << 16) | (uint32_t(table[i].rgbGreen) << 8) | table[i].rgbBlue;
      }
    }
  }
  // The caller writes straight into m_storage, which belongs to the bitmap. The vector must not be
  // resized after this, or the pointer would dangle.
  if (bits) *bits = b->m_storage.data();
  return static_cast<HBITMAP>(gdi::Add(b));
}

// The resource is a packed DIB: header, optional masks or colour table, then pixels. The header
// and table are rebuilt in a local BITMAPINFO, CreateDIBSection makes the bitmap, and the pixels
// are copied in.
HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResource(reinterpret_cast<HMODULE>(instance), name, RT_BITMAP);
  if (!found) return nullptr;
  DWORD size = SizeofResource(reinterpret_cast<HMODULE>(instance), found);
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(reinterpret_cast<HMODULE>(instance), found)));
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof(h));
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biBitCount == 0 || h.biBitCount > 32) return nullptr;
  size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  // Keeps the table within the 256 entries of the buffer filled below.
  if (colours > 256) return nullptr;
  // The 12 bytes are the three DWORD colour masks that follow the header with BI_BITFIELDS.
  size_t tableBytes = colours * sizeof(RGBQUAD) + (h.biCompression == BI_BITFIELDS ? 12 : 0);
  if (h.biSize + tableBytes > size) return nullptr;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  std::memcpy(info.data(), data, sizeof(BITMAPINFOHEADER));
  // The table is copied right behind a basic header, so biSize must say so for CreateDIBSection to
  // find it.
  reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), data + h.biSize, colours * sizeof(RGBQUAD));
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  if (!bitmap) return nullptr;
  auto object = gdi::FindAs<BitmapObject>(bitmap);
  size_t offset = h.biSize + tableBytes;
  // The subtraction cannot wrap, since offset was checked against size above. A 10x10 image at 4
  // bpp has its pixels at 40 + 64 = 104 and needs 80 bytes, so the resource must have at least
  // 184.
  if (size - offset < object->m_storage.size()) {
    DeleteObject(bitmap);
    return nullptr;
  }
  std::memcpy(bits, data + offset, object->m_storage.size());
  return bitmap;
}

int GetObject(HGDIOBJ handle, int size, LPVOID buffer) {
  auto object = gdi::Find(handle);
  if (!object || size < 0) return 0;
  // Shared ending of every case: a null buffer asks for the size needed, a buffer that is too
  // small gets nothing and 0, otherwise the bytes written are returned.
  auto put = [&](const void* data, int bytes) {
    if (!buffer) return bytes;
    if (size < bytes) return 0;
    std::memcpy(buffer, data, static_cast<size_t>(bytes));
    return bytes;
  };
  switch (object->Type()) {
    case OBJ_BITMAP: {
      auto* b = static_cast<BitmapObject*>(object.get());
      DIBSECTION ds{};
      ds.dsBm.bmWidth = b->m_width;
      ds.dsBm.bmHeight = b->m_height;
      ds.dsBm.bmWidthBytes = b->m_rowBytes;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->m_bpp);
      ds.dsBm.bmBits = b->m_dib ? b->m_storage.data() : nullptr;
      // A section gives the full DIBSECTION if the buffer has room or only the size is asked for.
      // With a smaller buffer it falls through to the plain BITMAP, which still carries the pixel
      // pointer.
      if (b->m_dib && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
        ds.dsBmih = b->m_header;
        return put(&ds, sizeof(DIBSECTION));
      }
      return put(&ds.dsBm, sizeof(BITMAP));
    }
    case OBJ_PAL: {
      WORD count = static_cast<WORD>(static_cast<PaletteObject*>(object.get())->m_entries.size());
      return put(&count, sizeof(count));
    }
    case OBJ_FONT: {
      LOGFONT lf = static_cast<FontObject*>(object.get())->Description();
      return put(&lf, sizeof(lf));
    }
    case OBJ_PEN: {
      auto* p = static_cast<PenObject*>(object.get());
      LOGPEN lp{static_cast<UINT>(p->m_style), POINT{p->m_width, 0}, p->m_color};
      return put(&lp, sizeof(lp));
    }
    case OBJ_BRUSH: {
      auto* b = static_cast<BrushObject*>(object.get());
      // Hollow is tested before the pattern. The hatch field is 0 even for a pattern brush, so the
      // pattern's bitmap cannot be had from here.
      LOGBRUSH lb{static_cast<UINT>(b->m_hollow ? BS_NULL : b->m_pattern ? BS_PATTERN : BS_SOLID), b->m_color, 0};
      return put(&lb, sizeof(lb));
    }
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(object->m_lock);
  switch (type) {
    case OBJ_BRUSH: return object->m_brushHandle;
    case OBJ_PEN: return object->m_penHandle;
    case OBJ_FONT: return object->m_fontHandle;
    case OBJ_BITMAP: return object->m_bitmapHandle;
    case OBJ_PAL: return object->m_paletteHandle;
    default: return nullptr;
  }
}

namespace {

// Null unless the DC holds a DIB section with a colour table, that is one of at most 8 bpp. The
// caller must hold the DC's lock.
std::shared_ptr<BitmapObject> SelectedSection(DcObject& dc) {
  auto b = std::dynamic_pointer_cast<BitmapObject>(dc.m_bitmap);
  return (b && b->m_dib && b->m_bpp <= 8) ? b : nullptr;
}

// Gives use(table, n) the up to count entries from start of the colour table of the DC's selected section, under
// the DC's lock; returns n, 0 for no DC, no colours, no such section or a start past its table.
template <class Use>
UINT WithColourTable(HDC dc, UINT start, UINT count, const void* colours, Use use) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !colours) return 0;
  std::lock_guard<std::mutex> guard(object->m_lock);
  auto b = SelectedSection(*object);
  if (!b || start >= b->m_colours.size()) return 0;
  // start is below the size here, so the subtraction cannot wrap: 16 entries, start 10 and count
  // 20 give 6.
  UINT n = std::min<UINT>(count, static_cast<UINT>(b->m_colours.size()) - start);
  use(b->m_colours.data() + start, n);
  return n;
}

}  // namespace

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  return WithColourTable(dc, start, count, colours, [colours](uint32_t* table, UINT n) {
    for (UINT i = 0; i < n; ++i)
      table[i] = (uint32_t(colours[i].rgbRed) << 16) | (uint32_t(colours[i].rgbGreen) << 8) | colours[i].rgbBlue;
  });
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  return WithColourTable(dc, start, count, colours, [colours](const uint32_t* table, UINT n) {
    for (UINT i = 0; i < n; ++i) {
      uint32_t c = table[i];
      // RGBQUAD stores blue first, so the low byte leads: 0x00FF8000 becomes blue 0x00, green
      // 0x80, red 0xFF.
      colours[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
  });
}

// The caller must supply palNumEntries entries behind the header; they are copied, so the
// LOGPALETTE may go afterwards.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256) return nullptr;
  auto p = std::make_shared<PaletteObject>();
  p->m_entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(gdi::Add(p));
}

// Returns the handle it replaces, for the caller to select back later. The background flag is
// ignored.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  auto object = gdi::FindAs<DcObject>(dc);
  auto p = gdi::FindAs<PaletteObject>(palette);
  if (!object || !p) return nullptr;
  std::lock_guard<std::mutex> guard(object->m_lock);
  HGDIOBJ previous = object->m_paletteHandle;
  object->m_paletteHandle = palette;
  object->m_palette = p;
  return static_cast<HPALETTE>(previous);
}

UINT RealizePalette(HDC dc) {
  // The screen has no palette: nothing to map.
  return gdi::FindAs<DcObject>(dc) ? 0 : 0xFFFFFFFFu;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = gdi::FindAs<PaletteObject>(palette);
  if (!p) return 0;
  // A null buffer asks for the total number of entries, whatever start and count say.
  if (!entries) return static_cast<UINT>(p->m_entries.size());
  if (start >= p->m_entries.size()) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->m_entries.size()) - start);
  std::copy_n(p->m_entries.begin() + start, n, entries);
  return n;
}
