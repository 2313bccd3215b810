// Area-average resampling, and the copies made with it on a device.
#include <gtest/gtest.h>

#include <cstring>

#include "render/AreaAverage.h"
#include "render/MeshLayers.h"
#include "render/QuadBuilders.h"
#include "support/DeviceFixture.h"

namespace {

// Channels are averaged separately and rounded to nearest: blue 0 and 255 give 127.5, stored as
// 0x80, and alpha goes through the same sum. In three into two, a target texel covers 1.5 source
// texels, so the first is 255 x 2/3 = 170 (0xaa) and the second 48 x 2/3 = 32 (0x20). A zero
// target size or a source shorter than its stated size gives an empty result.
TEST(AreaAverage, EachTargetTexelIsTheMeanOfTheAreaItCovers) {
  const struct {
    const char* name;
    std::vector<uint32_t> src;
    uint32_t sw, sh, w, h;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"halving", {0xff000000, 0xff0000ff, 0x00ff0000, 0x00ff00ff}, 4, 1, 2, 1, {0xff000080, 0x00ff0080}},
      {"two rows into one", {0x10203040, 0x30405060}, 1, 2, 1, 1, {0x20304050}},
      {"three into two: weights 2/3 and 1/3", {0x000000ff, 0x00000000, 0x00000030}, 3, 1, 2, 1, {0x000000aa, 0x00000020}},
      {"same size is exact", {0x12345678, 0x9abcdef0}, 2, 1, 2, 1, {0x12345678, 0x9abcdef0}},
      {"growing repeats", {0x000000ff, 0x00000001}, 2, 1, 4, 1, {0xff, 0xff, 0x01, 0x01}},
      {"no target size", {0x1}, 1, 1, 0, 1, {}},
      {"too few source pixels", {0x1}, 2, 1, 1, 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lv::AreaAverageResize(c.src, c.sw, c.sh, c.w, c.h), c.expected) << c.name;
}

// The side is 128 shifted left, held to 128..2048: shift 2 gives 512, and shift 5 would give 4096
// but stays at 2048. The limit has to act on the shift itself, because shifting a 32-bit value by
// INT32_MAX is undefined.
TEST(AreaAverage, CopySizeShiftIsHeldToTheLargestThatFits) {
  const struct {
    int32_t shift;
    uint32_t size;
  } cases[] = {{-3, 128}, {0, 128}, {1, 256}, {2, 512}, {4, 2048}, {5, 2048}, {7, 2048}, {INT32_MAX, 2048}};
  for (const auto& c : cases) EXPECT_EQ(ResizedCopySize(c.shift), c.size) << "shift " << c.shift;
}

class AreaAverageDevice : public lvtest::DeviceTest {};

TEST_F(AreaAverageDevice, StripesShrinkToTheirMeanOnEveryLevel) {
  EXPECT_EQ(lv::CopyTextureAreaAveraged(16, 16, nullptr, D3DFMT_UNKNOWN), nullptr);
  // One-texel columns of black and white: a point filter would keep one of them.
  IDirect3DTexture9* src = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev()->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &src, nullptr));
  D3DLOCKED_RECT r;
  ASSERT_HRESULT_SUCCEEDED(src->LockRect(0, &r, nullptr, 0));
  for (int y = 0; y < 64; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch);
    for (int x = 0; x < 64; ++x) row[x] = (x & 1) ? 0xffffffff : 0xff000000;
  }
  src->UnlockRect(0);

  BumpQuad quad;
  // Shift -1 is held to 0. Going from 64 to 128 gives each source column two target columns, so no
  // mixing takes place and the colours checked below must be exact.
  SetResizedSecondTexture(-1, quad, src);  // 128 square: grows, each column twice
  ASSERT_NE(quad.secondTexture, nullptr);
  // Each target texel covers 4 x 4 source texels, two black columns and two white, with a mean of
  // 127.5. The check therefore allows a difference of 1 around 0x80.
  IDirect3DTexture9* copy = lv::CopyTextureAreaAveraged(16, 16, src, D3DFMT_UNKNOWN);
  ASSERT_NE(copy, nullptr);
  // The chain runs 16, 8, 4, 2, 1.
  EXPECT_EQ(copy->GetLevelCount(), 5u);
  for (DWORD level : {0u, 2u, 4u}) {
    ASSERT_HRESULT_SUCCEEDED(copy->LockRect(level, &r, nullptr, D3DLOCK_READONLY));
    const uint32_t texel = *static_cast<const uint32_t*>(r.pBits);
    EXPECT_TRUE(lvtest::RgbNear(texel, 0x808080, 1)) << "level " << level << std::hex << " texel " << texel;
    copy->UnlockRect(level);
  }
  copy->Release();
  D3DSURFACE_DESC desc;
  quad.secondTexture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 128u);
  ASSERT_HRESULT_SUCCEEDED(quad.secondTexture->LockRect(0, &r, nullptr, D3DLOCK_READONLY));
  const uint32_t* row = static_cast<const uint32_t*>(r.pBits);
  EXPECT_TRUE(lvtest::RgbNear(row[0], 0x000000, 0));
  EXPECT_TRUE(lvtest::RgbNear(row[1], 0x000000, 0));
  EXPECT_TRUE(lvtest::RgbNear(row[2], 0xffffff, 0));
  quad.secondTexture->UnlockRect(0);
  // The quad still holds its copy at this point, so a count of 0 proves that the copy does not
  // depend on the source.
  EXPECT_EQ(src->Release(), 0u) << "the copies keep no reference on their source";
}

