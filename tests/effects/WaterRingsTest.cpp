// The water rings mode: its parameters, its random draws, and frames drawn for real.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EffectsTestSupport.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "effects/WaterRings.h"
#include "objects/SceneRandom.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"
#include "support/SaverProcess.h"

namespace {

using lvtest::PixelNear;

// Damping runs in two straight pieces that meet at 50: 0.9 + 0.09 * 49 / 50 = 0.9882 just below,
// then 0.99 up to 0.999 at 100. The step scale is 1 + value / 50 with the value held to 500, and
// the drop interval is 60 s divided by the drops per minute.
TEST(RingSettings, FromTheSlideParameters) {
  const struct {
    uint32_t index, value;
    float lv::RingSettings::*field;
    float expected;
  } cases[] = {
      {5, 0, &lv::RingSettings::damping, 0.9f},
      {5, 49, &lv::RingSettings::damping, 0.9882f},
      {5, 50, &lv::RingSettings::damping, 0.99f},
      {5, 100, &lv::RingSettings::damping, 0.999f},
      {5, 200, &lv::RingSettings::damping, 0.999f},         // limited: 1 and above diverge
      {5, 0xffffffffu, &lv::RingSettings::damping, 0.999f},  // a stored -1
      {1, 0, &lv::RingSettings::stepScale, 1.0f},
      {1, 100, &lv::RingSettings::stepScale, 3.0f},
      {1, 600, &lv::RingSettings::stepScale, 11.0f},  // limited to 500
      {3, 30, &lv::RingSettings::dropInterval, 2.0f},
      {3, 120, &lv::RingSettings::dropInterval, 0.5f},
      {4, 100, &lv::RingSettings::dropStrength, 0.8f},
      {4, 0, &lv::RingSettings::dropStrength, 0.1f},
      {6, 20, &lv::RingSettings::refractionDepth, 0.2f},
      {7, 90, &lv::RingSettings::specularLevel, 0.9f},
      {8, 50, &lv::RingSettings::specularPower, 40.0f},
  };
  for (const auto& c : cases) {
    // The other parameters stay 0, so a row that reads the wrong index shows up as a wrong value.
    uint32_t p[9] = {};
    p[c.index] = c.value;
    const lv::RingSettings s = lv::RingSettingsFromParams(p);
    EXPECT_NEAR(s.*c.field, c.expected, 1e-6f) << "params[" << c.index << "] = " << c.value;
  }
  uint32_t p[9] = {};
  p[3] = 30;
  EXPECT_TRUE(lv::RingSettingsFromParams(p).timedDrops);
  p[3] = 0;
  const lv::RingSettings none = lv::RingSettingsFromParams(p);
  EXPECT_FALSE(none.timedDrops);
  // No drops per minute would mean a division by zero; the interval has to remain a usable number
  // even though the flag turns the drops off.
  EXPECT_TRUE(std::isfinite(none.dropInterval));
}

constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kYellow = 0xffffff00;
constexpr uint32_t kBlack = 0xff000000;

// Four quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
lvdoc::StoredFile QuadrantPicture(unsigned w, unsigned h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) px[size_t(y) * w + x] = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
  lvdoc::StoredFile f;
  f.fileName = u"quadrants.png";
  f.bytes = lvtest::EncodePng(w, h, px, true);
  return f;
}

// The nine parameters: aspect, step, density, drops per minute, strength, damping, depth, level, power.
struct Params {
  int32_t v[9] = {0, 50, 0, 20, 50, 50, 20, 90, 50};
};

// The last argument, 4, is the kind of effect that selects the rings. A display time of 100 s
// keeps long runs on this one slide.
lvdoc::StoredSlide RingsSlide(const lvdoc::StoredFile& picture, const Params& params) {
  lvdoc::StoredSlide s = lvfx::PlainSlide(picture, 0, 100, 0, 4);
  for (int i = 0; i < 9; ++i) s.effect.params[i] = params.v[i];
  return s;
}

