// The glyph-rain mode drawn on a device from a stored slide: where glyphs may appear and in
// which colours, for each background mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "EffectsTestSupport.h"
#include "effects/GlyphRain.h"
#include "effects/ScreenRunner.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"

namespace {

constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kGrey = 0xff808080, kBlack = 0xff000000,
                   kGreen = 0xff00ff00, kYellow = 0xffffff00;
// COLORREF 0x00BBGGRR.
constexpr uint32_t kRedRef = 0x000000ff, kBlueRef = 0x00ff0000;
constexpr unsigned kCell = 16;

// Glyphs red, heads blue, full brightness, a stream in every idle column, heads at random rows
// (so no glyph ever fades).
lvdoc::StoredSlide GlyphSlide(const lvdoc::StoredFile& background, int32_t backgroundMode) {
  lvdoc::StoredSlide s = lvfx::PlainSlide(background, 0, 10, 0, 5);
  lvdoc::EffectParams& e = s.effect;
  e.textureRefs[0].file = lvfx::SolidPicture(16, 16, 0xffffffff, "glyphs.png");  // 3 glyphs
  e.params[0] = kCell;
  e.params[1] = 100;
  e.params[2] = 10;
  e.params[3] = 0;
  e.colors[0] = kRedRef;
  e.colors[1] = kBlueRef;
  e.modeParams[0] = 1;
  e.modeParams[1] = backgroundMode;
  return s;
}

lvdoc::StoredFile LeftWhitePicture() {
  std::vector<uint32_t> px(256 * 256);
  for (unsigned y = 0; y < 256; ++y)
    for (unsigned x = 0; x < 256; ++x) px[y * 256 + x] = x < 128 ? 0xffffffff : kBlack;
  lvdoc::StoredFile f;
  f.fileName = u"half.png";
  f.bytes = lvtest::EncodePng(256, 256, px, true);
  return f;
}

class GlyphRain : public lvtest::DeviceTest {
 protected:
  void Start(const lvdoc::StoredSlide& slide, std::vector<lvdoc::StoredTextureSet> sets = {}) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    d.slides.push_back(slide);
    d.textureSets = std::move(sets);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    mode = dynamic_cast<MutableMatrix*>(runner.Effect());
    ASSERT_NE(mode, nullptr);
  }
  // One frame as the application draws it; the clear colour shows where nothing is drawn.
  lvtest::Pixels Step(D3DCOLOR clear = kGreen) {
    now += 0.04f;
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner, clear);
    return Frame();
  }
  // Each frame's cells must be of one colour each, and that colour allowed at its place.
  // Returns the colours seen.
  std::set<uint32_t> PlayCells(int frames, const std::function<bool(uint32_t colour, unsigned column)>& allowed) {
    std::set<uint32_t> seen;
    for (int i = 0; i < frames; ++i) {
      const lvtest::Pixels f = Step();
      for (unsigned cy = 0; cy < 256 / kCell; ++cy)
        for (unsigned cx = 0; cx < 256 / kCell; ++cx) {
          const uint32_t colour = f.At(cx * kCell + 1, cy * kCell + 1) | 0xff000000;
          // The left and top letterbox bars reach one pixel into the picture.
          for (unsigned y = std::max(cy * kCell, 1u); y < (cy + 1) * kCell; ++y)
            for (unsigned x = std::max(cx * kCell, 1u); x < (cx + 1) * kCell; ++x)
              if (!lvtest::RgbNear(f.At(x, y), colour, 1)) {
                ADD_FAILURE() << "frame " << i << ": cell " << cx << "," << cy << " is not of one colour at " << x
                              << "," << y << "; " << lvtest::SaveFrameForFailure(f, "cell");
                return seen;
              }
          if (!allowed(colour, cx)) {
            ADD_FAILURE() << "frame " << i << ": cell " << cx << "," << cy << " has colour " << std::hex << colour
                          << "; " << lvtest::SaveFrameForFailure(f, "colour");
            return seen;
          }
          seen.insert(colour);
        }
    }
    return seen;
  }

  ScreenRunner runner;
  MutableMatrix* mode = nullptr;
  float now = 0;
};

TEST_F(GlyphRain, GlyphsFillWholeCellsInTheirColoursOverThePicture) {
  Start(GlyphSlide(lvfx::SolidPicture(256, 256, kGrey), 0));
  const ZQ_MatrixLight& e = *mode->Effect();
  EXPECT_EQ(e.settings.glyphCount, 3u);
  EXPECT_EQ(e.quads.quadCount, 17 * 17);
  EXPECT_EQ(e.quads.chunks.size(), 1u);
  const std::set<uint32_t> seen =
      PlayCells(20, [](uint32_t c, unsigned) { return c == kGrey || c == kRed || c == kBlue; });
  EXPECT_TRUE(seen.count(kRed)) << "no steady glyph was drawn";
  EXPECT_TRUE(seen.count(kBlue)) << "no head was drawn";
  EXPECT_TRUE(seen.count(kGrey)) << "the picture does not show";
}

