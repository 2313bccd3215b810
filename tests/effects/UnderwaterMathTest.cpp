/*
 * Checks the arithmetic behind the underwater picture without a device: the scene texture's
 * height, the bump pattern, the quad corners, the wave coordinates and the reference width.
 * Expected values are mostly worked out by hand and held in tables, so a failure names its row.
 * The degenerate inputs (zero sizes, a zero limit, times that are not finite) matter as much as
 * the ordinary ones.
 */
#include "effects/UnderwaterMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "effects/LayoutMath.h"
#include "render/ScreenQuad.h"

namespace {

// The height is 1024 * h / w, cut to a whole number and held between 1 and the limit: 1024 * 1280
// / 800 = 1638.4 gives 1638, and 2048 x 1 gives 0.5, raised to 1. A zero width or a zero limit
// also ends at 1.
TEST(SceneTargetHeight, FollowsThePictureShapeWithinTheDeviceLimit) {
  const lv::LayoutSize none = lv::EffectivePictureSize(0, 0, 1280, 720);
  const struct {
    uint32_t w, h, max, expected;
    const char* what;
  } table[] = {
      {1280, 800, 16384, 640, "1280 x 800"},
      {800, 1280, 16384, 1638, "800 x 1280"},
      {2048, 1, 16384, 1, "a line below one texel"},
      {100, 2000, 16384, 16384, "taller than the device allows"},
      {1, 0xffffffffu, 16384, 16384, "beyond the 32-bit range"},
      {none.width, none.height, 16384, 576, "no picture on 1280 x 720"},
      {0, 720, 16384, 1, "no width"},
      {1280, 800, 0, 1, "no limit reported"},
  };
  for (const auto& c : table) EXPECT_EQ(lv::SceneTargetHeight(c.w, c.h, c.max), c.expected) << c.what;
}

TEST(UnderwaterBump, QuarterTurnsAlongTheDiagonal) {
  const struct {
    uint32_t s;
    int u, v;
  } table[] = {{0, 64, 0}, {128, 0, 64}, {256, -64, 0}, {384, 0, -64}};
  // 512 texels make a full turn of radius 64, so 128 is a quarter turn: (64, 0) becomes (0, 64).
  for (const auto& c : table) {
    const lv::BumpTexel t = lv::UnderwaterBumpTexel(c.s, 0);
    EXPECT_EQ(t.u, c.u) << "i + j = " << c.s;
    EXPECT_EQ(t.v, c.v) << "i + j = " << c.s;
  }
}

TEST(UnderwaterBump, RepeatsEvery512TexelsWithinOneStep) {
  const uint32_t n = lv::kUnderwaterBumpSize;
  // Stops one short of n so that s + 1 stays inside the first period.
  for (uint32_t s = 0; s < n - 1; ++s) {
    const lv::BumpTexel t = lv::UnderwaterBumpTexel(s, 0), again = lv::UnderwaterBumpTexel(s + n, 0);
    const lv::BumpTexel next = lv::UnderwaterBumpTexel(s + 1, 0);
    EXPECT_LE(std::abs(again.u - t.u), 1) << s;
    EXPECT_LE(std::abs(again.v - t.v), 1) << s;
    // Neighbouring bands differ by at most one step, so the pattern has no edge anywhere.
    EXPECT_LE(std::abs(next.u - t.u), 1) << s;
    EXPECT_LE(std::abs(next.v - t.v), 1) << s;
    EXPECT_LE(std::abs(t.u), 64);
    EXPECT_LE(std::abs(t.v), 64);
  }
}

void ExpectPoint(const lv::QuadPoint& p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, 0.01f) << what;
  EXPECT_NEAR(p.y, y, 0.01f) << what;
}

TEST(SceneQuadPositions, FittedPictureLeavesStripsBesideIt) {
  // 1280 x 800 on 1920 x 1080: the picture spans x 96 to 1824 and the whole height.
  ScreenQuad p;
  MakeFittedQuad(p, 1280, 800, 1920, 1080);
  const auto v = lv::SceneQuadPositions(p, 1920, 1080);
  // The fitted picture is 1280 * 1080 / 800 = 1728 wide, nine tenths of the screen, and the half
  // width of 54.7 shrinks with it.
  const float x = 54.7f * 1728.0f / 1920.0f;
  ExpectPoint(v[0], -x, -54.7f, "vertex 0 from the top-left corner");
  ExpectPoint(v[1], -x, 54.7f, "vertex 1 from the bottom-left corner");
  ExpectPoint(v[2], x, -54.7f, "vertex 2 from the top-right corner");
  ExpectPoint(v[3], x, 54.7f, "vertex 3 from the bottom-right corner");
  EXPECT_NEAR(x, 49.23f, 0.01f);
}

TEST(SceneQuadPositions, StretchedPictureSpansTheWholeQuad) {
  ScreenQuad p;
  MakeQuad(p, 1920, 1080);
  const auto v = lv::SceneQuadPositions(p, 1920, 1080);
  ExpectPoint(v[0], -54.7f, -54.7f, "0");
  ExpectPoint(v[1], -54.7f, 54.7f, "1");
  ExpectPoint(v[2], 54.7f, -54.7f, "2");
  ExpectPoint(v[3], 54.7f, 54.7f, "3");
}

TEST(UnderwaterWaves, RepeatEveryFourSecondsAndStaySmall) {
  const auto at0 = lv::UnderwaterWaveCoords(0.0f);
  ExpectPoint(at0[0], 0, 2, "t 0 vertex 0");
  ExpectPoint(at0[1], 0, 0, "t 0 vertex 1");
  ExpectPoint(at0[2], 1, 0, "t 0 vertex 2");
  ExpectPoint(at0[3], 1, 2, "t 0 vertex 3");
  const auto at4 = lv::UnderwaterWaveCoords(4.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(at4[k].x, at0[k].x) << k;
    EXPECT_EQ(at4[k].y, at0[k].y) << k;
  }
  // Ten hours on, the waves are where they were after one second.
  const auto at1 = lv::UnderwaterWaveCoords(1.0f);
  const auto late = lv::UnderwaterWaveCoords(36001.0f);
  // One second is a quarter of the four-second period; 36001 s is 9000 whole periods and one
  // second more.
  EXPECT_NEAR(at1[1].y, 0.25f, 1e-6f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(late[k].x, at1[k].x, 1e-5f) << k;
    EXPECT_NEAR(late[k].y, at1[k].y, 1e-5f) << k;
  }
  // The range is half open: adding 1 to a tiny negative fraction such as -1e-30 rounds to exactly
  // 1, which must not come out.
  for (float t : {-1.0f, -1e-30f, 1e30f, NAN, INFINITY}) {
    const auto w = lv::UnderwaterWaveCoords(t);
    EXPECT_GE(w[1].y, 0.0f) << t;
    EXPECT_LT(w[1].y, 1.0f) << t;
  }
}

// The result is 1000 * width / height without its fraction: 1280 / 720 gives 1777.7, so 1777. A
// zero height gives 0 instead of a division.
TEST(UnderwaterReferenceWidth, BackBufferShapeOrNothing) {
  EXPECT_EQ(lv::UnderwaterReferenceWidth(1280, 720), 1777);
  EXPECT_EQ(lv::UnderwaterReferenceWidth(1024, 1024), 1000);
  EXPECT_EQ(lv::UnderwaterReferenceWidth(1280, 0), 0);
}

}  // namespace