// Plays a slide on a 256 x 192 device. Start builds the document and begins at clock 0, DrawAt
// advances the runner and returns the frame, and Rings is null if the slide did not become a rings
// mode.
class WaterRingsDraw : public lvtest::DeviceTest {
 protected:
  WaterRingsDraw() : lvtest::DeviceTest(256, 192) {}
  void Start(const lvdoc::StoredSlide& slide, std::vector<lvdoc::StoredTextureSet> sets = {}, bool stretch = false) {
    lvfx::UseTestSettings(stretch);
    lvdoc::StoredDocument d;
    d.slides = {slide};
    d.textureSets = std::move(sets);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  }
  // The clear colour can be chosen so that a test can tell untouched pixels from drawn ones.
  lvtest::Pixels DrawAt(float now, D3DCOLOR clear = 0xff00ff00) {
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner, clear);
    return Frame();
  }
  MutableRings* Rings() const { return dynamic_cast<MutableRings*>(runner.Effect()); }
  ScreenRunner runner;
};

// True when the frame has one colour within r pixels of (x, y): away from every edge.
bool Uniform(const lvtest::Pixels& f, unsigned x, unsigned y, unsigned r) {
  // The point must lie at least r from the left and top, since the unsigned subtraction would wrap
  // around, and as far from the right and bottom to stay in the frame.
  for (unsigned yy = y - r; yy <= y + r; ++yy)
    for (unsigned xx = x - r; xx <= x + r; ++xx)
      if (!lvtest::RgbNear(f.At(xx, yy), f.At(x, y), 8)) return false;
  return true;
}

TEST_F(WaterRingsDraw, DepthAndLevelZeroShowThePictureAsThePlainModeDoes) {
  const struct {
    unsigned w, h;
    bool stretch;
    const char* what;
  } cases[] = {
      {128, 128, false, "fitted by height, bars left and right"},
      {256, 64, false, "fitted by width, bars above and below"},
      {128, 128, true, "stretched"},
  };
  Params p;
  // Without refraction depth and without highlight the water should be a plain view of the
  // picture, even though its mesh is still what gets drawn.
  p.v[6] = 0;
  p.v[7] = 0;
  for (const auto& c : cases) {
    const lvdoc::StoredFile picture = QuadrantPicture(c.w, c.h);
    Start(lvfx::PlainSlide(picture, 0, 100, 0, 0), {}, c.stretch);
    // Read back before the next Start replaces the scene in the runner.
    const lvtest::Pixels plain = DrawAt(1.0f);
    Start(RingsSlide(picture, p), {}, c.stretch);
    ASSERT_NE(Rings(), nullptr);
    const lvtest::Pixels rings = DrawAt(1.0f);
    unsigned compared = 0, black = 0;
    for (unsigned y = 4; y < 188; y += 6)
      for (unsigned x = 4; x < 252; x += 6) {
        // Points near a quadrant border or a bar are skipped, as the two modes may filter an edge
        // differently.
        if (!Uniform(plain, x, y, 3)) continue;
        ++compared;
        if (lvtest::RgbNear(plain.At(x, y), kBlack, 0)) ++black;
        EXPECT_TRUE(PixelNear(rings, x, y, plain.At(x, y), 8)) << c.what << ": " << x << ", " << y;
      }
    // The grid has 31 rows of 42 points, 1302 in all, so this makes sure that skipping has not
    // emptied the comparison.
    EXPECT_GT(compared, 1000u) << c.what;
    // Bars must appear in the fitted cases and must be absent when stretched, which proves that
    // the cases really cover both layouts.
    EXPECT_EQ(black > 0, !c.stretch) << c.what;
  }
}

TEST_F(WaterRingsDraw, FullLevelAtPowerZeroMakesTheWaterWhite) {
  // Fails where the highlight is left to the fixed-function specular term (not added under Wine).
  Params p;
  p.v[7] = 100;
  // A power of 0 turns the highlight's falloff into 1 everywhere, so at full level it adds white
  // to the whole surface whatever the picture's colour.
  p.v[8] = 0;
  Start(RingsSlide(QuadrantPicture(128, 128), p));
  const lvtest::Pixels f = DrawAt(1.0f);
  // The square picture fitted by height is 192 wide and spans x 32 to 224: 40 and 216 are just
  // inside it, while 10 and 245 lie in the bars.
  for (unsigned x : {40u, 64u, 128u, 192u, 216u})
    for (unsigned y : {8u, 48u, 96u, 144u, 184u}) EXPECT_TRUE(PixelNear(f, x, y, 0xffffffff, 12)) << x << ", " << y;
  EXPECT_TRUE(PixelNear(f, 10, 96, kBlack, 0));
  EXPECT_TRUE(PixelNear(f, 245, 96, kBlack, 0));
}

