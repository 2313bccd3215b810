// The pictures and the default scene that the built saver carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "document/SceneDocument.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

// Maps the built saver as data for each test: no code of it runs, and only its resources are read.
class SaverResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(lvtest::SaverPath().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module_) << "build Lumenvale.scr first";
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // Copies the resource out, so the bytes stay valid without the module. A missing id gives an
  // empty vector, which Tga::Parse rejects.
  std::vector<uint8_t> Resource(int id) {
    std::vector<uint8_t> bytes;
    // DDS is only the resource type's name: the pictures under it are TGA files and id 107 is a
    // scene document.
    HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(id), L"DDS");
    if (!res) return bytes;
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, res)));
    if (p) bytes.assign(p, p + SizeofResource(module_, res));
    return bytes;
  }
  HMODULE module_ = nullptr;
};

// An uncompressed TGA: width, height, bits per pixel and the rows from the top down.
struct Tga {
  int type = 0, w = 0, h = 0, bpp = 0, descriptor = 0;
  std::vector<uint8_t> pixels;  // top row first
  // Returns false for data shorter than the header or the pixels it promises. It doesn't judge the
  // type, so the callers check that themselves.
  bool Parse(const std::vector<uint8_t>& b) {
    if (b.size() < 18) return false;
    type = b[2];
    w = b[12] | (b[13] << 8);
    h = b[14] | (b[15] << 8);
    bpp = b[16];
    descriptor = b[17];
    const size_t stride = size_t(w) * (bpp / 8);
    const size_t start = 18 + b[0];
    if (b.size() < start + stride * h) return false;
    pixels.resize(stride * h);
    // Without this bit the file starts with the bottom row, so for a height of 256 output row 0
    // comes from file row 255.
    const bool topDown = (descriptor & 0x20) != 0;
    for (int y = 0; y < h; ++y)
      std::memcpy(&pixels[stride * y], &b[start + stride * (topDown ? y : h - 1 - y)], stride);
    return true;
  }
  // Coordinates aren't checked. At 32 bits a pixel is four bytes in the order blue, green, red,
  // alpha; at 8 bits only [0] belongs to it.
  const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * w + x) * (bpp / 8)]; }
};

TEST_F(SaverResourcesTest, FlamePictureHasTonguesAndClearEdges) {
  Tga t;
  ASSERT_TRUE(t.Parse(Resource(7)));
  EXPECT_EQ(2, t.type);
  EXPECT_EQ(1024, t.w);
  EXPECT_EQ(256, t.h);
  EXPECT_EQ(32, t.bpp);
  EXPECT_EQ(8, t.descriptor & 0x0F);   // 8 alpha bits
  EXPECT_EQ(0, t.descriptor & 0x20);   // origin bottom-left
  // Alpha exactly 0 in the top rows and the outer tenth of the columns.
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      // A tenth of 1024 is 102.4, so 103 columns count on each side: 0 to 102 and 921 to 1023. The
      // top tenth of 256 rows is rounded up to 26.
      const bool outside = y < 26 || x < 103 || x >= 921;
      if (outside) {
        ASSERT_EQ(0, t.At(x, y)[3]) << x << "," << y;
      }
    }
  // The base in the middle: opaque white-yellow (BGRA).
  const uint8_t* base = t.At(512, 252);
  EXPECT_EQ(255, base[3]);
  EXPECT_GT(base[2], 245);
  EXPECT_GT(base[1], 220);
  // Higher up, where the tongues thin out: red over green over blue, partly transparent.
  int redTips = 0;
  for (int x = 150; x < 870; ++x) {
    const uint8_t* p = t.At(x, 110);
    if (p[3] > 0 && p[3] < 255 && p[2] > p[1] && p[1] >= p[0]) ++redTips;
  }
  EXPECT_GT(redTips, 50);
}

TEST_F(SaverResourcesTest, NoisePictureIsSmoothSeamlessGreyWithMean128) {
  Tga t;
  ASSERT_TRUE(t.Parse(Resource(8)));
  EXPECT_EQ(3, t.type);
  EXPECT_EQ(512, t.w);
  EXPECT_EQ(512, t.h);
  EXPECT_EQ(8, t.bpp);
  double sum = 0, sumSq = 0;
  for (uint8_t v : t.pixels) {
    sum += v;
    sumSq += double(v) * v;
  }
  const double n = double(t.pixels.size());
  const double mean = sum / n;
  EXPECT_NEAR(128.0, mean, 0.5);
  // The mean of the squares minus the square of the mean is the variance; a picture of one grey
  // would give 0.
  EXPECT_GT(std::sqrt(sumSq / n - mean * mean), 20.0);  // not flat
  // Smooth: neighbours differ little; seamless: the wrap-around neighbours differ no more.
  double inside = 0, wrapX = 0, wrapY = 0;
  for (int i = 0; i < 512; ++i) {
    inside += std::abs(int(t.At(100, i)[0]) - int(t.At(101, i)[0]));
    wrapX += std::abs(int(t.At(511, i)[0]) - int(t.At(0, i)[0]));
    wrapY += std::abs(int(t.At(i, 511)[0]) - int(t.At(i, 0)[0]));
  }
  // Mean step in grey levels over 512 pairs. wrapX compares the last column with the first and
  // wrapY the last row with the first, the pairs that meet when the picture is tiled.
  EXPECT_LT(inside / 512, 4.0);
  EXPECT_LT(wrapX / 512, 4.0);
  EXPECT_LT(wrapY / 512, 4.0);
}

