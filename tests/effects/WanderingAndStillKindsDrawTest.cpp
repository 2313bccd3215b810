// Fish, still pictures, lightning and grass drawn through the plain renderer over a blue
// picture; the sprite pictures are red on the left and yellow on the right.
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "SpriteKindsTestSupport.h"
#include "effects/MutableLight.h"
#include "objects/SpriteArray.h"

namespace {

using lvfx::kBlue;
using lvfx::kRed;
using lvfx::kYellow;
using lvfx::OneSprite;

using WanderingAndStillKindsDraw = lvfx::SpriteKindsDraw;

lvdoc::StoredTextureSet RedLeftYellowRight() { return lvfx::TwoColourSet(u"pair", 32, 16, kRed, kYellow, true); }

TEST_F(WanderingAndStillKindsDraw, FishHeadingLeftIsDrawnMirrored) {
  lvdoc::StoredWanderer fish;
  fish.maxSpeedX = 80, fish.maxSpeedY = 0;
  fish.sprite = OneSprite(u"pair", 32);
  // Scale, fade sign; speed -80 across, none down; at the middle. It swims 16 to the left.
  const lvtest::Pixels f = Play(lvdoc::FishObject(fish), RedLeftYellowRight(), {0, 0, 0, 16384, 16384, 16384});
  EXPECT_TRUE(lvtest::PixelNear(f, 104, 96, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 120, 96, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 92, 96, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 132, 96, kBlue, 8));
}

lvdoc::StoredStill StillAtTheMiddle(uint32_t rotation, uint32_t flipHorizontal) {
  lvdoc::StoredStill s;
  s.centerX = 128, s.centerY = 96;
  s.rotation = rotation;
  s.flipHorizontal = flipHorizontal;
  s.sprite = OneSprite(u"pair", 32);
  return s;
}

TEST_F(WanderingAndStillKindsDraw, StillPictureTurnedAQuarterShowsItsLeftBelow) {
  const lvtest::Pixels f = Play(lvdoc::StatObjObject(StillAtTheMiddle(90, 0)), RedLeftYellowRight(), {0, 0});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 104, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 88, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 140, 96, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 118, kBlue, 8));
}

TEST_F(WanderingAndStillKindsDraw, StillPictureFlippedSwapsItsHalves) {
  const lvtest::Pixels f = Play(lvdoc::StatObjObject(StillAtTheMiddle(90, 1)), RedLeftYellowRight(), {0, 0});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 104, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 88, kRed, 8));
  const lvtest::Pixels upright = Play(lvdoc::StatObjObject(StillAtTheMiddle(0, 1)), RedLeftYellowRight(), {0, 0});
  EXPECT_TRUE(lvtest::PixelNear(upright, 120, 96, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(upright, 136, 96, kRed, 8));
}

TEST_F(WanderingAndStillKindsDraw, LightningFlashAddsToThePicture) {
  lvdoc::StoredSpriteSection flash = OneSprite(u"flash", 64);
  flash.blend = 1;
  // Set-up: scale, fade sign, place, tilt, mirror. Later, the first flash: an odd draw, then a
  // new place at the middle, no tilt, not mirrored.
  Start(lvdoc::LightingObject(flash), lvfx::PictureSet(u"flash", kYellow),
        {0, 0, 0, 0, 16384, 0, 1, 16384, 16384, 16384, 0}, 6);
  ZQ_SpriteArrayObj* sprites = dynamic_cast<ZQ_SpriteArrayObj*>(runner.Effect()->Objects().at(0));
  ASSERT_NE(sprites, nullptr);
  lvtest::Pixels f = FrameAt(0.05f);
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, kBlue, 8)) << "dark at first";
  // Steps of 0.05 scaled seconds until the flash shows (after a scaled second).
  float t = 0.05f;
  while (sprites->particles.at(0).fade != 1.0f && t < 3.0f) f = FrameAt(t += 0.05f);
  EXPECT_GT(t, 1.0f);
  ASSERT_EQ(sprites->particles.at(0).fade, 1.0f);
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, 0xffffffff, 8));  // yellow added to blue
  EXPECT_TRUE(lvtest::PixelNear(f, 110, 80, 0xffffffff, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 20, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 60, 96, kBlue, 8));
}

TEST_F(WanderingAndStillKindsDraw, GrassStandsOnTheAreasBottomEdge) {
  lvdoc::StoredSpriteSection blade = OneSprite(u"blade", 32);
  blade.view.areaBottom = 0.75f;  // y 144
  // Scale, fade sign; in the middle across, phase 0, not mirrored.
  const lvtest::Pixels f = Play(lvdoc::GrassObject(3.0f, blade), lvfx::PictureSet(u"blade", kYellow), {0, 0, 16384, 0, 0});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 141, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 115, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 147, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 108, kBlue, 8));
}

}  // namespace