TEST_F(WaterRingsDraw, DropsRaiseHighlightsAboveThePicture) {
  constexpr uint32_t kGrey = 0xff606060;
  Params p;
  p.v[3] = 600;  // a drop every 0.1 s
  p.v[4] = 100;
  Start(RingsSlide(lvfx::SolidPicture(256, 192, kGrey), p));
  // Small steps up to just before 2 s give the drops time to fall and spread; at ten a second,
  // about twenty land.
  for (int i = 1; i < 60; ++i) runner.Update(i / 30.0f);
  const lvtest::Pixels f = DrawAt(2.0f);
  size_t bright = 0, calm = 0;
  for (uint32_t c : f.argb) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    // Grey is 96 in each channel, and the three must rise above 144 together, as a white highlight
    // does and a shift of the picture does not.
    if (r > 0x60 + 48 && g > 0x60 + 48 && b > 0x60 + 48) ++bright;
    if (std::abs(r - 0x60) <= 24) ++calm;
  }
  EXPECT_GT(bright, 0u) << lvtest::SaveFrameForFailure(f, "drops");
  // More than half the frame must remain near the grey, or a general brightening would pass for
  // highlights.
  EXPECT_GT(calm, f.argb.size() / 2) << "the highlights are where the waves are";
}

TEST_F(WaterRingsDraw, CentreSpriteWhereThePlainModeDrawsIt) {
  ASSERT_TRUE(lvfx::CentreSpriteRegistered());
  Params p;
  // No highlight, so the colours can be compared closely.
  p.v[7] = 0;
  lvdoc::StoredSlide slide = RingsSlide(lvfx::SolidPicture(256, 192, kBlue), p);
  slide.objects = {lvfx::CentreSprite(u"block", 64)};
  Start(slide, {lvfx::PictureSet(u"block", kYellow)});
  ASSERT_NE(Rings(), nullptr);
  ASSERT_EQ(Rings()->Objects().size(), 1u);
  // Two frames: the second starts from the states the sprite left behind.
  DrawAt(0.5f);
  const lvtest::Pixels f = DrawAt(0.6f);
  // A 64-pixel sprite at the centre covers x 96 to 160 and y 64 to 128. The yellow points lie
  // inside it, two of them near opposite corners; the blue ones lie outside.
  EXPECT_TRUE(PixelNear(f, 128, 96, kYellow, 8));
  EXPECT_TRUE(PixelNear(f, 100, 70, kYellow, 8));
  EXPECT_TRUE(PixelNear(f, 156, 124, kYellow, 8));
  EXPECT_TRUE(PixelNear(f, 128, 20, kBlue, 12));
  EXPECT_TRUE(PixelNear(f, 90, 96, kBlue, 12));
  EXPECT_TRUE(PixelNear(f, 170, 96, kBlue, 12));
}

TEST_F(WaterRingsDraw, AfterReleasingDeviceResourcesNothingIsDrawnAndTheDeviceResets) {
  Params p;
  p.v[7] = 0;
  Start(RingsSlide(lvfx::SolidPicture(256, 192, kRed), p));
  ASSERT_NE(Rings(), nullptr);
  EXPECT_TRUE(PixelNear(DrawAt(0.5f), 128, 96, kRed, 8));
  runner.Effect()->ReleaseDeviceResources();
  // The water object outlives the release; what goes is its buffers.
  EXPECT_EQ(Rings()->Effect()->water->mesh.vertexBuffer, nullptr);
  EXPECT_EQ(Rings()->Effect()->water->mesh.indexBuffer, nullptr);
  const lvtest::Pixels f = DrawAt(0.6f, kGreen);
  // The exact clear colour shows that the mode draws nothing here, not even black.
  EXPECT_TRUE(PixelNear(f, 128, 96, kGreen, 0));
  // The reset fails while a resource of the default pool is still held.
  EXPECT_EQ(device_.Reset(), D3D_OK);
}

