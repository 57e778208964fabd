/*
 * Exercises the imaging factory through COM, using pictures encoded by the fixtures. The fixture
 * class opens COM and creates a fresh factory for each test. One test follows a PNG from memory
 * buffer to image to bitmap to locked pixels, the other feeds bytes that cannot be decoded.
 */
#include "imaging.h"

#include <gtest/gtest.h>

#include "ImageFixtures.h"

namespace {

class ImagingFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
  }
  // Runs even when an assertion in SetUp failed, hence the null check. The factory must go before
  // COM is closed.
  void TearDown() override {
    if (factory) factory->Release();
    CoUninitialize();
  }
  IImagingFactory* factory = nullptr;
};

TEST_F(ImagingFactoryTest, PngToLockedStraightRows) {
  fixtures::Picture p = fixtures::Ramp(5, 3, true);
  auto bytes = fixtures::EncodePng(p);
  IImage* image = nullptr;
  ASSERT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()), BufferDisposalFlagNone,
                                           &image),
            S_OK);
  bytes.assign(bytes.size(), 0);  // the factory holds its own copy
  ImageInfo info{};
  ASSERT_EQ(image->GetImageInfo(&info), S_OK);
  EXPECT_EQ(info.Width, 5u);
  EXPECT_EQ(info.Height, 3u);
  IBitmapImage* bitmap = nullptr;
  ASSERT_EQ(factory->CreateBitmapFromImage(image, 0, 0, PixelFormat32bppARGB, InterpolationHintDefault, &bitmap),
            S_OK);
  RECT all{0, 0, 5, 3};
  BitmapData data{};
  ASSERT_EQ(bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
  // 5 pixels of 4 bytes give 20 with no padding, so one memcmp can cover all three rows.
  EXPECT_EQ(data.Stride, 20);
  EXPECT_EQ(std::memcmp(data.Scan0, p.bgra.data(), p.bgra.size()), 0);
  EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
  bitmap->Release();
  image->Release();
}

TEST_F(ImagingFactoryTest, BrokenBytesFail) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3};
  // A non-null start value proves that the failing call itself clears the pointer.
  IImage* image = reinterpret_cast<IImage*>(1);
  EXPECT_EQ(factory->CreateImageFromBuffer(junk, sizeof(junk), BufferDisposalFlagNone, &image), E_FAIL);
  EXPECT_EQ(image, nullptr);
}

}  // namespace
