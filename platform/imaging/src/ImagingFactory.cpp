/*
 * Offers picture decoding through COM interfaces. The factory decodes a buffer or file into an
 * image object, then copies that object's pixels into a bitmap whose bits can be locked. The
 * classes share one template for reference counting and interface lookup. A static object
 * registers the factory during static initialisation.
 */
#include <atomic>
#include <cstring>
#include <new>

#include "Files.h"
#include "ImageDecoder.h"
#include "imaging.h"

const CLSID CLSID_ImagingFactory = {0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IImagingFactory = {0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IImage = {0x327ABDA9, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IBitmapImage = {0x327ABDAF, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

namespace {

// The count starts at 1, so a new object belongs to its creator and a single Release destroys it.
template <class Interface>
class RefCounted : public Interface {
 public:
  // Virtual, so that the delete in Release also frees the members of the derived class, such as
  // its pixels.
  virtual ~RefCounted() = default;
  STDMETHODIMP_(ULONG) AddRef() override { return ++count_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The result is kept in a local because count_ must not be read again: another thread may have
    // deleted the object by then.
    ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Success adds a reference that the caller must release. An IID other than IUnknown or own sets
  // the output to null.
  HRESULT Query(REFIID riid, const IID& own, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> count_{1};
};

// The interface tells only size and format. The pixels leave through
// Factory::CreateBitmapFromImage, which reads picture directly.
class DecodedPicture : public RefCounted<IImage> {
 public:
  imaging::DecodedImage picture;
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Query(riid, IID_IImage, object); }
  STDMETHODIMP GetImageInfo(ImageInfo* info) override {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    info->PixelFormat = PixelFormat32bppARGB;
    info->Width = static_cast<UINT>(picture.width);
    info->Height = static_cast<UINT>(picture.height);
    info->TileWidth = info->Width;
    info->TileHeight = 1;
    info->Xdpi = info->Ydpi = 96.0;
    return S_OK;
  }
};

// Hands out pointers into its own pixels, so writes made under a lock change the bitmap and the
// pointer must not outlive the object. One lock is allowed at a time.
class PixelBitmap : public RefCounted<IBitmapImage> {
 public:
  imaging::DecodedImage picture;
  bool locked = false;
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Query(riid, IID_IBitmapImage, object); }
  STDMETHODIMP GetSize(SIZE* size) override {
    if (!size) return E_POINTER;
    size->cx = picture.width;
    size->cy = picture.height;
    return S_OK;
  }
  STDMETHODIMP GetPixelFormatID(PixelFormatID* format) override {
    if (!format) return E_POINTER;
    *format = PixelFormat32bppARGB;
    return S_OK;
  }
  STDMETHODIMP LockBits(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* out) override {
    if (!out) return E_POINTER;
    // Pixels are kept in this one format and not converted.
    if (format != PixelFormat32bppARGB || (flags & ImageLockModeUserInputBuf)) return E_NOTIMPL;
    if (locked) return E_FAIL;
    RECT all{0, 0, picture.width, picture.height};
    RECT r = rect ? *rect : all;
    if (r.left < 0 || r.top < 0 || r.right > picture.width || r.bottom > picture.height || r.left >= r.right ||
        r.top >= r.bottom)
      return E_INVALIDARG;
    out->Width = static_cast<UINT>(r.right - r.left);
    out->Height = static_cast<UINT>(r.bottom - r.top);
    // The stride is that of the whole picture, not of the rectangle. In a picture 10 wide, a lock
    // at left 2, top 3 starts at byte (3 * 10 + 2) * 4 = 128 and steps 40 bytes a row.
    out->Stride = 4 * picture.width;
    out->PixelFormat = format;
    out->Scan0 = picture.pixels.data() + (static_cast<size_t>(r.top) * picture.width + r.left) * 4;
    out->Reserved = 0;
    locked = true;
    return S_OK;
  }
  STDMETHODIMP UnlockBits(const BitmapData*) override {
    if (!locked) return E_FAIL;
    locked = false;
    return S_OK;
  }
};

class Factory : public RefCounted<IImagingFactory> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Query(riid, IID_IImagingFactory, object);
  }
  // Decoding is finished before the call returns, which lets CreateImageFromFile pass a local
  // buffer. The disposal flag is ignored.
  STDMETHODIMP CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag, IImage** image) override {
    if (!image) return E_POINTER;
    *image = nullptr;
    if (!buffer || !size) return E_INVALIDARG;
    auto* picture = new (std::nothrow) DecodedPicture;
    if (!picture) return E_OUTOFMEMORY;
    if (!imaging::DecodeImage(static_cast<const uint8_t*>(buffer), size, picture->picture)) {
      picture->Release();
      return E_FAIL;
    }
    *image = picture;
    return S_OK;
  }
  STDMETHODIMP CreateImageFromFile(const WCHAR* filename, IImage** image) override {
    if (!image || !filename) return E_POINTER;
    *image = nullptr;
    HANDLE file = CreateFile(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return E_FAIL;
    DWORD size = GetFileSize(file, nullptr);
    // A failed size query and an empty file both give an empty vector, which ends in E_FAIL below.
    std::vector<uint8_t> bytes(size == INVALID_FILE_SIZE ? 0 : size);
    DWORD read = 0;
    BOOL ok = !bytes.empty() && ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
    CloseHandle(file);
    if (!ok) return E_FAIL;
    return CreateImageFromBuffer(bytes.data(), size, BufferDisposalFlagNone, image);
  }
  STDMETHODIMP CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format,
                                     InterpolationHint, IBitmapImage** bitmap) override {
    if (!bitmap) return E_POINTER;
    *bitmap = nullptr;
    if (!image) return E_INVALIDARG;
    if (format != PixelFormat32bppARGB) return E_NOTIMPL;
    // The pixels come from the class, not through IImage, so an image of another class is refused.
    auto* source = dynamic_cast<DecodedPicture*>(image);
    if (!source) return E_INVALIDARG;
    // Zero stands for the source's own size, and nothing is scaled: for a 100 x 50 image, (0, 50)
    // passes and (200, 0) gives E_NOTIMPL.
    if ((width && width != static_cast<UINT>(source->picture.width)) ||
        (height && height != static_cast<UINT>(source->picture.height)))
      return E_NOTIMPL;
    auto* result = new (std::nothrow) PixelBitmap;
    if (!result) return E_OUTOFMEMORY;
    try {
      // The bitmap gets its own copy, so changes made under a lock do not reach the image.
      result->picture = source->picture;
    } catch (const std::bad_alloc&) {
      result->Release();
      return E_OUTOFMEMORY;
    }
    *bitmap = result;
    return S_OK;
  }
};

HRESULT CreateFactory(REFIID riid, void** object) {
  auto* factory = new (std::nothrow) Factory;
  if (!factory) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference and Release drops the creator's, which leaves 1. If
  // the IID is refused, the same Release destroys the factory.
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

struct Registrar {
  Registrar() { tarvel::RegisterComClass(CLSID_ImagingFactory, u"Imaging.ImagingFactory", CreateFactory); }
} g_registrar;

}  // namespace

// Referenced by the link options of the library, so that the registration above is always linked in.
extern "C" const int TarvelImagingFactoryAnchor = 1;
