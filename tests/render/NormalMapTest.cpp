// The lake's normal map: the pure builder's cases, and the V8U8 texture it fills from a
// picture on a device.
#include <gtest/gtest.h>

#include "render/NormalMap.h"
#include "support/DeviceFixture.h"

namespace {

constexpr uint32_t kSide = 64;

// A kSide-square height field whose value at (x, y) is f(x, y).
template <class F>
std::vector<uint8_t> Field(F f) {
  std::vector<uint8_t> v(size_t(kSide) * kSide);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) v[size_t(y) * kSide + x] = uint8_t(f(x, y));
  return v;
}

int U(const std::vector<int8_t>& t, uint32_t x, uint32_t y) { return t[(size_t(y) * kSide + x) * 2]; }
int V(const std::vector<int8_t>& t, uint32_t x, uint32_t y) { return t[(size_t(y) * kSide + x) * 2 + 1]; }

TEST(LakeNormalMap, FlatFieldOrNoAmplitudeGivesNoOffset) {
  const struct {
    int value;  // -1: the ramp red = x
    float amplitude, flattening;
  } cases[] = {{200, 25, 0}, {128, 25, 1}, {128, 25, 7}, {0, 100, 0}, {-1, 0, 0}, {-1, 0, 1}};
  for (const auto& c : cases) {
    const auto t = lv::LakeNormalMapTexels(Field([&](uint32_t x, uint32_t) { return c.value < 0 ? x : c.value; }),
                                           kSide, kSide, c.amplitude, c.flattening);
    ASSERT_EQ(t.size(), size_t(kSide) * kSide * 2);
    for (size_t i = 0; i < t.size(); ++i)
      ASSERT_EQ(t[i], 0) << "value " << c.value << " amplitude " << c.amplitude << " texel " << i / 2;
  }
}

TEST(LakeNormalMap, RampTiltsAgainstItsSlopeAndWrapsAtTheEdge) {
  // red = x rises by 1/255 per column: -25/255 normalised is -0.0976, x 127 rounds to -12.
  const auto t = lv::LakeNormalMapTexels(Field([](uint32_t x, uint32_t) { return x; }), kSide, kSide, 25, 0);
  for (uint32_t y : {0u, 31u, 63u}) {
    for (uint32_t x : {1u, 30u, 62u}) {
      EXPECT_EQ(U(t, x, y), -12) << x << "," << y;
      EXPECT_EQ(V(t, x, y), 0) << x << "," << y;
    }
    // The neighbours of the first and last column wrap across the drop from 63 to 0.
    EXPECT_GT(U(t, 0, y), 100) << y;
    EXPECT_GT(U(t, 63, y), 100) << y;
  }
  // A ramp downwards tilts V alike.
  const auto down = lv::LakeNormalMapTexels(Field([](uint32_t, uint32_t y) { return y; }), kSide, kSide, 25, 0);
  EXPECT_EQ(V(down, 10, 20), -12);
  EXPECT_EQ(U(down, 10, 20), 0);
}

TEST(LakeNormalMap, FlatteningFadesTowardsTheTopRow) {
  const auto ramp = Field([](uint32_t x, uint32_t) { return x; });
  const auto plain = lv::LakeNormalMapTexels(ramp, kSide, kSide, 25, 0);
  const auto flat = lv::LakeNormalMapTexels(ramp, kSide, kSide, 25, 1);
  // Row 0 is flattened by 1 - 0.5/64: near flat. The rows near the bottom hardly: as
  // unflattened (the last row's lower neighbour is the wrapped, flattened row 0).
  EXPECT_EQ(U(flat, 30, 0), 0);
  EXPECT_EQ(U(flat, 30, kSide - 2), U(plain, 30, kSide - 2));
  EXPECT_LT(U(flat, 30, kSide / 2), 0);
  EXPECT_GT(U(flat, 30, kSide / 2), U(plain, 30, kSide / 2));
  // Flattening above 1 is held to 1.
  EXPECT_EQ(lv::LakeNormalMapTexels(ramp, kSide, kSide, 25, 3), flat);
}

TEST(LakeNormalMap, NoSizeGivesNothing) {
  EXPECT_TRUE(lv::LakeNormalMapTexels({}, 0, 0, 25, 0).empty());
  EXPECT_TRUE(lv::LakeNormalMapTexels(std::vector<uint8_t>(10), 4, 4, 25, 0).empty());
}

class LakeNormalMapDevice : public lvtest::DeviceTest {};

TEST_F(LakeNormalMapDevice, MapOfAGreyPictureIsAOneLevelV8U8TextureOfItsSize) {
  EXPECT_EQ(lv::BuildLakeNormalMap(nullptr, 25, 0), nullptr);
  IDirect3DTexture9* grey = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev()->CreateTexture(kSide, 32, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &grey, nullptr));
  D3DLOCKED_RECT r;
  ASSERT_HRESULT_SUCCEEDED(grey->LockRect(0, &r, nullptr, 0));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < kSide; ++x) static_cast<uint8_t*>(r.pBits)[y * r.Pitch + x] = uint8_t(x);
  grey->UnlockRect(0);

  IDirect3DTexture9* map = lv::BuildLakeNormalMap(grey, 25, 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetLevelCount(), 1u);
  D3DSURFACE_DESC desc;
  map->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Width, kSide);
  EXPECT_EQ(desc.Height, 32u);
  ASSERT_HRESULT_SUCCEEDED(map->LockRect(0, &r, nullptr, D3DLOCK_READONLY));
  const int8_t* row = reinterpret_cast<const int8_t*>(static_cast<const uint8_t*>(r.pBits) + 5 * r.Pitch);
  EXPECT_EQ(row[2 * 10], -12);
  EXPECT_EQ(row[2 * 10 + 1], 0);
  EXPECT_GT(row[0], 100) << "the wrapped column";
  map->UnlockRect(0);
  EXPECT_EQ(map->Release(), 0u);
  EXPECT_EQ(grey->Release(), 0u) << "the builder keeps no reference on the picture";
}

}  // namespace
