// The plain mode drawn for real: picture, bars, fade, slide changes, read back.
#include <gtest/gtest.h>

#include "EffectsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/EffectKinds.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "render/ReferenceView.h"
#include "support/DeviceFixture.h"

namespace {

using lvtest::PixelNear;

// Plays stored slides on a 256 x 192 device and checks the frames read back. Start writes the
// slides into a document in memory and starts the runner on it at a given time; DrawAt moves the
// runner to an absolute time on the same clock, draws and returns the pixels. Layout tests also
// read the shared view and camera, which hold the layout of the slide being played. The test of
// effect kinds needs no runner and creates its modes directly.
constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kBlack = 0xff000000;

class PlainSlideshow : public lvtest::DeviceTest {
 protected:
  PlainSlideshow() : lvtest::DeviceTest(256, 192) {}
  void Start(const std::vector<lvdoc::StoredSlide>& slides, bool stretch, float now = 0.0f) {
    // The stretch setting goes in before the runner starts, so the first layout already follows
    // it.
    lvfx::UseTestSettings(stretch);
    lvdoc::StoredDocument d;
    d.slides = slides;
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), now);
  }
  lvtest::Pixels DrawAt(float now) {
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  ScreenRunner runner;
};

TEST_F(PlainSlideshow, FittedPictureFillsItsRectangleBetweenBlackBars) {
  // 128 x 128 on 256 x 192: fitted by height, x 32 to 224.
  Start({lvfx::PlainSlide(lvfx::SolidPicture(128, 128, kRed), 0, 10, 0)}, false);
  const lvtest::Pixels f = DrawAt(1.0f);
  EXPECT_TRUE(PixelNear(f, 128, 96, kRed, 8));
  // These two points lie 2 pixels inside the left and right edges, so a small error in width or
  // position shows.
  EXPECT_TRUE(PixelNear(f, 34, 10, kRed, 8));
  EXPECT_TRUE(PixelNear(f, 222, 180, kRed, 8));
  // The bars: left up to x 33 (one pixel into the picture), right from x 224.
  for (unsigned y : {0u, 96u, 191u}) {
    EXPECT_TRUE(PixelNear(f, 0, y, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, 31, y, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, 32, y, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, 224, y, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, 255, y, kBlack, 0));
  }
  // The top bar is the one-pixel line along the top edge; nothing below stays green.
  EXPECT_TRUE(PixelNear(f, 128, 0, kBlack, 0));
  EXPECT_TRUE(PixelNear(f, 128, 1, kRed, 8));
  const ReferenceView& view = ReferenceView::Instance();
  EXPECT_EQ(view.width, 128);
  EXPECT_EQ(view.height, 128);
  // The scale is 192 / 128 = 1.5, which makes the picture 192 wide; the 64 pixels left over put
  // its left edge at 32.
  EXPECT_NEAR(OrthoCamera::Instance().imageToScreen._11, 1.5f, 1e-5f);
  EXPECT_NEAR(OrthoCamera::Instance().imageToScreen._41, 32.0f, 1e-4f);
}

TEST_F(PlainSlideshow, PictureFittedByWidthHasBarsAboveAndBelow) {
  // 256 x 64 on 256 x 192: y 64 to 128.
  Start({lvfx::PlainSlide(lvfx::SolidPicture(256, 64, kBlue), 0, 10, 0)}, false);
  // The width already fits at scale 1, so 192 - 64 = 128 rows remain, 64 above and 64 below.
  const lvtest::Pixels f = DrawAt(1.0f);
  EXPECT_TRUE(PixelNear(f, 128, 96, kBlue, 8));
  EXPECT_TRUE(PixelNear(f, 128, 66, kBlue, 8));
  EXPECT_TRUE(PixelNear(f, 128, 126, kBlue, 8));
  for (unsigned x : {0u, 128u, 255u}) {
    EXPECT_TRUE(PixelNear(f, x, 10, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, x, 64, kBlack, 0));  // the top bar reaches one pixel in
    EXPECT_TRUE(PixelNear(f, x, 128, kBlack, 0));
    EXPECT_TRUE(PixelNear(f, x, 191, kBlack, 0));
  }
}

TEST_F(PlainSlideshow, StretchedPictureCoversTheScreen) {
  Start({lvfx::PlainSlide(lvfx::SolidPicture(128, 128, kRed), 0, 10, 0)}, true);
  const lvtest::Pixels f = DrawAt(1.0f);
  for (unsigned x : {2u, 128u, 254u})
    for (unsigned y : {2u, 96u, 190u}) EXPECT_TRUE(PixelNear(f, x, y, kRed, 8));
  EXPECT_TRUE(PixelNear(f, 0, 96, kBlack, 0));  // one-pixel lines along the left and top
  EXPECT_TRUE(PixelNear(f, 128, 0, kBlack, 0));
  // Stretching scales each axis by itself: 256 / 128 = 2 across and 192 / 128 = 1.5 down.
  EXPECT_NEAR(OrthoCamera::Instance().imageToScreen._11, 2.0f, 1e-5f);
  EXPECT_NEAR(OrthoCamera::Instance().imageToScreen._22, 1.5f, 1e-5f);
}

