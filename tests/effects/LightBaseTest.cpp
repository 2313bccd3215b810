// Parts of the effect base that the slideshow tests do not reach: the renderer-less
// object pass, the highlight of an object's area and the default states.
#include <gtest/gtest.h>

#include <memory>

#include "EffectsTestSupport.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/ABRenderImpl.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "render/QuadBuilders.h"
#include "support/DeviceFixture.h"

namespace {

// Exercises the effect base directly, without a runner. The fixture creates a plain mode from a
// default slide and borrows its light, whose object pass, renderer and device states the tests
// then use. CountingObject draws nothing and counts its Render calls, which shows whether the
// object pass reached it. The highlight tests draw inside a scene of their own and read back
// pixels or the states left on the device.
class CountingObject : public ZQ_ABObj {
 public:
  void Render(ZQ_ABRender&) override { ++renders; }
  void RenderHighlight(ZQ_ABRender&, int32_t) override {}
  void Update(float) override {}
  void Restart() override {}
  int renders = 0;
};

class LightBaseTest : public lvtest::DeviceTest {
 protected:
  LightBaseTest() : lvtest::DeviceTest(256, 192) {}
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    CurrentResourceManager = nullptr;  // no pictures: the plain layout of the screen itself
    lvfx::UseTestSettings(false);
    mode.reset(CreateMutableLight(&slide));
    // The mode owns this light, so the pointer is good only while mode lives. A default slide
    // gives the plain mode, which the cast relies on.
    light = dynamic_cast<MutableNone*>(mode.get())->Effect();
  }
  // Declared before mode, so it is destroyed after the mode that was created from its address.
  Slide slide;
  std::unique_ptr<MutableLight> mode;
  ZQ_NoEffectLight* light = nullptr;
};

TEST_F(LightBaseTest, RenderObjectsWithoutRendererDrawsNothing) {
  CountingObject a, b;
  // The null in the middle has to be skipped without ending the pass: b is still drawn.
  std::vector<ZQ_ABObj*> objects = {&a, nullptr, &b};
  light->RenderObjects(objects);
  EXPECT_EQ(a.renders, 1);
  EXPECT_EQ(b.renders, 1);
  ZQ_ABRender* renderer = light->renderer;
  light->renderer = nullptr;
  light->RenderObjects(objects);
  // Put back before the check, so the light is whole again for the rest of its life.
  light->renderer = renderer;
  EXPECT_EQ(a.renders, 1);
}

TEST_F(LightBaseTest, DefaultStatesShowTheTextureAloneWithoutDepth) {
  DWORD v = 0;
  dev()->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev()->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  // Stage 0 passes the texel through and stage 1 ends the cascade, so neither vertex colour nor a
  // second texture affects the result.
  dev()->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
  dev()->GetTextureStageState(0, D3DTSS_COLORARG1, &v);
  EXPECT_EQ(v, DWORD(D3DTA_TEXTURE));
  dev()->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
  dev()->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_MIRROR));
  dev()->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_INVSRCALPHA));
}

TEST_F(LightBaseTest, HighlightOfAMovingObjectDarkensItsArea) {
  ScreenQuad area;
  MakeQuad(area, 256, 192);
  // The area is narrowed to the middle half of the screen, x 64 to 192 and y 48 to 144, which
  // leaves a border to compare with.
  area.corners[0].x = area.corners[1].x = 64;
  area.corners[2].x = area.corners[3].x = 192;
  area.corners[1].y = area.corners[3].y = 48;
  area.corners[0].y = area.corners[2].y = 144;
  ColorQuad quad;
  SetColorQuad(quad, 0x88000000, area);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  // The second argument tells a static object from a moving one; only the moving one has its area
  // filled.
  light->renderer->RenderHighlight(quad, false, 0);
  dev()->EndScene();
  const lvtest::Pixels f = Frame();
  // 0x88 of black over white inside the area; outside and away from the corner points, white.
  const unsigned inside = 255 - 0x88;
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, 0xff000000 | inside << 16 | inside << 8 | inside, 6));
  EXPECT_TRUE(lvtest::PixelNear(f, 20, 96, 0xffffffff, 0));
  // Device states outlast the call, so the highlight has to leave blending off and the second
  // alpha argument on diffuse, or later drawing would inherit its settings.
  DWORD v = 0;
  dev()->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev()->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
  EXPECT_EQ(v, DWORD(D3DTA_DIFFUSE));
}

TEST_F(LightBaseTest, HighlightOfAStaticObjectLeavesItsAreaClear) {
  ScreenQuad area;
  MakeQuad(area, 256, 192);
  ColorQuad quad;
  SetColorQuad(quad, 0x88000000, area);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  light->renderer->RenderHighlight(quad, true, 0x100);
  dev()->EndScene();
  // The area is the whole screen, so a fill would reach its centre; exact white shows there was
  // none.
  EXPECT_TRUE(lvtest::PixelNear(Frame(), 128, 96, 0xffffffff, 0));
}

// Only the low byte of the state is the marker flag: set, the markers of a static object
// are opaque; clear (0x100 among them), they pulse between 48 and 254.
TEST_F(LightBaseTest, OnlyTheLowByteOfTheStateMakesStaticMarkersOpaque) {
  ScreenQuad area;
  MakeQuad(area, 256, 192);
  ColorQuad quad;
  SetColorQuad(quad, 0x88000000, area);
  // 0x101 is opaque because its low byte is 1, while 0xff00 is not although the whole value is
  // nonzero, so a plain test against zero would fail here.
  const struct {
    int32_t state;
    bool opaque;
  } cases[] = {{0x1, true}, {0x101, true}, {0xff, true}, {0x100, false}, {0xff00, false}, {0, false}};
  for (const auto& c : cases) {
    // Cleared for each case, so the factor read back was set by this call and not by the one
    // before.
    dev()->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
    light->renderer->RenderHighlight(quad, true, c.state);
    dev()->EndScene();
    DWORD factor = 0;
    dev()->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    const DWORD alpha = factor >> 24;
    EXPECT_EQ(factor & 0xffffff, 0xffffffu) << std::hex << c.state;
    if (c.opaque) {
      EXPECT_EQ(alpha, 255u) << std::hex << c.state;
    } else {
      // A pulsing alpha depends on the moment of drawing, so only its range can be checked.
      EXPECT_GE(alpha, 48u) << std::hex << c.state;
      EXPECT_LT(alpha, 255u) << std::hex << c.state;
    }
  }
}

}  // namespace
