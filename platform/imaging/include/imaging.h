// The imaging factory: pictures decoded from memory or files, and bitmaps of their pixels.
#pragma once

#include "objbase.h"

typedef INT PixelFormatID;
#define PixelFormat32bppARGB 0x0026200A

enum BufferDisposalFlag {
  BufferDisposalFlagNone = 0,
  BufferDisposalFlagGlobalFree = 1,
  BufferDisposalFlagCoTaskMemFree = 2,
  BufferDisposalFlagUnmapView = 3,
};

enum InterpolationHint {
  InterpolationHintDefault = 0,
  InterpolationHintNearestNeighbor = 1,
  InterpolationHintBilinear = 2,
  InterpolationHintAveraging = 3,
  InterpolationHintBicubic = 4,
};

enum ImageLockMode {
  ImageLockModeRead = 1,
  ImageLockModeWrite = 2,
  ImageLockModeUserInputBuf = 4,
};

struct ImageInfo {
  GUID RawDataFormat;
  PixelFormatID PixelFormat;
  UINT Width;
  UINT Height;
  UINT TileWidth;
  UINT TileHeight;
  double Xdpi;
  double Ydpi;
  UINT Flags;
};

struct BitmapData {
  UINT Width;
  UINT Height;
  LONG Stride;
  PixelFormatID PixelFormat;
  void* Scan0;
  UINT_PTR Reserved;
};

struct IImage : public IUnknown {
  STDMETHOD(GetImageInfo)(ImageInfo* info) PURE;
};

struct IBitmapImage : public IUnknown {
  STDMETHOD(GetSize)(SIZE* size) PURE;
  STDMETHOD(GetPixelFormatID)(PixelFormatID* format) PURE;
  // Straight B, G, R, A rows of 4 x width bytes (the stride), for PixelFormat32bppARGB only.
  STDMETHOD(LockBits)(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* locked) PURE;
  STDMETHOD(UnlockBits)(const BitmapData* locked) PURE;
};

struct IImagingFactory : public IUnknown {
  // PNG, JPEG, GIF or BMP bytes; the factory keeps its own copy, so the buffer may go at once.
  STDMETHOD(CreateImageFromBuffer)(const void* buffer, UINT size, BufferDisposalFlag disposal, IImage** image) PURE;
  STDMETHOD(CreateImageFromFile)(const WCHAR* filename, IImage** image) PURE;
  // Width and height 0 keep the picture's size; other sizes are not supported (E_NOTIMPL).
  STDMETHOD(CreateBitmapFromImage)(IImage* image, UINT width, UINT height, PixelFormatID format,
                                   InterpolationHint hints, IBitmapImage** bitmap) PURE;
};

extern "C++" const CLSID CLSID_ImagingFactory;
extern "C++" const IID IID_IImagingFactory;
extern "C++" const IID IID_IImage;
extern "C++" const IID IID_IBitmapImage;
