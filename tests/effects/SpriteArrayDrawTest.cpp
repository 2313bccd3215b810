// Sprite arrays drawn through the plain renderer, from a document's object list.
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/ObjectConstructors.h"
#include "objects/Particle.h"
#include "objects/SpriteArray.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"

namespace {

// Opaque ARGB colours that share few channels, so a sum shows which layers went into it: yellow on
// blue gives white, red on blue magenta.
constexpr uint32_t kBlue = 0xff0000ff, kYellow = 0xffffff00, kRed = 0xffff0000;

using lvfx::PictureSet;
lvdoc::StoredObject Sprite(const std::u16string& key, uint32_t size, uint32_t blend = 0) {
  return lvfx::CentreSprite(key, size, blend);
}

class SpriteArrayDraw : public lvtest::DeviceTest {
 protected:
  // The frame has the size of the background picture, so picture positions and screen pixels
  // agree.
  SpriteArrayDraw() : lvtest::DeviceTest(256, 192) {}
  // Writes a one-slide document, loads it, updates once and returns the drawn frame. A single
  // slide is never faded, so the colours come through undimmed.
  lvtest::Pixels Play(std::vector<lvdoc::StoredObject> objects, std::vector<lvdoc::StoredTextureSet> sets) {
    // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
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
  // A member rather than a local of Play, so tests can look at the objects after the frame is
  // drawn.
  ScreenRunner runner;
};

TEST_F(SpriteArrayDraw, SpriteAppearsOverTheBackground) {
  const lvtest::Pixels f = Play({Sprite(u"block", 64)}, {PictureSet(u"block", kYellow)});
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  // A 64-pixel sprite at the picture's centre (128, 96).
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, kYellow, 8));
  // The sprite covers x 96 to 160 and y 64 to 128. This point and the next lie just inside two
  // opposite corners; 90 and 170 lie just outside its sides.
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
  // Red reaches from y 48 to 144, yellow only from 80 to 112, so at y 60 red must still show.
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 60, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 20, 20, kBlue, 8));
}

TEST_F(SpriteArrayDraw, BlendModeAddsTheSpriteToTheBackground) {
  const lvtest::Pixels f = Play({Sprite(u"block", 64, 1)}, {PictureSet(u"block", kYellow)});
  // Added channel by channel, yellow ffff00 and blue 0000ff give ffffff.
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, 0xffffffff, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 20, kBlue, 8));
}

TEST_F(SpriteArrayDraw, FadeAfterASpriteArrayCoversWithItsSquare) {
  // Two slides fading in: at half the fade-in the quad's alpha is 0.5, multiplied once
  // more by the modulate left by the sprite-array draw, so the picture shows at 75 %.
  lvfx::UseTestSettings(false);
  lvdoc::StoredDocument d;
  lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kBlue), 2, 10, 0);
  // At 16 pixels the sprite stays near the centre, clear of the corner measured below.
  slide.objects = {Sprite(u"block", 16)};
  // The slide is listed twice because a show of one slide does not fade.
  d.slides = {slide, slide};
  d.textureSets = {PictureSet(u"block", kYellow)};
  lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  runner.Update(1.0f);
  lvfx::DrawFrame(dev(), runner);
  float rgb[3];
  Frame().MeanRgb(0, 0, 64, 48, rgb);
  // Alpha 0.5 times the left-over 0.5 covers a quarter with black, so blue comes to 255 * 0.75 =
  // 191.25.
  EXPECT_NEAR(rgb[2], 255.0f * (1.0f - 0.5f * 0.5f), 8.0f);
}

// A centre sprite of one picture with an overlay picture over it.
lvdoc::StoredObject OverlaidSprite(const std::u16string& key, const std::u16string& overlay, uint32_t size,
                                   uint32_t blend) {
  // Both keys must match the names of picture sets in the same document, and the class name must
  // be one the test support has registered.
  lvdoc::StoredSpriteSection s;
  s.imageKeyName = key;
  s.imageKeyNumber = 1;
  s.overlayKeyName = overlay;
  s.overlayKeyNumber = 1;
  s.count = 1;
  s.size = size;
  s.blend = blend;
  return lvdoc::SpriteObject(u"LvTestCentreSprite", 1, s);
}

// The overlay pass draws the overlay picture over the sprite: in place of it with blend 0,
// added to it with blend 1; without an overlay, blend 1 adds the sprite to the background.
TEST_F(SpriteArrayDraw, OverlayReplacesOrAddsByTheBlendValue) {
  constexpr uint32_t kGreen = 0xff00ff00;
  const struct {
    bool overlay;
    // With the overlay and blend 1 the centre is red + green = yellow with no blue in it: the
    // sprite itself replaces the background and only the overlay is added. Without an overlay,
    // blend 1 adds the sprite to blue and gives magenta.
    uint32_t blend;
    uint32_t centre;
  } cases[] = {{false, 0, kRed}, {false, 1, 0xffff00ff}, {true, 0, kGreen}, {true, 1, kYellow}};
  for (const auto& c : cases) {
    const lvdoc::StoredObject sprite = c.overlay ? OverlaidSprite(u"red", u"green", 64, c.blend) : Sprite(u"red", 64, c.blend);
    const lvtest::Pixels f = Play({sprite}, {PictureSet(u"red", kRed), PictureSet(u"green", kGreen)});
    EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, c.centre, 8)) << "overlay " << c.overlay << " blend " << c.blend;
    EXPECT_TRUE(lvtest::PixelNear(f, 128, 20, kBlue, 8)) << "overlay " << c.overlay << " blend " << c.blend;
  }
}

TEST_F(SpriteArrayDraw, AFrameLeavesTheOverlayReferencesAsTheyWere) {
  Play({OverlaidSprite(u"red", u"green", 64, 0)}, {PictureSet(u"red", kRed), PictureSet(u"green", 0xff00ff00)});
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  auto* object = dynamic_cast<ZQ_SpriteArrayObj*>(runner.Effect()->Objects()[0]);
  ASSERT_NE(object, nullptr);
  // Borrowed from the object without a reference of its own, so it is valid only while the runner
  // keeps this effect.
  IDirect3DTexture9* overlay = object->overlayTexture;
  ASSERT_NE(overlay, nullptr);
  auto references = [overlay] {
    // Release returns the count that remains, so the pair reads the current count and leaves it
    // unchanged.
    overlay->AddRef();
    return overlay->Release();
  };
  const ULONG before = references();
  // Three frames make a reference leaked on each one show up as a count 3 too high. The times go
  // on from the 0.5 used in Play.
  for (int frame = 0; frame < 3; ++frame) {
    runner.Update(0.6f + 0.1f * static_cast<float>(frame));
    lvfx::DrawFrame(dev(), runner);
  }
  dev()->SetTexture(0, nullptr);  // the device's own binding is not the object's
  EXPECT_EQ(references(), before);
}

}  // namespace