TEST_F(GlyphRain, OnBlackGlyphsAreAsBrightAsThePictureUnderThem) {
  Start(GlyphSlide(LeftWhitePicture(), 1));
  ASSERT_EQ(mode->Effect()->luminanceMap.size(), 256u * 256u);
  // A cell's brightness is the map at 256 x column / 17: white up to column 8.
  const std::set<uint32_t> seen = PlayCells(20, [](uint32_t c, unsigned column) {
    return c == kBlack || c == kBlue || (c == kRed && 256 * column / 17 < 128);
  });
  EXPECT_TRUE(seen.count(kRed)) << "no glyph on the white half";
  EXPECT_TRUE(seen.count(kBlue)) << "no head was drawn";
}

TEST_F(GlyphRain, OtherBackgroundModesDrawOverWhatTheFrameHolds) {
  Start(GlyphSlide(lvfx::SolidPicture(256, 256, kGrey), 2));
  EXPECT_TRUE(mode->Effect()->luminanceMap.empty());
  const std::set<uint32_t> seen =
      PlayCells(10, [](uint32_t c, unsigned) { return c == kGreen || c == kRed || c == kBlue; });
  EXPECT_TRUE(seen.count(kGreen)) << "the clear colour does not show";
}

TEST_F(GlyphRain, WithoutAGlyphPictureQuadsDrawInTheirColourAlone) {
  lvdoc::StoredSlide slide = GlyphSlide(lvfx::SolidPicture(256, 256, kGrey), 0);
  slide.effect.textureRefs[0] = lvdoc::StoredTextureRef();
  Start(slide);
  EXPECT_EQ(mode->Effect()->settings.glyphCount, 1u);
  const std::set<uint32_t> seen =
      PlayCells(10, [](uint32_t c, unsigned) { return c == kGrey || c == kRed || c == kBlue; });
  EXPECT_TRUE(seen.count(kRed) || seen.count(kBlue)) << "no glyph was drawn";
}

TEST_F(GlyphRain, ATinyCellSizeIsRaisedToFitOneChunk) {
  lvdoc::StoredSlide slide = GlyphSlide(lvfx::SolidPicture(256, 256, kGrey), 0);
  slide.effect.params[0] = 1;
  Start(slide);
  const ZQ_MatrixLight& e = *mode->Effect();
  EXPECT_EQ(e.GridSize().cellSize, 3u);  // 2 would give 129 x 129 cells
  EXPECT_EQ(e.quads.quadCount, 86 * 86);
  EXPECT_EQ(e.quads.chunks.size(), 1u);
  EXPECT_EQ(e.cursor->grid->Columns(), 86);
  EXPECT_EQ(e.cursor->grid->Rows(), 86);
  Step();
}

TEST_F(GlyphRain, BrightnessBlendsTheGlyphsWhateverTheLastObjectLeft) {
  lvdoc::StoredSlide slide = GlyphSlide(lvfx::SolidPicture(256, 256, kBlack), 0);
  slide.effect.params[3] = 50;
  Start(slide);
  for (int i = 0; i < 5; ++i) Step();
  // An object drawn last may leave the alpha on the texture alone (a 3D-in-2D array does).
  dev()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Half-bright glyphs over black: red or blue at 127 of 255.
  const uint32_t dimRed = 0xff7f0000, dimBlue = 0xff00007f;
  const std::set<uint32_t> seen = PlayCells(5, [&](uint32_t c, unsigned) {
    return c == kBlack || lvtest::RgbNear(c, dimRed, 2) || lvtest::RgbNear(c, dimBlue, 2);
  });
  EXPECT_GT(seen.size(), 1u) << "no glyph was drawn";
}

TEST_F(GlyphRain, ObjectsDrawOverTheGlyphsThroughThePlainRenderer) {
  ASSERT_TRUE(lvfx::CentreSpriteRegistered());
  lvdoc::StoredSlide slide = GlyphSlide(lvfx::SolidPicture(256, 256, kGrey), 0);
  slide.objects = {lvfx::CentreSprite(u"block", 64)};
  Start(slide, {lvfx::PictureSet(u"block", kYellow)});
  ASSERT_NE(mode->Effect()->renderer, nullptr);
  ASSERT_EQ(mode->Objects().size(), 1u);
  lvtest::Pixels f;
  for (int i = 0; i < 10; ++i) f = Step();
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 128, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 110, 110, kYellow, 8));
}

TEST_F(GlyphRain, StretchStartsAnEmptyGrid) {
  Start(GlyphSlide(lvfx::SolidPicture(256, 128, kGrey), 0));
  for (int i = 0; i < 10; ++i) Step();
  const auto glyphs = [this] {
    MatrixRainGrid& g = *mode->Effect()->cursor->grid;
    int n = 0;
    for (int32_t r = 0; r < g.Rows(); ++r)
      for (int32_t c = 0; c < g.Columns(); ++c) n += MatrixRainGrid::GlyphOf(g.Cell(c, r)) != 0;
    return n;
  };
  EXPECT_GT(glyphs(), 0);
  mode->SetStretch(true);
  EXPECT_EQ(glyphs(), 0);
  EXPECT_EQ(mode->Effect()->cursor->grid->Columns(), 17);
  EXPECT_EQ(mode->Effect()->cursor->grid->Rows(), 9);
  EXPECT_EQ(mode->Effect()->quads.quadCount, 17 * 9);
}

TEST_F(GlyphRain, TheDeviceResetsWhileTheModeLives) {
  Start(GlyphSlide(LeftWhitePicture(), 1));
  Step();
  // Every buffer of the mode is managed and the map's copy is gone: nothing holds up a reset.
  EXPECT_EQ(device_.Reset(), D3D_OK);
}

}  // namespace