// A resize that keeps the grid keeps the buffers, and the strip is the one a fresh grid gets;
// another grid, or buffers released before a reset, gives new ones.
TEST_F(WaterRingsDraw, ResizeKeepsTheBuffersOfAnUnchangedGrid) {
  WaterSurface water;
  // Reads the indices back from the buffer. If the lock fails the result is all zeros, which does
  // not match the expected strip.
  auto strip = [&water] {
    std::vector<uint16_t> out(water.indexCount);
    if (water.mesh.LockIndices()) {
      std::copy(water.mesh.indices, water.mesh.indices + water.indexCount, out.begin());
      water.mesh.UnlockIndices();
    }
    return out;
  };
  // Computes the strip anew from the present columns and rows, so it follows each resize.
  auto fresh = [&water] {
    std::vector<uint16_t> out(2 * water.columns * water.rows);
    lv::WriteSpiralStrip(water.columns, water.rows, out.data(), static_cast<uint32_t>(out.size()));
    return out;
  };
  ASSERT_HRESULT_SUCCEEDED(water.Resize(40.0f, 30.0f, 1.0, 0.5));
  IDirect3DVertexBuffer9* vb = water.mesh.vertexBuffer;
  IDirect3DIndexBuffer9* ib = water.mesh.indexBuffer;
  ASSERT_TRUE(vb && ib);
  // Disturbs the surface so that the check for flat water after the resize has something to find.
  water.AddRandomDrop();
  ASSERT_HRESULT_SUCCEEDED(water.Resize(40.0f, 30.0f, 1.0, 0.5));
  // Equal pointers show that the same grid reuses its buffers instead of making new ones.
  EXPECT_EQ(water.mesh.vertexBuffer, vb);
  EXPECT_EQ(water.mesh.indexBuffer, ib);
  EXPECT_EQ(strip(), fresh());
  for (const lv::WaterCell& c : water.cells) ASSERT_TRUE(c.height == 0 && c.velocity == 0) << "the water is flat again";

  const uint32_t columns = water.columns;
  // The last argument alone changes, and with it the number of columns, so the buffers no longer
  // fit and the strip has to be written again.
  ASSERT_HRESULT_SUCCEEDED(water.Resize(40.0f, 30.0f, 1.0, 1.0));
  EXPECT_NE(water.columns, columns);
  EXPECT_EQ(water.mesh.vertexCount, water.columns * water.rows);
  EXPECT_EQ(strip(), fresh());

  // The grid does not change this time. The missing buffers by themselves must make Resize create
  // and fill them.
  water.ReleaseBuffers();
  ASSERT_HRESULT_SUCCEEDED(water.Resize(40.0f, 30.0f, 1.0, 1.0));
  EXPECT_NE(water.mesh.vertexBuffer, nullptr);
  EXPECT_EQ(strip(), fresh());
}

TEST_F(WaterRingsDraw, FadeQuadDarkensTheWater) {
  // Two slides fading in over 2 s: at 1 s the black quad covers half, at 3 s nothing.
  Params p;
  p.v[7] = 0;
  lvdoc::StoredSlide slide = RingsSlide(lvfx::SolidPicture(256, 192, kRed), p);
  slide.fadeIn = u"2";
  slide.display = u"10";
  lvfx::UseTestSettings(false);
  lvdoc::StoredDocument d;
  d.slides = {slide, slide};
  lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  ASSERT_NE(Rings(), nullptr);
  float rgb[3];
  DrawAt(1.0f).MeanRgb(32, 24, 224, 168, rgb);
  // Half of 255 is about 128. The border is left out of the mean, which covers the middle three
  // quarters in each direction.
  EXPECT_NEAR(rgb[0], 128.0f, 8.0f);
  DrawAt(3.0f).MeanRgb(32, 24, 224, 168, rgb);
  EXPECT_NEAR(rgb[0], 255.0f, 3.0f);
}

