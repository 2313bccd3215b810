// The glass ball drawn for real: the slide seen through the lens over the gradient, a
// highlight, the endless scroll, and what the device is left with after frames and release.
#include <gtest/gtest.h>

#include <vector>

#include "EffectsTestSupport.h"
#include "effects/GlassBall.h"
#include "effects/GlassBallMath.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"

namespace {

using lvfx::RenderTargetIsBackBuffer;
using lvtest::PixelNear;

constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00;
constexpr uint32_t kBlueRef = 0x00FF0000, kYellowRef = 0x0000FFFF;  // COLORREF

// A picture whose left half is one colour and right half the other.
lvdoc::StoredFile HalvesPicture(unsigned width, unsigned height, uint32_t left, uint32_t right) {
  std::vector<uint32_t> argb(size_t(width) * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) argb[size_t(y) * width + x] = x < width / 2 ? left : right;
  lvdoc::StoredFile f;
  f.fileName = u"halves.png";
  f.bytes = lvtest::EncodePng(width, height, argb, true);
  return f;
}

// A glass-ball slide: lens setting 50, flags on, blue-to-yellow gradient, still.
lvdoc::StoredSlide BallSlide(const lvdoc::StoredFile& background) {
  lvdoc::StoredSlide s = lvfx::PlainSlide(background, 0, 10, 0, 6);
  s.effect.params[0] = 50;
  s.effect.params[1] = 0;
  s.effect.params[2] = 0;
  s.effect.extraFlags[0] = s.effect.extraFlags[1] = s.effect.extraFlags[2] = 1;
  s.effect.colors[0] = kBlueRef;
  s.effect.colors[1] = kYellowRef;
  s.effect.modeParams[0] = 0;
  s.effect.modeParams[1] = 0;
  return s;
}

class GlassBall : public lvtest::DeviceTest {
 protected:
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    lv::ResetGlassBallScrollState();
    lvfx::UseTestSettings(false);
  }
  void TearDown() override {
    runner_.ReleaseAll();
    lv::ResetGlassBallScrollState();
    lvtest::DeviceTest::TearDown();
  }
  void Start(const lvdoc::StoredSlide& slide) {
    lvdoc::StoredDocument d;
    d.slides.push_back(slide);
    lvfx::StartOn(runner_, lvdoc::WriteDocument(d), 0.0f);
    ASSERT_NE(nullptr, dynamic_cast<MutableGlassBall*>(runner_.Effect()));
  }
  lvtest::Pixels Draw() {
    lvfx::DrawFrame(dev(), runner_, 0xff808080);
    return Frame();
  }
  ZQ_GlassBallLight* Ball() { return static_cast<MutableGlassBall*>(runner_.Effect())->Effect(); }

  ScreenRunner runner_;
};

TEST_F(GlassBall, TheSlideInsideTheBallAndTheGradientAroundIt) {
  Start(BallSlide(lvfx::SolidPicture(256, 256, kRed)));
  const lvtest::Pixels f = Draw();
  EXPECT_TRUE(PixelNear(f, 128, 128, kRed, 8));
  // Outside the circle: the gradient, blue at the top, yellow at the bottom.
  EXPECT_TRUE(PixelNear(f, 4, 2, 0xff0000ff, 12));
  EXPECT_TRUE(PixelNear(f, 4, 253, 0xffffff00, 12));
  EXPECT_TRUE(PixelNear(f, 250, 128, 0xff808080, 16));  // halfway down: halfway between
  // No missing decoration turns anything white.
  for (uint32_t c : f.argb) ASSERT_NE(0xffffffffu, c) << lvtest::SaveFrameForFailure(f, "glass-ball-white");
}

TEST_F(GlassBall, AHalfWhiteHighlightBrightensTheCentre) {
  lvdoc::StoredSlide slide = BallSlide(lvfx::SolidPicture(256, 256, kRed));
  slide.effect.textureRefs[0].file = lvfx::SolidPicture(16, 16, 0x80ffffff, "highlight.png");
  Start(slide);
  const lvtest::Pixels f = Draw();
  EXPECT_TRUE(PixelNear(f, 128, 128, 0xffff8080, 10));
  EXPECT_TRUE(PixelNear(f, 4, 2, 0xff0000ff, 12));  // the highlight stays inside the ball
}

TEST_F(GlassBall, ScrollingRightSwapsTheHalves) {
  lvdoc::StoredSlide slide = BallSlide(HalvesPicture(256, 256, kRed, kGreen));
  slide.effect.modeParams[0] = 2;  // scroll right, speed 1: half a screen per 16 s
  Start(slide);
  Ball()->Advance(0.0f);
  const lvtest::Pixels before = Draw();
  EXPECT_TRUE(PixelNear(before, 100, 128, kRed, 8));
  EXPECT_TRUE(PixelNear(before, 156, 128, kGreen, 8));
  Ball()->Advance(16.0f);
  const lvtest::Pixels after = Draw();
  EXPECT_TRUE(PixelNear(after, 100, 128, kGreen, 8));
  EXPECT_TRUE(PixelNear(after, 156, 128, kRed, 8));
}

