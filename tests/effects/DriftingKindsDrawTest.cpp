// God rays, rain and flows drawn through the plain renderer over a blue picture.
#include <gtest/gtest.h>

#include <utility>

#include "SpriteKindsTestSupport.h"
#include "EffectsTestSupport.h"

namespace {

using lvfx::kBlue;
using lvfx::kRed;
using lvfx::kYellow;
using lvfx::OneSprite;
using lvfx::TwoColourSet;

using DriftingKindsDraw = lvfx::SpriteKindsDraw;

// Scale, fade sign, x at the middle, no drift, full brightness.
const std::vector<int> kRayDraws = {0, 0, 16384, 16384, 32767};

TEST_F(DriftingKindsDraw, GodRayAtFortyFiveDegreesIsADiagonalBand) {
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 45;
  ray.sprite = OneSprite(u"ray", 16);
  const lvtest::Pixels f = Play(lvdoc::GodRayObject(ray), lvfx::PictureSet(u"ray", kYellow), kRayDraws);
  // As tall as the picture, centred at (128, 96), leaning one pixel across per pixel down.
  for (const auto& at : {std::pair<int, int>{214, 10}, {171, 53}, {128, 96}, {86, 138}, {44, 180}})
    EXPECT_TRUE(lvtest::PixelNear(f, at.first, at.second, kYellow, 8)) << at.first << "," << at.second;
  for (const auto& at : {std::pair<int, int>{128, 10}, {44, 10}, {214, 180}, {160, 96}, {96, 96}})
    EXPECT_TRUE(lvtest::PixelNear(f, at.first, at.second, kBlue, 8)) << at.first << "," << at.second;
}

TEST_F(DriftingKindsDraw, GodRayAtNinetyDegreesIsUpright) {
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 90;
  ray.sprite = OneSprite(u"ray", 16);
  const lvtest::Pixels f = Play(lvdoc::GodRayObject(ray), lvfx::PictureSet(u"ray", kYellow), kRayDraws);
  for (int y : {3, 96, 188}) {
    EXPECT_TRUE(lvtest::PixelNear(f, 128, y, kYellow, 8)) << y;
    EXPECT_TRUE(lvtest::PixelNear(f, 110, y, kBlue, 8)) << y;
    EXPECT_TRUE(lvtest::PixelNear(f, 146, y, kBlue, 8)) << y;
  }
}

TEST_F(DriftingKindsDraw, RainDropStaysUprightAndFalls) {
  lvdoc::StoredFlow rain = lvdoc::RainDefaults();
  rain.flowSpeed = 100.0f;  // slow enough to stay on the picture
  rain.sprite = OneSprite(u"drop", 32);
  // A 16 x 32 drop, red above yellow; it starts with its centre at y 48 and falls 20.
  const lvtest::Pixels f = Play(lvdoc::RainObject(rain), TwoColourSet(u"drop", 16, 32, kRed, kYellow, false),
                                {0, 0, 16384, 16384, 8192, 32767});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 58, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 78, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 40, kBlue, 8));  // where its top was
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 90, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 116, 68, kBlue, 8));  // 16 wide
  EXPECT_TRUE(lvtest::PixelNear(f, 140, 68, kBlue, 8));
}

TEST_F(DriftingKindsDraw, AlignedFlowUpwardsTurnsThePicturesLeftHalfDown) {
  lvdoc::StoredFlow flow;
  flow.direction = 90;
  flow.alignToDirection = 1;
  flow.sprite = OneSprite(u"pair", 32);
  // A 32 x 16 picture, red left and yellow right, centred at the middle, not moving.
  const lvtest::Pixels f = Play(lvdoc::FlowObject(flow), TwoColourSet(u"pair", 32, 16, kRed, kYellow, true),
                                {0, 0, 16384, 16384, 16384});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 104, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 88, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 118, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 74, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 140, 96, kBlue, 8));  // 16 wide once turned
}

}  // namespace
