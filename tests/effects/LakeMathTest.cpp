// The lake mode's arithmetic without a device: level, mirrored region, shore band, tints,
// bump matrix and tint colour.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "effects/LakeMath.h"
#include "effects/LayoutMath.h"
#include "render/QuadBuilders.h"
#include "render/ScreenQuad.h"

namespace {

// The level is 0.5 - paramA / 200, so 34 gives 0.33 and -1 gives 0.505. It is held between 0 and
// 0.995: -99 just reaches the upper limit, and -100, which would give 1, stays there. The INT_MIN
// and INT_MAX rows show that the extremes are held too and do not wrap.
TEST(LakeMath, LevelOfParamAIsHeldBelowAFullPicture) {
  const struct {
    int32_t paramA;
    float level;
  } cases[] = {{34, 0.33f}, {0, 0.5f}, {100, 0.0f}, {101, 0.0f}, {INT_MAX, 0.0f},
               {-1, 0.505f}, {-99, 0.995f}, {-100, 0.995f}, {INT_MIN, 0.995f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(lv::LakeLevelForParam(c.paramA), c.level) << "paramA " << c.paramA;
}

ScreenQuad Picture(int32_t w, int32_t h) {
  ScreenQuad q;
  return MakeQuad(q, w, h);
}

// Corners 1 and 3 are the top of the quad, 0 and 2 the bottom. Positions are in pixels and texture
// coordinates run over 0 to 1, hence the tighter tolerance for v.
void ExpectEdges(const ScreenQuad& q, float topY, float topV, float bottomY, float bottomV, const char* what) {
  for (int c : {1, 3}) {
    EXPECT_NEAR(q.corners[c].y, topY, 1e-3) << what << " corner " << c;
    EXPECT_NEAR(q.corners[c].v, topV, 1e-6) << what << " corner " << c;
  }
  for (int c : {0, 2}) {
    EXPECT_NEAR(q.corners[c].y, bottomY, 1e-3) << what << " corner " << c;
    EXPECT_NEAR(q.corners[c].v, bottomV, 1e-6) << what << " corner " << c;
  }
}

TEST(LakeMath, MirrorQuadShowsTheBandAboveTheWaterlineUpsideDown) {
  const ScreenQuad picture = Picture(1024, 768);
  // The region starts at 768 x (1 - 0.33) = 514.56 and ends at the picture's bottom edge. Its v
  // runs backwards from 0.67 to 1 - 2 x 0.33 = 0.34, which turns the band upside down.
  const ScreenQuad third = lv::MirrorQuad(picture, 0.33f);
  ExpectEdges(third, 514.56f, 0.67f, 768, 0.34f, "0.33");
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(third.corners[c].x, picture.corners[c].x);
    EXPECT_EQ(third.corners[c].u, picture.corners[c].u);
  }
  ExpectEdges(lv::MirrorQuad(picture, 0.5f), 384, 0.5f, 768, 0.0f, "0.5");
  // Level 0 folds the region onto the bottom edge, with v 1 at both ends. The corners must still
  // be finite although the height is zero.
  const ScreenQuad none = lv::MirrorQuad(picture, 0.0f);
  ExpectEdges(none, 768, 1, 768, 1, "0");
  for (const auto& c : none.corners) EXPECT_TRUE(std::isfinite(c.y) && std::isfinite(c.v));
  // The deepest lake the level allows stays inside the picture.
  const ScreenQuad deepest = lv::MirrorQuad(picture, lv::LakeLevelForParam(INT_MIN));
  EXPECT_GT(deepest.corners[1].y, 0.0f);
  EXPECT_TRUE(std::isfinite(deepest.corners[0].v));
}

TEST(LakeMath, ShoreBandFollowsThePictureScale) {
  // The lake regions of a 1024 x 768 picture at level 0.33 shown 768 and 1536 high.
  const ScreenQuad one = lv::MirrorQuad(Picture(1024, 768), 0.33f);
  const ScreenQuad two = lv::MirrorQuad(Picture(2048, 1536), 0.33f);
  // Bottom y minus top y is the lake's height on screen. Against 768 x 0.33 = 253.44 picture
  // pixels it gives the scale: 253.44 is scale 1 and 506.88 is scale 2, so seven pixels become 14.
  // The offset is negative because the band lies above the waterline.
  EXPECT_EQ(lv::ShoreBandOffset(one.corners[2].y - one.corners[1].y, 768, 7, 0.33f), -7);
  EXPECT_EQ(lv::ShoreBandOffset(two.corners[2].y - two.corners[1].y, 768, 7, 0.33f), -14);
  EXPECT_EQ(lv::ShoreBandOffset(100.0f, 768, 7, 0.33f), -2) << "2.76 pixels, truncated";
  // No lake: no band (0 / 0 otherwise), and no picture height.
  EXPECT_EQ(lv::ShoreBandOffset(0.0f, 768, 7, 0.0f), 0);
  EXPECT_EQ(lv::ShoreBandOffset(253.0f, 0, 7, 0.33f), 0);
}

TEST(LakeMath, TintAlphasFadeTowardsTheWaterlineAndNeverWrap) {
  const struct {
    uint32_t level, fade;  // params[0], params[2]
    unsigned lakeBottom, waterline;
  } cases[] = {{31, 58, 63, 26}, {200, 58, 255, 171}, {125, 0, 255, 255}, {31, 150, 63, 0}, {0, 58, 0, 0}};
  for (const auto& c : cases) {
    // Alpha at the bottom is params[0] x 0.008, and at the waterline that value times (1 - fade).
    // For 31 and 58: 0.248 x 255 = 63 and 0.248 x 0.42 x 255 = 26. With 200 the bottom is held at
    // 255, yet the waterline still comes from the unheld 1.6: 1.6 x 0.42 x 255 = 171. A fade of
    // 150 would go negative and is held at 0.
    const float level = static_cast<float>(c.level * 0.01 * 0.8), fade = static_cast<float>(c.fade * 0.01);
    const lv::LakeTintAlphas a = lv::LakeTintAlphasFor(level, fade);
    EXPECT_EQ(AlphaByte(a.lakeBottom), c.lakeBottom) << c.level << "/" << c.fade;
    EXPECT_EQ(AlphaByte(a.waterline), c.waterline) << c.level << "/" << c.fade;
    EXPECT_EQ(AlphaByte(a.shoreTop), 0u) << c.level << "/" << c.fade;
  }
}

TEST(LakeMath, BumpMatrixTurnsWithTime) {
  // The matrix is 0.04 times a rotation by 4.5 x t radians, so pi / 9 is a quarter turn and 2 pi /
  // 4.5 a full one.
  const struct {
    float t, m00, m01, m10, m11;
  } cases[] = {{0.0f, 0.04f, 0.0f, 0.0f, 0.04f},
               {3.14159265f / 9, 0.0f, -0.04f, 0.04f, 0.0f},
               {2 * 3.14159265f / 4.5f, 0.04f, 0.0f, 0.0f, 0.04f}};
  for (const auto& c : cases) {
    const lv::BumpMatrix m = lv::LakeBumpMatrix(c.t);
    EXPECT_NEAR(m.m00, c.m00, 1e-6) << "t " << c.t;
    EXPECT_NEAR(m.m01, c.m01, 1e-6) << "t " << c.t;
    EXPECT_NEAR(m.m10, c.m10, 1e-6) << "t " << c.t;
    EXPECT_NEAR(m.m11, c.m11, 1e-6) << "t " << c.t;
  }
  EXPECT_EQ(lv::LakeBumpMatrix(0.0f).m00, 0.04f);
}

TEST(LakeMath, TintColourComesInRgbOrder) {
  // A COLORREF keeps red in its low byte: 0x408000 has red 00, green 80 and blue 40, which reads
  // 0x008040 once red and blue change places.
  EXPECT_EQ(lv::ColorRefToRgb(0x408000), 0x008040u);
  EXPECT_EQ(lv::ColorRefToRgb(0x503018), 0x183050u);
  EXPECT_EQ(lv::ColorRefToRgb(0xff123456), 0x563412u) << "the unused top byte is dropped";
}

}  // namespace