TEST_F(GlassBall, PingPongSwaysThePictureFromSideToSide) {
  lvdoc::StoredSlide slide = BallSlide(HalvesPicture(256, 256, kRed, kGreen));
  slide.effect.modeParams[0] = 3;  // speed 1: the sway goes from 1 over 0 to -1 in 16 s
  Start(slide);
  Ball()->Advance(0.0f);
  const lvtest::Pixels right = Draw();
  Ball()->Advance(8.0f);
  const lvtest::Pixels still = Draw();
  Ball()->Advance(16.0f);
  const lvtest::Pixels left = Draw();
  EXPECT_TRUE(PixelNear(still, 116, 128, kRed, 8));
  EXPECT_TRUE(PixelNear(still, 140, 128, kGreen, 8));
  EXPECT_TRUE(PixelNear(right, 128, 128, kGreen, 8));  // the picture moved left
  EXPECT_TRUE(PixelNear(left, 128, 128, kRed, 8));     // and over to the right
}

TEST_F(GlassBall, APictureBackdropIsFittedWithBlackBars) {
  constexpr uint32_t kCyan = 0xff00ffff;
  lvdoc::StoredSlide slide = BallSlide(lvfx::SolidPicture(256, 256, kRed));
  slide.effect.modeParams[1] = 1;
  slide.effect.file = lvfx::SolidPicture(128, 256, kCyan, "backdrop.png");
  Start(slide);
  const lvtest::Pixels f = Draw();
  EXPECT_TRUE(PixelNear(f, 128, 128, kRed, 8));
  EXPECT_TRUE(PixelNear(f, 80, 4, kCyan, 8));
  EXPECT_TRUE(PixelNear(f, 80, 251, kCyan, 8));
  EXPECT_TRUE(PixelNear(f, 20, 128, 0xff000000, 0));
  EXPECT_TRUE(PixelNear(f, 236, 128, 0xff000000, 0));
}

TEST_F(GlassBall, FramesEndOnTheBackBufferAndReleaseLetsTheDeviceReset) {
  lvdoc::StoredSlide slide = BallSlide(lvfx::SolidPicture(256, 256, kRed));
  slide.effect.modeParams[0] = 1;
  Start(slide);
  Ball()->Advance(1.0f);
  Draw();
  Ball()->Advance(2.0f);
  Draw();
  EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
  DWORD op = 0;
  dev()->GetTextureStageState(1, D3DTSS_COLOROP, &op);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), op);
  IDirect3DBaseTexture9* bound = nullptr;
  dev()->GetTexture(1, &bound);
  EXPECT_EQ(nullptr, bound);
  if (bound) bound->Release();
  runner_.Effect()->ReleaseDeviceResources();
  EXPECT_EQ(D3D_OK, device_.Reset());
}

TEST_F(GlassBall, AFrameCutShortStillEndsOnTheScreen) {
  Start(BallSlide(lvfx::SolidPicture(256, 256, kRed)));
  // The background alone leaves the device on the scene target.
  if (SUCCEEDED(dev()->BeginScene())) {
    runner_.Effect()->DrawBackground();
    dev()->EndScene();
  }
  EXPECT_FALSE(RenderTargetIsBackBuffer(dev()));
  const lvtest::Pixels f = Draw();
  EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
  EXPECT_TRUE(PixelNear(f, 128, 128, kRed, 8));
  runner_.Effect()->ReleaseDeviceResources();
  EXPECT_EQ(D3D_OK, device_.Reset());
}

TEST_F(GlassBall, StillModeLeavesTheSharedScrollAlone) {
  Start(BallSlide(lvfx::SolidPicture(256, 256, kRed)));
  Ball()->Advance(5.0f);
  EXPECT_FALSE(lv::GlassBallScrollState().lastAdvanceSet);
  EXPECT_FLOAT_EQ(0.0f, lv::GlassBallScrollState().offset);
  EXPECT_FLOAT_EQ(0.0f, Ball()->sway);
}

TEST_F(GlassBall, GradientLevelsAreAllFilled) {
  Start(BallSlide(lvfx::SolidPicture(64, 64, kRed)));
  IDirect3DTexture9* g = Ball()->gradient;
  ASSERT_NE(nullptr, g);
  ASSERT_EQ(9u, g->GetLevelCount());
  // The smallest level is the average of the whole gradient: between blue and yellow.
  D3DLOCKED_RECT locked;
  ASSERT_EQ(D3D_OK, g->LockRect(8, &locked, nullptr, D3DLOCK_READONLY));
  const uint32_t texel = *static_cast<const uint32_t*>(locked.pBits);
  g->UnlockRect(8);
  EXPECT_NEAR(127, int((texel >> 16) & 0xff), 2);
  EXPECT_NEAR(127, int((texel >> 8) & 0xff), 2);
  EXPECT_NEAR(128, int(texel & 0xff), 2);
  EXPECT_EQ(0u, texel >> 24);
}

TEST_F(GlassBall, TheDefaultScenesBallSlide) {
  const std::vector<uint8_t> scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::StartOn(runner_, scene, 0.0f);
  const float now = lvfx::PlayToSlideOfKind(runner_, 6);
  ASSERT_GE(now, 0.0f) << "no glass-ball slide in the default scene";
  ASSERT_NE(nullptr, dynamic_cast<MutableGlassBall*>(runner_.Effect()));
  const lvtest::Pixels f = Draw();
  // The village in the ball, the stand's wood below it, the gradient's deep blue at the top.
  float centre[3], top[3];
  f.MeanRgb(108, 108, 148, 148, centre);
  f.MeanRgb(0, 0, 256, 8, top);
  EXPECT_GT(centre[0] + centre[1] + centre[2], 150.0f) << lvtest::SaveFrameForFailure(f, "glass-ball-scene");
  EXPECT_LT(top[0], top[2]) << lvtest::SaveFrameForFailure(f, "glass-ball-scene");
}

}  // namespace