TEST_F(SaverResourcesTest, LakeRippleSourceIsGrey) {
  Tga t;
  ASSERT_TRUE(t.Parse(Resource(2)));
  EXPECT_EQ(3, t.type);
  EXPECT_EQ(8, t.bpp);
  EXPECT_EQ(t.w, t.h);
  int lowest = 255, highest = 0;
  for (uint8_t v : t.pixels) {
    lowest = std::min<int>(lowest, v);
    highest = std::max<int>(highest, v);
  }
  EXPECT_GT(highest - lowest, 100);
}

// What the texture loader will make of the pictures.
TEST_F(SaverResourcesTest, PicturesDecodeToTheFormatsTheEffectsUse) {
  struct Case {
    int id;
    UINT w, h;
    D3DFORMAT format;
  } cases[] = {{2, 256, 256, D3DFMT_L8}, {7, 1024, 256, D3DFMT_A8R8G8B8}, {8, 512, 512, D3DFMT_L8}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Resource(c.id);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(S_OK, D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), &info)) << c.id;
    EXPECT_EQ(c.w, info.Width) << c.id;
    EXPECT_EQ(c.h, info.Height) << c.id;
    EXPECT_EQ(c.format, info.Format) << c.id;
    EXPECT_EQ(D3DXIFF_TGA, info.ImageFileFormat) << c.id;
  }
}

TEST_F(SaverResourcesTest, OtherPictureIdsFindNothing) {
  // Asks Windows directly, because Resource returns the same empty vector for a missing id and an
  // empty resource.
  for (int id : {0, 1, 3, 4, 5, 6, 9, 54, 55, 56, 57, 61, 106})
    EXPECT_EQ(nullptr, FindResourceW(module_, MAKEINTRESOURCEW(id), L"DDS")) << id;
}

TEST_F(SaverResourcesTest, DefaultSceneLoadsWithPicturesOfDifferentShapesAndTracks) {
  const std::vector<uint8_t> bytes = Resource(107);
  ASSERT_FALSE(bytes.empty());
  SceneDocument doc;
  ASSERT_NO_THROW(LoadSceneDocumentFrom(bytes.data(), bytes.size(), doc));
  ASSERT_GE(doc.slideCount, 3u);
  std::vector<double> aspects;
  for (const Slide& slide : doc.slides) {
    EXPECT_GT(slide.fadeInSeconds, 0);
    EXPECT_GT(slide.displaySeconds, 0);
    EXPECT_GT(slide.fadeOutSeconds, 0);
    const std::vector<uint8_t> jpeg(slide.background.data.get(), slide.background.data.get() + slide.background.size);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);
    // Picture size from the first start-of-frame marker.
    for (size_t i = 2; i + 9 < jpeg.size();) {
      // A byte other than FF means the walk has lost the marker chain. The slide then adds no
      // aspect, which the count after the loop catches.
      if (jpeg[i] != 0xFF) break;
      const uint8_t marker = jpeg[i + 1];
      // High byte first, and the length counts its own two bytes but not the marker: 00 10 after a
      // marker at offset 2 moves on by 18 to offset 20.
      const size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
      // C0 is a baseline and C2 a progressive frame. Height is stored before width.
      if (marker == 0xC0 || marker == 0xC2) {
        const int h = (jpeg[i + 5] << 8) | jpeg[i + 6], w = (jpeg[i + 7] << 8) | jpeg[i + 8];
        aspects.push_back(double(w) / h);
        break;
      }
      i += 2 + length;
    }
  }
  ASSERT_EQ(doc.slideCount, aspects.size());
  for (const Slide& slide : doc.slides) {
    D3DXIMAGE_INFO info = {};
    EXPECT_EQ(S_OK, D3DXGetImageInfoFromFileInMemory(slide.background.data.get(), slide.background.size, &info))
        << lvtest::Narrow(slide.background.fileName);
    EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
  }
  // unique drops only neighbouring duplicates, so the list is sorted first. Pictures of 800 by 600
  // and 1024 by 768 would give the same double and fail.
  std::sort(aspects.begin(), aspects.end());
  EXPECT_EQ(aspects.end(), std::unique(aspects.begin(), aspects.end())) << "every picture has its own aspect ratio";
  ASSERT_GE(doc.audioFiles.size(), 1u);
}

// The flame picture as the texture loader reads it: standing on its bottom edge.
class FlamePictureDeviceTest : public lvtest::DeviceTest {};

TEST_F(FlamePictureDeviceTest, LoadsUprightWithItsAlpha) {
  HMODULE module = LoadLibraryExW(lvtest::SaverPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, module);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(7), L"DDS");
  ASSERT_NE(nullptr, res);
  const void* bytes = LockResource(LoadResource(module, res));
  IDirect3DSurface9* surface = nullptr;
  // System memory lets the test lock and read the pixels. The size equals the picture's, since
  // D3DX_FILTER_NONE does no scaling.
  ASSERT_EQ(S_OK, dev()->CreateOffscreenPlainSurface(1024, 256, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr));
  EXPECT_EQ(S_OK, D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, bytes, SizeofResource(module, res), nullptr,
                                                  D3DX_FILTER_NONE, 0, nullptr));
  D3DLOCKED_RECT locked;
  ASSERT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  auto at = [&](int x, int y) {
    // Pitch is in bytes and can exceed 1024 * 4, so the row is found in bytes first and x then
    // counts 32-bit pixels: alpha in the top byte, red below it.
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
  };
  // The file is stored bottom row first, so a load that ignored this would swap the clear row and
  // the base and fail both checks.
  EXPECT_EQ(0u, at(512, 0) >> 24);     // clear sky above the tongues
  EXPECT_EQ(255u, at(512, 255) >> 24);  // the base
  EXPECT_GT((at(512, 255) >> 16) & 255, 245u);
  // The lambda reads through the locked pointer, so it must not be called after this.
  surface->UnlockRect();
  surface->Release();
  FreeLibrary(module);
}

}  // namespace