TEST_F(PlainSlideshow, SetStretchLaysTheSlideOutAgain) {
  Start({lvfx::PlainSlide(lvfx::SolidPicture(128, 128, kRed), 0, 10, 0)}, false);
  // x 16 lies in the left bar, which ends near 32, while the picture is fitted, and inside the
  // picture once it is stretched.
  EXPECT_TRUE(PixelNear(DrawAt(1.0f), 16, 96, kBlack, 0));
  runner.Effect()->SetStretch(true);
  EXPECT_TRUE(PixelNear(DrawAt(1.1f), 16, 96, kRed, 8));
  // Setting the same value again must leave the layout as it is.
  runner.Effect()->SetStretch(true);
  EXPECT_TRUE(PixelNear(DrawAt(1.2f), 16, 96, kRed, 8));
}

TEST_F(PlainSlideshow, FrameIsBlackAtASlideStartAndBrightensWithTheFadeIn) {
  const lvdoc::StoredFile red = lvfx::SolidPicture(256, 192, kRed);
  // The clock starts at 5: fade-in until 7, full brightness until 17, fade-out until 19. So 6.0
  // and 18.0 are halfway, about 128, and 6.5 is three quarters, about 191. Both slides are the
  // same red, so brightness is all that changes.
  Start({lvfx::PlainSlide(red, 2, 10, 2), lvfx::PlainSlide(red, 2, 10, 2)}, false, 5.0f);
  float rgb[3];
  DrawAt(5.0f).MeanRgb(0, 0, 256, 192, rgb);
  EXPECT_LT(rgb[0], 2.0f);
  DrawAt(6.0f).MeanRgb(64, 48, 192, 144, rgb);
  EXPECT_NEAR(rgb[0], 128.0f, 6.0f);
  DrawAt(6.5f).MeanRgb(64, 48, 192, 144, rgb);
  EXPECT_NEAR(rgb[0], 191.0f, 6.0f);
  DrawAt(7.5f).MeanRgb(64, 48, 192, 144, rgb);
  EXPECT_NEAR(rgb[0], 255.0f, 2.0f);
  // ... and darkens again in the fade-out.
  DrawAt(18.0f).MeanRgb(64, 48, 192, 144, rgb);
  EXPECT_NEAR(rgb[0], 128.0f, 6.0f);
}

TEST_F(PlainSlideshow, TwoSlidesAlternate) {
  Start({lvfx::PlainSlide(lvfx::SolidPicture(64, 48, kRed), 0, 1, 0),
         lvfx::PlainSlide(lvfx::SolidPicture(64, 48, kBlue), 0, 1, 0)},
        false);
  // A slide's second runs from the update that first showed it, not from multiples of one second.
  // Blue appears at 1.5 and is only 0.5 s old at 2.0; red follows at 3.0, and blue again at 4.5,
  // where a fixed one-second grid would give red.
  const struct {
    float now;
    uint32_t colour;
  } frames[] = {{0.5f, kRed}, {1.5f, kBlue}, {2.0f, kBlue}, {3.0f, kRed}, {4.5f, kBlue}};
  for (const auto& fr : frames) EXPECT_TRUE(PixelNear(DrawAt(fr.now), 128, 96, fr.colour, 8)) << fr.now;
}

TEST_F(PlainSlideshow, UnknownKindsAndLaterModesPlayAsPlain) {
  for (int32_t kind = 1; kind <= 6; ++kind) {
    // Kinds that have a mode of their own are passed over; the rest must fall back to the plain
    // mode.
    if (lv::BuiltEffectModeForKind(kind) != lv::EffectMode::None) continue;
    Slide slide;
    slide.effectKind = kind;
    MutableLight* mode = CreateMutableLight(&slide);
    EXPECT_NE(dynamic_cast<MutableNone*>(mode), nullptr) << kind;
    delete mode;
  }
  Slide odd;
  // Values on either side of the range above must fall back as well, and the resulting mode must
  // accept an update with no objects.
  for (int32_t kind : {7, -1}) {
    odd.effectKind = kind;
    MutableLight* mode = CreateMutableLight(&odd);
    EXPECT_NE(dynamic_cast<MutableNone*>(mode), nullptr) << kind;
    EXPECT_TRUE(mode->Objects().empty());
    mode->UpdateObjects(1.0f);
    delete mode;
  }
}

TEST_F(PlainSlideshow, DamagedPictureDrawsAsTheWholeScreenWithoutNaN) {
  lvdoc::StoredFile broken;
  broken.fileName = u"broken.png";
  // The data stops just after the beginning of a PNG signature, so it cannot be decoded and the
  // background gets no texture.
  broken.bytes = {0x89, 'P', 'N', 'G', 1, 2, 3};
  Start({lvfx::PlainSlide(broken, 0, 10, 0)}, false);
  auto* mode = dynamic_cast<MutableNone*>(runner.Effect());
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Effect()->background.texture, nullptr);
  const lvtest::Pixels f = DrawAt(1.0f);
  // An untextured quad reads as its white diffuse colour under Wine: it covers the screen.
  EXPECT_TRUE(PixelNear(f, 128, 96, 0xffffffff, 8));
  EXPECT_TRUE(PixelNear(f, 250, 150, 0xffffffff, 8));
  const ReferenceView& view = ReferenceView::Instance();
  // With no picture to measure, the view takes the screen's size.
  EXPECT_EQ(view.width, 256);
  EXPECT_EQ(view.height, 192);
  // A scale worked out from a picture size of zero would put an infinity or NaN into the matrix,
  // so all 16 entries are checked.
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(std::isfinite(static_cast<const float*>(OrthoCamera::Instance().imageToScreen)[i])) << i;
}

}  // namespace