TEST_F(WaterRingsDraw, RandomDrawsAtConstructionHitTheScriptedCell) {
  CurrentResourceManager = nullptr;  // no picture: a square plane
  Slide slide;
  slide.effectKind = 4;
  slide.params[4] = 100;  // strength 0.8
  {
    // The script lives in its own block so that it is gone before the next one is made. The mode
    // is declared after it and is therefore destroyed first.
    lv::ScriptedRandom script({1, 2, 3, 4});
    std::unique_ptr<MutableLight> mode(CreateMutableLight(&slide));
    // Each rebuild lets one drop fall and takes two values, a column and a row.
    EXPECT_EQ(script.DrawCount(), 4);  // the first rebuild and the one of the default states
  }
  slide.params[0] = 100;
  slide.params[2] = 100;
  // Four rebuilds take eight values. The zeros serve the first three, and 5 and 9 place the last
  // drop.
  lv::ScriptedRandom script({0, 0, 0, 0, 0, 0, 5, 9});
  std::unique_ptr<MutableLight> mode(CreateMutableLight(&slide));
  EXPECT_EQ(script.DrawCount(), 8);  // and one after each changed grid parameter
  auto* rings = dynamic_cast<MutableRings*>(mode.get());
  ASSERT_NE(rings, nullptr);
  const WaterSurface& water = *rings->Effect()->water;
  // c 2 and d 2 on a square: 256 columns and 512 rows, cut to 128 columns.
  ASSERT_EQ(water.columns, 128u);
  ASSERT_EQ(water.rows, 512u);
  // Column first: 5 % 126 + 1, then the row 9 % 510 + 1; only the last rebuild's drop is left.
  const size_t at = 10 * 128 + 6;
  // The strength of 0.8 is shared over nine cells: a quarter at the centre, an eighth at each of
  // the four sides and a sixteenth at each corner, 0.2 + 4 * 0.1 + 4 * 0.05. The remainder plus 1
  // keeps the centre off the border, so the nine cells exist.
  EXPECT_FLOAT_EQ(water.cells[at].velocity, -0.2f);
  EXPECT_FLOAT_EQ(water.cells[at + 1].velocity, -0.1f);
  EXPECT_FLOAT_EQ(water.cells[at + 128 + 1].velocity, -0.05f);
  double total = 0;
  for (const lv::WaterCell& c : water.cells) total += c.velocity;
  // A drop left over from an earlier rebuild would add another -0.8 to the sum.
  EXPECT_NEAR(total, -0.8, 1e-5);
}

TEST_F(WaterRingsDraw, NoTimedDropsWithoutDropsPerMinute) {
  Params p;
  p.v[3] = 0;
  Start(RingsSlide(lvfx::SolidPicture(64, 48, kRed), p));
  ASSERT_NE(Rings(), nullptr);
  // Put in place after Start, so the values drawn during set-up are not counted.
  lv::ScriptedRandom script({});
  // Runs through 100 s, long enough for a timer that was wrongly left on to let drops fall.
  for (int i = 1; i <= 200; ++i) runner.Update(i * 0.5f);
  EXPECT_EQ(script.DrawCount(), 0);
}

TEST_F(WaterRingsDraw, DefaultSceneRingsSlideThroughTheRunnerIsNotBlack) {
  const std::vector<uint8_t> scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  lvfx::StartOn(runner, scene, 0.0f);
  const float now = lvfx::PlayToSlideOfKind(runner, 4);
  ASSERT_GE(now, 0.0f) << "no rings slide";
  ASSERT_NE(Rings(), nullptr);
  // Cleared to black, so the brightness measured below has to come from what the mode drew.
  const lvtest::Pixels f = DrawAt(now + 0.016f, kBlack);
  float rgb[3];
  f.MeanRgb(32, 24, 224, 168, rgb);
  // The sum of the three channel means: 60 is an average of 20 out of 255, a low bar that a black
  // frame still misses.
  EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 60.0f) << lvtest::SaveFrameForFailure(f, "rings-slide");
}

}  // namespace
