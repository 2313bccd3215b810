// The lake mode on a device: the mirrored band below the waterline, ripples that move
// with time, the tints, and the slides that must look plain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "EffectsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/LakeReflection.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"

namespace {

constexpr unsigned kW = 256, kH = 192;
constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kWhite = 0xffffffff, kBlue = 0xff0000ff;
constexpr float kQuarterTurn = 3.14159265f / 9;  // the bump matrix turned by 90 degrees

// A kW x kH picture whose pixel (x, y) is colour(x, y).
lvdoc::StoredFile Picture(const std::function<uint32_t(unsigned, unsigned)>& colour) {
  std::vector<uint32_t> argb(size_t(kW) * kH);
  for (unsigned y = 0; y < kH; ++y)
    for (unsigned x = 0; x < kW; ++x) argb[size_t(y) * kW + x] = colour(x, y);
  lvdoc::StoredFile f;
  f.fileName = u"lake.png";
  f.bytes = lvtest::EncodePng(kW, kH, argb, true);
  return f;
}

// Red with a green stripe over the twelve rows above the waterline at 0.67 x 192 = 128.64.
lvdoc::StoredFile StripeAboveWaterline() {
  return Picture([](unsigned, unsigned y) { return y >= 116 && y < 128 ? kGreen : kRed; });
}

// Two-pixel checks: any offset of the reading shows.
lvdoc::StoredFile Checks() {
  return Picture([](unsigned x, unsigned y) { return ((x / 2 + y / 2) & 1) ? kWhite : kBlue; });
}

// The stored defaults of the mode, with the tints off unless a test turns them on.
lvdoc::EffectParams LakeParams(int32_t paramA, int32_t amplitude) {
  lvdoc::EffectParams p;
  p.paramA = paramA;
  p.colors[0] = 0x408000;
  const int32_t params[6] = {0, 7, 58, amplitude, 0, 100};
  for (int i = 0; i < 6; ++i) p.params[i] = params[i];
  p.modeParams[0] = 1;
  return p;
}

// Pixels of rows [y0, y1) that differ by more than tolerance in a channel.
int Differing(const lvtest::Pixels& a, const lvtest::Pixels& b, unsigned y0, unsigned y1, int tolerance = 8) {
  int n = 0;
  for (unsigned y = y0; y < y1; ++y)
    for (unsigned x = 0; x < a.width; ++x)
      if (!lvtest::RgbNear(a.At(x, y), b.At(x, y), tolerance)) ++n;
  return n;
}

class LakeReflection : public lvtest::DeviceTest {
 protected:
  LakeReflection() : lvtest::DeviceTest(kW, kH) {}
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    lvfx::UseTestSettings(false);
  }

  // A one-slide document of the lake kind, loaded by the runner (which builds its mode).
  const Slide& Load(const lvdoc::StoredFile& picture, const lvdoc::EffectParams& params) {
    lvdoc::StoredDocument d;
    lvdoc::StoredSlide slide = lvfx::PlainSlide(picture, 0, 10, 0, 2);
    slide.effect = params;
    d.slides.push_back(slide);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    return runner.Document().slides[0];
  }

  // The first frame of a freshly built mode at effect time t, without the fade quad.
  lvtest::Pixels Draw(std::unique_ptr<MutableLight> mode, float t) {
    mode->Advance(t);
    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    if (SUCCEEDED(dev()->BeginScene())) {
      mode->DrawBackground();
      mode->DrawObjects();
      mode->DrawBorders();
      dev()->EndScene();
    }
    return Frame();
  }
  lvtest::Pixels Lake(const Slide& slide, float t, uint32_t picture = kLakeRipplePictureId) {
    return Draw(std::make_unique<MutableLake>(slide, picture), t);
  }
  lvtest::Pixels Plain(const Slide& slide) { return Draw(std::make_unique<MutableNone>(slide), 0.0f); }

  ScreenRunner runner;
};

TEST_F(LakeReflection, FactoryBuildsTheLakeForKind2) {
  Load(StripeAboveWaterline(), LakeParams(34, 0));
  EXPECT_NE(dynamic_cast<MutableLake*>(runner.Effect()), nullptr);
}

TEST_F(LakeReflection, BandAboveTheWaterlineShowsMirroredBelowIt) {
  const Slide& slide = Load(StripeAboveWaterline(), LakeParams(34, 0));
  const lvtest::Pixels lake = Lake(slide, 0.0f);
  // Screen row y below the waterline shows picture row 128.64 - (y + 0.5 - 128.64).
  for (unsigned y : {131u, 134u, 138u})
    for (unsigned x : {10u, 128u, 245u}) EXPECT_TRUE(lvtest::PixelNear(lake, x, y, kGreen, 24)) << x << "," << y;
  for (unsigned y : {145u, 160u, 189u})
    for (unsigned x : {10u, 128u, 245u}) EXPECT_TRUE(lvtest::PixelNear(lake, x, y, kRed, 24)) << x << "," << y;
  const lvtest::Pixels plain = Plain(slide);
  EXPECT_EQ(Differing(lake, plain, 0, 128, 3), 0) << lvtest::SaveFrameForFailure(lake, "lake");
  EXPECT_GT(Differing(lake, plain, 129, kH), 1000) << "the stripe appears a second time";
}

TEST_F(LakeReflection, RipplesMoveTheLakeAndNothingElse) {
  const Slide& slide = Load(Checks(), LakeParams(34, 25));
  const lvtest::Pixels early = Lake(slide, 0.0f), later = Lake(slide, kQuarterTurn);
  EXPECT_EQ(Differing(early, later, 0, 128, 0), 0);
  EXPECT_GT(Differing(early, later, 130, kH), 500) << lvtest::SaveFrameForFailure(early, "t0") << " "
                                                    << lvtest::SaveFrameForFailure(later, "t-pi-9");
}

