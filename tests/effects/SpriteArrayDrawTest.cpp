// Sprite arrays drawn through the plain renderer, from a document's object list.
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/ObjectConstructors.h"
#include "objects/Particle.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"

namespace {

constexpr uint32_t kBlue = 0xff0000ff, kYellow = 0xffffff00, kRed = 0xffff0000;

using lvfx::PictureSet;
lvdoc::StoredObject Sprite(const std::u16string& key, uint32_t size, uint32_t blend = 0) {
  return lvfx::CentreSprite(key, size, blend);
}

class SpriteArrayDraw : public lvtest::DeviceTest {
 protected:
  SpriteArrayDraw() : lvtest::DeviceTest(256, 192) {}
  lvtest::Pixels Play(std::vector<lvdoc::StoredObject> objects, std::vector<lvdoc::StoredTextureSet> sets) {
    EXPECT_TRUE(lvfx::CentreSpriteRegistered());
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kBlue), 0, 10, 0);
    slide.objects = std::move(objects);
    d.slides.push_back(slide);
    d.textureSets = std::move(sets);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    runner.Update(0.5f);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  ScreenRunner runner;
};

TEST_F(SpriteArrayDraw, SpriteAppearsOverTheBackground) {
  const lvtest::Pixels f = Play({Sprite(u"block", 64)}, {PictureSet(u"block", kYellow)});
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  // A 64-pixel sprite at the picture's centre (128, 96).
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 100, 70, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 156, 124, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 20, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 90, 96, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 170, 96, kBlue, 8));
}

TEST_F(SpriteArrayDraw, LaterObjectsDrawOverEarlierOnes) {
  const lvtest::Pixels f = Play({Sprite(u"red", 96), Sprite(u"yellow", 32)},
                                {PictureSet(u"red", kRed), PictureSet(u"yellow", kYellow)});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 60, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 20, 20, kBlue, 8));
}

TEST_F(SpriteArrayDraw, BlendModeAddsTheSpriteToTheBackground) {
  const lvtest::Pixels f = Play({Sprite(u"block", 64, 1)}, {PictureSet(u"block", kYellow)});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, 0xffffffff, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 20, kBlue, 8));
}

TEST_F(SpriteArrayDraw, FadeAfterASpriteArrayCoversWithItsSquare) {
  // Two slides fading in: at half the fade-in the quad's alpha is 0.5, multiplied once
  // more by the modulate left by the sprite-array draw, so the picture shows at 75 %.
  lvfx::UseTestSettings(false);
  lvdoc::StoredDocument d;
  lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kBlue), 2, 10, 0);
  slide.objects = {Sprite(u"block", 16)};
  d.slides = {slide, slide};
  d.textureSets = {PictureSet(u"block", kYellow)};
  lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  runner.Update(1.0f);
  lvfx::DrawFrame(dev(), runner);
  float rgb[3];
  Frame().MeanRgb(0, 0, 64, 48, rgb);
  EXPECT_NEAR(rgb[2], 255.0f * (1.0f - 0.5f * 0.5f), 8.0f);
}

}  // namespace