// A managed 4 x 2 texture of the format with every texel's bytes set to texel (its low bytes).
IDirect3DTexture9* Filled(IDirect3DDevice9* dev, D3DFORMAT format, uint32_t texel, unsigned bytes) {
  IDirect3DTexture9* t = nullptr;
  // The caller gets the only reference and must release it; a failed creation gives null.
  if (FAILED(dev->CreateTexture(4, 2, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT r;
  if (SUCCEEDED(t->LockRect(0, &r, nullptr, 0))) {
    // Rows are stepped by the pitch, which may be wider than the texels need. Copying from the
    // start of texel takes its low bytes, as the platform is little-endian.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * bytes, &texel, bytes);
    t->UnlockRect(0);
  }
  return t;
}

// Whatever the format, pixels come out as A8R8G8B8. A format without alpha reads as opaque, the
// single L8 value is repeated in red, green and blue, and the full five red bits of 0xf800 widen
// to 255.
TEST_F(AreaAverageDevice, TopLevelPixelsOfEachFormat) {
  const struct {
    D3DFORMAT format;
    uint32_t texel;
    unsigned bytes;
    uint32_t pixel;
  } cases[] = {{D3DFMT_A8R8G8B8, 0x80c86432, 4, 0x80c86432},
               {D3DFMT_X8R8G8B8, 0x00c86432, 4, 0xffc86432},
               {D3DFMT_L8, 0x64, 1, 0xff646464},
               {D3DFMT_R5G6B5, 0xf800, 2, 0xffff0000}};  // through D3DX
  for (const auto& c : cases) {
    IDirect3DTexture9* t = Filled(dev(), c.format, c.texel, c.bytes);
    ASSERT_NE(t, nullptr) << c.format;
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(lv::ReadTopLevelPixels(t, pixels, w, h)) << c.format;
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(pixels, std::vector<uint32_t>(8, c.pixel)) << c.format;
    t->Release();
  }
  std::vector<uint32_t> pixels;
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(lv::ReadTopLevelPixels(nullptr, pixels, w, h));
}

// The figures fit a mapping of 0..255 onto -127..127: 200 gives 72.2 and 100 gives -27.4, each cut
// to a whole number. Subtracting 128 would give -28 for the second.
TEST_F(AreaAverageDevice, CopyIntoAnotherFormatConverts) {
  // Red 200, green 100 in V8U8: U 72, V -27, as every signed copy converts.
  IDirect3DTexture9* src = Filled(dev(), D3DFMT_X8R8G8B8, 0x00c86432, 4);
  ASSERT_NE(src, nullptr);
  IDirect3DTexture9* bump = lv::CopyTextureAreaAveraged(8, 8, src, D3DFMT_V8U8);
  ASSERT_NE(bump, nullptr);
  D3DSURFACE_DESC desc;
  bump->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  D3DLOCKED_RECT r;
  ASSERT_HRESULT_SUCCEEDED(bump->LockRect(0, &r, nullptr, D3DLOCK_READONLY));
  // V8U8 keeps U in the low byte, so U comes first in memory and V second.
  EXPECT_EQ(static_cast<const int8_t*>(r.pBits)[0], 72);
  EXPECT_EQ(static_cast<const int8_t*>(r.pBits)[1], -27);
  bump->UnlockRect(0);
  bump->Release();
  src->Release();
}

}  // namespace
