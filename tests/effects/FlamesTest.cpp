// The Fire mode drawn for real. The test executable carries its own flame pictures: 7 is
// opaque, left half red and right half blue; 8 is grey 255, so every noise layer pushes the
// flame picture by its full weight and the red|blue boundary shows how far it moved.
#include <gtest/gtest.h>

#include <memory>

#include "EffectsTestSupport.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/Flames.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "support/DeviceFixture.h"

namespace {

using lvtest::PixelNear;

constexpr uint32_t kGrey = 0xff808080, kBlack = 0xff000000;

bool IsGrey(uint32_t c) { return lvtest::RgbNear(c, kGrey, 8); }
bool IsRed(uint32_t c) { return lvtest::RgbNear(c, 0xffff0000, 24); }
bool IsBlue(uint32_t c) { return lvtest::RgbNear(c, 0xff0000ff, 24); }

lvdoc::StoredSlide FireSlide(int32_t paramA, int32_t paramB) {
  // 256 x 128 on 256 x 256, not stretched: the picture spans y 64 to 192.
  lvdoc::StoredSlide s = lvfx::PlainSlide(lvfx::SolidPicture(256, 128, kGrey), 0, 10, 0, 3);
  s.effect.speed = 50;
  s.effect.paramA = paramA;
  s.effect.paramB = paramB;
  return s;
}

class FlamesTest : public lvtest::DeviceTest {
 protected:
  lvtest::Pixels DrawSlide(const lvdoc::StoredSlide& slide, float now = 1.0f) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    d.slides = {slide};
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  // First x of row y, right of a red pixel, that is more blue than red; -1 when there is none.
  static int Boundary(const lvtest::Pixels& f, unsigned y) {
    bool red = false;
    for (unsigned x = 0; x < f.width; ++x) {
      const uint32_t c = f.At(x, y);
      red = red || IsRed(c);
      if (red && (c & 0xff) > ((c >> 16) & 0xff)) return static_cast<int>(x);
    }
    return -1;
  }
  ScreenRunner runner;
};

TEST_F(FlamesTest, BandStandsOnThePictureAndWavesTheFlamePicture) {
  const lvtest::Pixels f = DrawSlide(FireSlide(0, 0));
  ASSERT_NE(dynamic_cast<MutableFire*>(runner.Effect()), nullptr);
  ZQ_FlameLight* light = dynamic_cast<MutableFire*>(runner.Effect())->Effect();
  ASSERT_TRUE(light->CanDrawFlames());
  // The band: k = 128 x 100 / 600, x 128 -+ 4k (42.7 to 213.3), y 192 - 4k (106.7) to 192.
  EXPECT_TRUE(PixelNear(f, 128, 100, kGrey, 8));
  EXPECT_TRUE(PixelNear(f, 128, 104, kGrey, 8));
  EXPECT_TRUE(PixelNear(f, 40, 150, kGrey, 8));
  EXPECT_TRUE(PixelNear(f, 216, 150, kGrey, 8));
  for (unsigned y : {109u, 150u, 190u}) {
    EXPECT_TRUE(IsRed(f.At(45, y))) << "y " << y << " " << lvtest::SaveFrameForFailure(f, "left");
    EXPECT_TRUE(IsBlue(f.At(211, y))) << "y " << y << " " << lvtest::SaveFrameForFailure(f, "right");
  }
  // Below the picture: the bottom bar.
  EXPECT_TRUE(PixelNear(f, 128, 200, kBlack, 0));
  // Strength 0.7 at the top pushes u by 0.21 (x 92), 0.225 at the bottom by 0.0675 (x 116).
  for (unsigned y : {108u, 110u}) EXPECT_NEAR(Boundary(f, y), 92, 3) << "y " << y << " " << lvtest::SaveFrameForFailure(f, "top");
  for (unsigned y : {188u, 190u}) EXPECT_NEAR(Boundary(f, y), 116, 3) << "y " << y << " " << lvtest::SaveFrameForFailure(f, "bottom");
}

TEST_F(FlamesTest, WideBandSpansTheScreen) {
  const lvtest::Pixels f = DrawSlide(FireSlide(0, 7));
  for (unsigned x = 1; x < 256; ++x) ASSERT_FALSE(IsGrey(f.At(x, 150))) << "x " << x << " " << lvtest::SaveFrameForFailure(f, "wide");
  EXPECT_TRUE(IsRed(f.At(1, 150)));
  EXPECT_TRUE(IsBlue(f.At(254, 150)));
  // The height is unchanged.
  EXPECT_TRUE(PixelNear(f, 20, 104, kGrey, 8));
}

TEST_F(FlamesTest, HeightOffsetLowersTheBand) {
  // 50 per cent of half the height: 64 pixels lower, so only the band's top third shows.
  const lvtest::Pixels f = DrawSlide(FireSlide(50, 0));
  EXPECT_TRUE(PixelNear(f, 128, 160, kGrey, 8));
  EXPECT_FALSE(IsGrey(f.At(128, 180)));
  // paramA -1 reads as a huge offset: the band is far below the screen.
  const lvtest::Pixels g = DrawSlide(FireSlide(-1, 0));
  for (unsigned y : {70u, 110u, 150u, 190u}) EXPECT_TRUE(PixelNear(g, 128, y, kGrey, 8)) << y;
}

TEST_F(FlamesTest, AdvanceHandsTheShadersTheWrappedTime) {
  DrawSlide(FireSlide(0, 0));
  const struct {
    float t, c24;
  } cases[] = {{2.5f, 2.5f}, {12.5f, 2.5f}, {1000003.0f, 3.0f}};
  for (const auto& c : cases) {
    runner.Effect()->Advance(c.t);
    float v[4] = {-1, -1, -1, -1};
    dev()->GetVertexShaderConstantF(24, v, 1);
    EXPECT_FLOAT_EQ(v[0], c.c24) << "t " << c.t;
    EXPECT_EQ(v[1], 0.0f);
  }
}

// Without a resource cache there are no flame pictures; the background loads from its bytes.
class FlamesWithoutPictures : public lvtest::DeviceTest {
 protected:
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    d.slides = {FireSlide(0, 0)};
    const lvdoc::Bytes bytes = lvdoc::WriteDocument(d);
    LoadSceneDocumentFrom(bytes.data(), bytes.size(), document);
    CurrentResourceManager = nullptr;
  }
  lvtest::Pixels Draw(MutableLight& mode) {
    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    if (SUCCEEDED(dev()->BeginScene())) {
      mode.DrawBackground();
      mode.DrawObjects();
      mode.DrawBorders();
      dev()->EndScene();
    }
    return Frame();
  }
  void TearDown() override {
    document.Release();
    lvtest::DeviceTest::TearDown();
  }
  SceneDocument document;
};

