// The next slide's pictures are decoded ahead on the decoding thread and uploaded before the
// change; what the screen shows is the same as when the change loads them itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "document/PicturePreparer.h"
#include "document/SceneDocument.h"
#include "effects/EffectKinds.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "objects/SceneRandom.h"
#include "EffectsTestSupport.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

// The frames of one pass through the show: for each slide change, the frame of the change
// and one in the middle of the new slide's fade-in.
struct ChangeFrames {
  uint32_t slide = 0;
  lvtest::Pixels change, fadingIn;
  bool usedPrepared = false;
  size_t madeAtChange = 0;  // textures the change itself made into the screen's cache
  size_t slideTexturesBefore = 0;  // made ahead from the next slide's pictures
  size_t slideValuesBefore = 0;    // computed ahead from the next slide's pictures
  size_t decodedAtChange = 0;      // pictures the change decoded itself
  size_t cachedAtChange = 0;       // entries the change added to the screen's cache
  int drawsBefore = 0, drawsAfter = 0;  // random draws taken before and after the change
};

// Entries of every kind in the cache, made textures among them.
size_t CacheEntries(const ResourceManager& cache) {
  return cache.ProgramImageCount() + cache.FilePictureCount() + cache.ModuleImageCount() + cache.StoredImageCount() +
         cache.MeshCount() + cache.ModuleCount() + cache.MadeTextureCount();
}

class SlidePreparation : public lvtest::DeviceTest {
 protected:
  SlidePreparation() : lvtest::DeviceTest(320, 180) {}

  std::vector<ChangeFrames> PlayOnce(const std::vector<uint8_t>& scene, bool prepare) {
    std::vector<ChangeFrames> out;
    // Both passes draw the same random numbers.
    std::vector<int> draws(400000);
    for (size_t i = 0; i < draws.size(); ++i) draws[i] = static_cast<int>((i * 7919u + 13u) % 32768u);
    lv::ScriptedRandom script(std::move(draws));
    ScreenRunner runner;
    runner.SetPreparing(prepare);
    runner.StartWith(0, [&](SceneDocument& d) { LoadSceneDocumentFrom(scene.data(), scene.size(), d); });
    // Published as the application publishes a screen's cache.
    CurrentResourceManager = runner.Resources();
    const SceneDocument& doc = runner.Document();
    const uint32_t count = doc.slideCount;
    float now = 0;
    // Every slide once, ending with the change back to the first.
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t from = runner.SlideIndex();
      const Slide& ending = doc.slides[from];
      const lv::SlideTimes t = lv::MakeSlideTimes(ending.fadeInSeconds, ending.displaySeconds, ending.fadeOutSeconds);
      const float last = runner.SlideStart() + t.fadeIn + t.display + t.fadeOut;
      while (now + 0.25f <= last) runner.Update(now += 0.25f);
      if (prepare) runner.WaitForPreparation();
      ChangeFrames f;
      f.usedPrepared = ShelvedTextureCount(&runner) > 0;
      now = last + 0.125f;
      const size_t madeBefore = runner.Resources()->MadeTextureCount();
      const size_t entriesBefore = CacheEntries(*runner.Resources());
      const size_t decodesBefore = ResourceManager::OwnDecodeCount();
      f.slideTexturesBefore = runner.Resources()->SlideTextureCount();
      f.slideValuesBefore = runner.Resources()->SlideValuesCount();
      f.drawsBefore = script.DrawCount();
      runner.Update(now);
      f.drawsAfter = script.DrawCount();
      f.madeAtChange = runner.Resources()->MadeTextureCount() - madeBefore;
      f.cachedAtChange = CacheEntries(*runner.Resources()) - entriesBefore;
      f.decodedAtChange = ResourceManager::OwnDecodeCount() - decodesBefore;
      f.slide = runner.SlideIndex();
      if (f.slide == from) break;
      lvfx::DrawFrame(dev(), runner, 0xff000000);
      f.change = Frame();
      const Slide& begun = doc.slides[f.slide];
      const float middle = now + 0.5f * lv::StoredUnsignedToFloat(begun.fadeInSeconds);
      while (now + 0.25f < middle) runner.Update(now += 0.25f);
      runner.Update(now = middle);
      lvfx::DrawFrame(dev(), runner, 0xff000000);
      f.fadingIn = Frame();
      out.push_back(std::move(f));
    }
    runner.ReleaseAll();
    return out;
  }
};

size_t DifferentPixels(const lvtest::Pixels& a, const lvtest::Pixels& b) {
  if (a.argb.size() != b.argb.size()) return static_cast<size_t>(-1);
  size_t n = 0;
  for (size_t i = 0; i < a.argb.size(); ++i) n += (a.argb[i] & 0xffffff) != (b.argb[i] & 0xffffff);
  return n;
}