TEST_F(LakeReflection, MissingRipplePictureMirrorsWithoutRipples) {
  const Slide& slide = Load(Checks(), LakeParams(34, 25));
  const lvtest::Pixels early = Lake(slide, 0.0f, 9), later = Lake(slide, kQuarterTurn, 9);
  EXPECT_EQ(Differing(early, later, 0, kH, 0), 0);
  // Still the mirrored checks: both colours below the waterline.
  float rgb[3];
  early.MeanRgb(0, 140, kW, kH, rgb);
  EXPECT_GT(rgb[0], 60.0f);
  EXPECT_GT(rgb[2], 200.0f);
}

TEST_F(LakeReflection, NoLakeAtParamA100LooksPlain) {
  lvdoc::EffectParams p = LakeParams(100, 25);
  const int32_t defaults[6] = {31, 7, 58, 25, 100, 100};
  for (int i = 0; i < 6; ++i) p.params[i] = defaults[i];
  const Slide& slide = Load(Checks(), p);
  const lvtest::Pixels lake = Lake(slide, 0.0f), plain = Plain(slide);
  // Within rounding: the lake's states modulate the picture by white and dither.
  EXPECT_EQ(Differing(lake, plain, 0, kH, 3), 0) << lvtest::SaveFrameForFailure(lake, "lake") << " "
                                                 << lvtest::SaveFrameForFailure(plain, "plain");
}

TEST_F(LakeReflection, TintsAndShoreBandFromTheSlide) {
  lvdoc::EffectParams p = LakeParams(34, 25);
  p.params[0] = 31;
  p.params[1] = 7;
  p.params[2] = 58;
  const Slide& slide = Load(StripeAboveWaterline(), p);
  MutableLake mode(slide);
  FakeLake2D* lake = mode.Effect();
  ASSERT_TRUE(lake->lakeTint.LockVertices());
  ASSERT_TRUE(lake->shoreTint.LockVertices());
  const DX_V::ColorP* t = lake->lakeTint.vertices;
  const DX_V::ColorP* s = lake->shoreTint.vertices;
  // Corners: bottom-left, top-left, bottom-right, top-right; colour 0x408000 as 0x008040.
  const unsigned lakeAlphas[4] = {63, 26, 63, 26}, shoreAlphas[4] = {0, 26, 0, 26};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t[k].diffuse >> 24, lakeAlphas[k]) << k;
    EXPECT_EQ(s[k].diffuse >> 24, shoreAlphas[k]) << k;
    EXPECT_EQ(t[k].diffuse & 0xffffff, 0x008040u) << k;
    EXPECT_EQ(s[k].diffuse & 0xffffff, 0x008040u) << k;
  }
  EXPECT_NEAR(t[1].y, 128.64f, 1e-3);
  EXPECT_NEAR(t[0].y, 192.0f, 1e-3);
  EXPECT_NEAR(s[1].y, 128.64f, 1e-3);
  EXPECT_NEAR(s[0].y, 128.64f - 7, 1e-3) << "seven picture pixels at scale 1";
  EXPECT_EQ(s[3].x, 256.0f);
  lake->lakeTint.UnlockVertices();
  lake->shoreTint.UnlockVertices();
}

TEST_F(LakeReflection, ArrayMeshesLeaveTheWorldIdentityAndNoCulling) {
  const Slide& slide = Load(StripeAboveWaterline(), LakeParams(34, 0));
  MutableLake mode(slide);
  // A mesh with buffers and one child frame away from the origin: the shared routine leaves
  // the child's world matrix set.
  ZQ_ABRender::ArrayMesh mesh;
  ASSERT_HRESULT_SUCCEEDED(mesh.CreateVertexBuffer(4));
  ASSERT_HRESULT_SUCCEEDED(mesh.CreateIndexBuffer(6));
  mesh.primitiveType = D3DPT_TRIANGLELIST;
  mesh.triangleCount = 2;
  ZQ_Frame child;
  D3DXMatrixTranslation(&child.rest, 40, 50, 0);
  mesh.AddChild(&child);
  child.UpdateTransforms(nullptr);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  mode.Effect()->renderer->Render3DArray(mesh);
  dev()->EndScene();
  D3DXMATRIX world, identity;
  dev()->GetTransform(D3DTS_WORLD, &world);
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(world, identity);
  DWORD cull = 0;
  dev()->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
}

TEST_F(LakeReflection, DefaultSceneLakeSlideMirrorsItsShore) {
  const std::vector<uint8_t> scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::StartOn(runner, scene, 0.0f);
  const Slide* slide = nullptr;
  for (const Slide& s : runner.Document().slides)
    if (s.effectKind == 2 && !slide) slide = &s;
  ASSERT_NE(slide, nullptr) << "the default scene has a lake slide";
  const lvtest::Pixels lake = Lake(*slide, 1.0f), plain = Plain(*slide);
  // The 16:9 picture spans y 24 to 168 on 256 x 192; the waterline lies at 0.64 of it, y 116.
  float rgb[3];
  lake.MeanRgb(0, 120, kW, 166, rgb);
  EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 30.0f) << lvtest::SaveFrameForFailure(lake, "lake");
  EXPECT_GT(Differing(lake, plain, 120, 166), 256 * 46 / 4) << lvtest::SaveFrameForFailure(lake, "lake");
}

}  // namespace