TEST_F(FlamesWithoutPictures, SlideDrawsAsPlain) {
  std::unique_ptr<MutableLight> fire(CreateMutableLight(&document.slides[0]));
  auto* mode = dynamic_cast<MutableFire*>(fire.get());
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Effect()->flameQuad.texture, nullptr);
  EXPECT_FALSE(mode->Effect()->CanDrawFlames());
  fire->Advance(2.0f);
  const lvtest::Pixels flames = Draw(*fire);
  fire.reset();
  MutableNone none(document.slides[0]);
  const lvtest::Pixels plain = Draw(none);
  ASSERT_EQ(flames.argb.size(), plain.argb.size());
  size_t differ = 0;
  for (size_t i = 0; i < plain.argb.size(); ++i) differ += (flames.argb[i] & 0xffffff) != (plain.argb[i] & 0xffffff);
  EXPECT_EQ(differ, 0u) << lvtest::SaveFrameForFailure(flames, "fire") << " " << lvtest::SaveFrameForFailure(plain, "plain");
  EXPECT_TRUE(PixelNear(flames, 128, 150, kGrey, 8));
}

TEST_F(FlamesWithoutPictures, NoiseSamplersTileWhateverTheModeBeforeLeft) {
  for (DWORD s = 1; s <= 3; ++s) {
    dev()->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    dev()->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  std::unique_ptr<MutableLight> fire(CreateMutableLight(&document.slides[0]));
  for (DWORD s = 1; s <= 3; ++s) {
    DWORD u = 0, v = 0;
    dev()->GetSamplerState(s, D3DSAMP_ADDRESSU, &u);
    dev()->GetSamplerState(s, D3DSAMP_ADDRESSV, &v);
    EXPECT_EQ(u, DWORD(D3DTADDRESS_WRAP)) << "sampler " << s;
    EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP)) << "sampler " << s;
  }
  DWORD clamp = 0;
  dev()->GetSamplerState(0, D3DSAMP_ADDRESSU, &clamp);
  EXPECT_EQ(clamp, DWORD(D3DTADDRESS_CLAMP));
}

}  // namespace