TEST_F(SlidePreparation, EveryModeDrawsTheSamePixelsWithAndWithoutIt) {
  const std::vector<uint8_t> scene = lvtest::SceneDocumentOf();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  const std::vector<ChangeFrames> prepared = PlayOnce(scene, true);
  const std::vector<ChangeFrames> direct = PlayOnce(scene, false);
  ASSERT_EQ(prepared.size(), direct.size());
  ASSERT_GE(prepared.size(), 2u);
  SceneDocument doc;
  LoadSceneDocumentFrom(scene.data(), scene.size(), doc);
  for (size_t i = 0; i < prepared.size(); ++i) {
    const uint32_t k = prepared[i].slide;
    SCOPED_TRACE(lv::EffectModeName(lv::BuiltEffectModeForKind(doc.slides[k].effectKind)));
    SCOPED_TRACE("slide " + std::to_string(k));
    ASSERT_EQ(k, direct[i].slide);
    // Preparing ahead draws no random number: both passes are at the same draw at every change.
    EXPECT_EQ(prepared[i].drawsBefore, direct[i].drawsBefore);
    EXPECT_EQ(prepared[i].drawsAfter, direct[i].drawsAfter);
    if (doc.slides[k].background.size) {
      EXPECT_TRUE(prepared[i].usedPrepared);
    }
    EXPECT_FALSE(direct[i].usedPrepared);
    // What a mode makes from its settings alone was made while the slide before it played, and
    // every picture of the mode and its objects was decoded or loaded then.
    EXPECT_EQ(prepared[i].madeAtChange, 0u);
    EXPECT_EQ(prepared[i].cachedAtChange, 0u);
    EXPECT_EQ(prepared[i].decodedAtChange, 0u);
    if (doc.slides[k].background.size) {
      EXPECT_GT(direct[i].decodedAtChange, 0u);
    }
    const lv::EffectMode mode = lv::BuiltEffectModeForKind(doc.slides[k].effectKind);
    if (k != 0 && (mode == lv::EffectMode::GlassBall || mode == lv::EffectMode::Lake)) {
      EXPECT_GT(direct[i].madeAtChange, 0u);
    }
    // The lake's copies of its picture were made from the uploaded picture before the change.
    EXPECT_EQ(prepared[i].slideTexturesBefore > 0, mode == lv::EffectMode::Lake);
    EXPECT_EQ(direct[i].slideTexturesBefore, 0u);
    // The glyph rain's luminance map of its picture (the default scene's rain is drawn on black).
    EXPECT_EQ(prepared[i].slideValuesBefore > 0, mode == lv::EffectMode::Matrix);
    EXPECT_EQ(direct[i].slideValuesBefore, 0u);
    EXPECT_EQ(DifferentPixels(prepared[i].change, direct[i].change), 0u)
        << lvtest::SaveFrameForFailure(prepared[i].change, "prepared-change") << " "
        << lvtest::SaveFrameForFailure(direct[i].change, "direct-change");
    EXPECT_EQ(DifferentPixels(prepared[i].fadingIn, direct[i].fadingIn), 0u)
        << lvtest::SaveFrameForFailure(prepared[i].fadingIn, "prepared-fade") << " "
        << lvtest::SaveFrameForFailure(direct[i].fadingIn, "direct-fade");
    // The fade-in frame shows the slide (the glyph rain's is mostly dark), not black.
    float rgb[3];
    prepared[i].fadingIn.MeanRgb(0, 0, 320, 180, rgb);
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 0.05f);
  }
}

// What is prepared stays within the stated budget of a screen, and a budget too small for a
// picture leaves it to the change itself.
TEST_F(SlidePreparation, APictureBeyondTheBudgetIsNotPrepared) {
  const lvdoc::StoredFile big = lvfx::SolidPicture(300, 200, 0xff336699, "big.png");
  const std::vector<uint8_t> bytes = big.bytes;
  const int owner = 0;
  PicturePreparer::Instance().Request(&owner, {bytes}, 512 * 256 * 4 - 1);
  PicturePreparer::Instance().WaitIdle(&owner);
  PreparedPicture picture;
  EXPECT_FALSE(PicturePreparer::Instance().TakeDone(&owner, picture));
  PicturePreparer::Instance().Request(&owner, {bytes}, 512 * 256 * 4);
  PicturePreparer::Instance().WaitIdle(&owner);
  ASSERT_TRUE(PicturePreparer::Instance().TakeDone(&owner, picture));
  EXPECT_EQ(picture.width, 512u);
  EXPECT_EQ(picture.height, 256u);
  EXPECT_EQ(picture.info.Width, 300u);
  IDirect3DTexture9* texture = UploadPreparedPicture(picture);
  ASSERT_NE(texture, nullptr);
  texture->Release();
}

}  // namespace
