// The glass ball's arithmetic: lens settings, texels, the backdrop's share of the screen,
// the scroll clock, the sway and the lens camera's ratio.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/GlassBallMath.h"
#include "effects/LayoutMath.h"
#include "render/ScreenQuad.h"

namespace {

// With the second setting at 0 and a full share, the zoom is (c / 100 x 1.105 + 0.385) x 1.05,
// where c is the first setting. For 50 that is 0.9375 x 1.05 = 0.98437, for 0 it is 0.385 x 1.05 =
// 0.40425.
TEST(GlassBallMath, LensSettings) {
  const lv::GlassBallLens c50 = lv::GlassBallLensSettings(50, 0, 1.0f);
  EXPECT_FLOAT_EQ(-960.0f, c50.distance);
  EXPECT_NEAR(0.98437f, c50.zoom, 1e-4);
  EXPECT_FLOAT_EQ(0.125f, c50.swayAmplitude);
  const lv::GlassBallLens c0 = lv::GlassBallLensSettings(0, 0, 1.0f);
  EXPECT_FLOAT_EQ(-2400.0f, c0.distance);
  EXPECT_NEAR(0.40425f, c0.zoom, 1e-4);
  // Setting a magnifies and widens the sway; a smaller vertical share moves the lens away.
  const lv::GlassBallLens a = lv::GlassBallLensSettings(50, 100, 0.5f);
  // The share divides the distance: 960 / 0.5 = 1920.
  EXPECT_FLOAT_EQ(-1920.0f, a.distance);
  // The share of 0.5 halves the first setting's term, and the second setting of 100 doubles the
  // result: 0.66125 x 1.05 x 2 = 1.3886. The sway doubles likewise, from 0.125 to 0.25.
  EXPECT_NEAR((50 * 0.5 / 100 * 1.105 + 0.385) * 1.05 * 2, a.zoom, 1e-4);
  EXPECT_FLOAT_EQ(0.25f, a.swayAmplitude);
}

TEST(GlassBallMath, LensBumpTexels) {
  const lv::BumpTexel centre = lv::GlassBallBumpTexel(128, 128);
  EXPECT_EQ(63, centre.u);
  EXPECT_EQ(63, centre.v);
  // Steps of 17 reach 255 exactly, so 16 rows are tried, the first and the last among them.
  for (int j = 0; j < 256; j += 17) {
    const lv::BumpTexel last = lv::GlassBallBumpTexel(255, j);
    EXPECT_EQ(0, last.u);
    EXPECT_EQ(0, last.v);
  }
  // These points lie more than 128 texels from the centre, so they are outside the ball and must
  // not bend the picture. Even the nearest, (5, 20), is about 164 away.
  for (const auto& p : {std::pair<int, int>{0, 0}, {3, 250}, {250, 3}, {5, 20}}) {
    const lv::BumpTexel outside = lv::GlassBallBumpTexel(p.first, p.second);
    EXPECT_EQ(0, outside.u) << p.first << "," << p.second;
    EXPECT_EQ(0, outside.v) << p.first << "," << p.second;
  }
  // The slope falls away from the centre: left of it the surface rises to the right.
  EXPECT_LT(lv::GlassBallBumpTexel(60, 128).u, 0);
  EXPECT_GT(lv::GlassBallBumpTexel(200, 128).u, 0);
}

// The mask switches from 0 to 255 between neighbouring texels: on the middle row, 508 texels from
// the centre is still inside and 509 is outside.
TEST(GlassBallMath, MaskTexels) {
  EXPECT_EQ(0, lv::GlassBallMaskAlpha(512, 512));
  EXPECT_EQ(0, lv::GlassBallMaskAlpha(1020, 512));
  EXPECT_EQ(255, lv::GlassBallMaskAlpha(1021, 512));
  EXPECT_EQ(255, lv::GlassBallMaskAlpha(0, 0));
}

TEST(GlassBallMath, GradientRowsAndMipLevels) {
  // A COLORREF keeps red in its lowest byte while the texel keeps blue there, so the two outer
  // bytes swap: 0x00FF0000 becomes 0x000000FF.
  const uint32_t top = 0x00FF0000;     // blue, as COLORREF
  const uint32_t bottom = 0x0000FFFF;  // yellow
  EXPECT_EQ(0x000000FFu, lv::GlassBallGradientTexel(top, bottom, 0));
  EXPECT_EQ(0x00FFFF00u, lv::GlassBallGradientTexel(top, bottom, 255));
  for (int j = 0; j < 256; ++j) EXPECT_EQ(0u, lv::GlassBallGradientTexel(top, bottom, j) >> 24);
  const uint32_t middle = lv::GlassBallGradientTexel(0x00000000, 0x00FFFFFF, 128);
  EXPECT_EQ(128u, middle & 0xFF);  // 128 / 255 x 255, truncated

  // Each 2 x 2 block becomes one texel, averaged byte by byte with the top byte included. The left
  // block gives (0 + 4 + 8 + 12) / 4 = 6; the top byte of the right one gives (0x10 + 0x10 + 0x30
  // + 0x10) / 4 = 0x18.
  const uint32_t above[2 * 4] = {0x00000000, 0x00040404, 0x10203040, 0x10203040,
                                 0x00080808, 0x000C0C0C, 0x30405060, 0x10203040};
  uint32_t level[2] = {};
  lv::AverageMipLevel(above, 4, 2, 4, level, 2);
  EXPECT_EQ(0x00060606u, level[0]);
  EXPECT_EQ(0x18283848u, level[1]);
  // One row: pairs of texels.
  const uint32_t row[2] = {0x00000000, 0x00FEFEFE};
  uint32_t one = 0;
  lv::AverageMipLevel(row, 2, 1, 2, &one, 1);
  EXPECT_EQ(0x007F7F7Fu, one);
}

TEST(GlassBallMath, PictureBackdropLayout) {
  ScreenQuad q;
  // The height limits the fit: 1080 / 800 = 1.35, so the picture is 1280 x 1.35 = 1728 wide and
  // leaves 96 pixels on either side.
  MakeFittedQuad(q, 1280, 800, 1920, 1080);
  const float L = q.corners[0].x, T = q.corners[1].y, R = q.corners[3].x, B = q.corners[2].y;
  EXPECT_FLOAT_EQ(96.0f, L);
  EXPECT_FLOAT_EQ(1824.0f, R);
  // The bar reaches one pixel beyond the picture's edge at 96.
  EXPECT_FLOAT_EQ(97.0f, lv::ComputeBarRects(L, T, R, B).left.x1);
  const lv::BackdropFractions f = lv::GlassBallBackdropFractions(L, T, R, B);
  // The divisor is the picture plus both bars, each with its extra pixel: 1728 + 97 + 97 = 1922,
  // and vertically 1080 + 1 + 1 = 1082.
  EXPECT_FLOAT_EQ(1728.0f / 1922.0f, f.horizontal);
  EXPECT_FLOAT_EQ(1080.0f / 1082.0f, f.vertical);
}

// The scroll clock is state shared by all its callers. Resetting it before and after each test
// keeps the results independent of the order in which tests run.
class GlassBallScroll : public ::testing::Test {
 protected:
  void SetUp() override { lv::ResetGlassBallScrollState(); }
  void TearDown() override { lv::ResetGlassBallScrollState(); }
};

TEST_F(GlassBallScroll, SplitAndSpeed) {
  EXPECT_FLOAT_EQ(0.0f, lv::GlassBallScrollSplit(2, 0.0f));
  EXPECT_FLOAT_EQ(0.0f, lv::GlassBallScrollSplit(1, 0.0f));
  // A first argument of 2 gives half the offset, and 1 gives the rest of the width, 1 - 0.25 =
  // 0.75. At offset 0 both give 0, not 1.
  EXPECT_FLOAT_EQ(0.25f, lv::GlassBallScrollSplit(2, 0.5f));
  EXPECT_FLOAT_EQ(0.75f, lv::GlassBallScrollSplit(1, 0.5f));
  // Scroll speed 2: a whole screen width per 16 seconds of effect time.
  lv::GlassBallScrollClock& clock = lv::GlassBallScrollState();
  lv::AdvanceGlassBallScroll(clock, 3.0f, 2.0f);  // the first call only sets the time
  EXPECT_FLOAT_EQ(0.0f, clock.offset);
  // The offset grows by seconds x speed / 16, here 4 x 2 / 16 = 0.5, and the split is half of
  // that.
  lv::AdvanceGlassBallScroll(clock, 7.0f, 2.0f);
  EXPECT_FLOAT_EQ(0.25f, lv::GlassBallScrollSplit(2, clock.offset));
  lv::AdvanceGlassBallScroll(clock, 11.0f, 2.0f);
  EXPECT_FLOAT_EQ(0.5f, lv::GlassBallScrollSplit(2, clock.offset));
  // Eight more seconds add 1 to the offset of 1; at 2 it wraps to 0.
  lv::AdvanceGlassBallScroll(clock, 19.0f, 2.0f);
  EXPECT_NEAR(0.0f, lv::GlassBallScrollSplit(2, clock.offset), 1e-6);
}

TEST_F(GlassBallScroll, OffsetWrapsAndKeepsItsStep) {
  lv::GlassBallScrollClock& clock = lv::GlassBallScrollState();
  lv::AdvanceGlassBallScroll(clock, 0.0f, 1.0f);
  float t = 0;
  for (int i = 0; i < 1000; ++i) lv::AdvanceGlassBallScroll(clock, t += 0.5f, 1.0f);
  EXPECT_GE(clock.offset, 0.0f);
  EXPECT_LT(clock.offset, 2.0f);
  // 500 s x 0.0625 = 31.25, which leaves 1.25 after whole turns of 2.
  EXPECT_NEAR(std::fmod(500 * 0.0625, 2.0), clock.offset, 1e-4);
  // Far into a long run one frame still moves the picture by its own step.
  lv::AdvanceGlassBallScroll(clock, 100000.0f, 1.0f);
  const float before = clock.offset;
  // 0.0625 is a step a float can still represent exactly near 100000, so the time itself adds no
  // rounding error.
  lv::AdvanceGlassBallScroll(clock, 100000.0f + 0.0625f, 1.0f);
  float step = clock.offset - before;
  // The offset may have wrapped between the two readings; adding one turn of 2 restores the true
  // step.
  if (step < 0) step += 2.0f;
  EXPECT_NEAR(0.0625 * 0.0625, step, 1e-5);
}

// The wave has a period of 2, with its peak of 1 at even times and its trough of -1 at odd ones.
TEST(GlassBallMath, SwayIsATriangleWave) {
  EXPECT_FLOAT_EQ(1.0f, lv::GlassBallSway(0.0f));
  EXPECT_FLOAT_EQ(0.0f, lv::GlassBallSway(0.5f));
  EXPECT_FLOAT_EQ(-1.0f, lv::GlassBallSway(1.0f));
  EXPECT_FLOAT_EQ(0.0f, lv::GlassBallSway(1.5f));
  EXPECT_FLOAT_EQ(1.0f, lv::GlassBallSway(2.0f));
}

TEST(GlassBallMath, PictureRatio) {
  EXPECT_EQ(1u, lv::GlassBallPictureRatio(1280, 800));
  // The ratio is width / height cut to a whole number, and at least 1: 2560 / 800 = 3.2 gives 3,
  // while 800 / 1280 would give 0 and is raised to 1. A height of 0 gives 1 as well.
  EXPECT_EQ(3u, lv::GlassBallPictureRatio(2560, 800));
  EXPECT_EQ(1u, lv::GlassBallPictureRatio(800, 1280));  // taller than wide
  EXPECT_EQ(1u, lv::GlassBallPictureRatio(1280, 0));
  EXPECT_EQ(1u, lv::GlassBallPictureRatio(0, 0));
}

TEST(GlassBallMath, LensCameraStaysFiniteOnZeroSizes) {
  // The braces zero every field, so the sizes left unset below are the zeros under test.
  lv::LensCameraInputs in = {};
  in.lensDistance = -960;
  in.zoom = 1;
  in.ballOffsetX = 100;
  in.ballOffsetY = -50;
  in.pictureBackdrop = true;
  in.horizontalFraction = in.verticalFraction = 1;
  in.pictureRatio = lv::GlassBallPictureRatio(800, 1280);
  const lv::LensCameraOffsets o = lv::GlassBallLensCameraOffsets(in, true);  // W, H, Wd, Hd all 0
  for (float v : {o.x, o.y, o.ex, o.ey, o.rz}) EXPECT_TRUE(std::isfinite(v));
  D3DXMATRIX p2;
  D3DXMatrixPerspectiveFovLH(&p2, 0.78539818f, 1.0f, 1.0f, 3000.0f);
  const D3DXMATRIX m = lv::GlassBallTextureMatrix(p2, 960.0f, o);
  for (float v : {m._11, m._22, m._41, m._42}) EXPECT_TRUE(std::isfinite(v));
  // The offsets follow the ball: 1.6 times the offset at a lens distance of 960.
  in.layoutWidth = in.backWidth = 1280;
  in.layoutHeight = in.backHeight = 720;
  in.pictureBackdrop = false;
  const lv::LensCameraOffsets moved = lv::GlassBallLensCameraOffsets(in, false);
  EXPECT_FLOAT_EQ(160.0f, moved.x);
  EXPECT_FLOAT_EQ(-80.0f, moved.y);
  EXPECT_FLOAT_EQ(1.0f, moved.rz);
}

}  // namespace
