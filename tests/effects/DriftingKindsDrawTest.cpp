// God rays, rain and flows drawn through the plain renderer over a blue picture, and the
// drifting kinds of the default scene each drawn alone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/ABRenderImpl.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/DriftingKinds.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteArray.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"
#include "support/PngWriter.h"
#include "support/SaverProcess.h"

namespace {

constexpr uint32_t kBlue = 0xff0000ff, kYellow = 0xffffff00, kRed = 0xffff0000;

// A picture whose first half (top, or left when sideBySide) is one colour and the rest another.
lvdoc::StoredTextureSet TwoColourSet(const std::u16string& key, unsigned w, unsigned h, uint32_t first,
                                     uint32_t second, bool sideBySide) {
  std::vector<uint32_t> argb(size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) argb[size_t(y) * w + x] = (sideBySide ? x < w / 2 : y < h / 2) ? first : second;
  lvdoc::StoredTextureSet set;
  set.keyName = key;
  set.keyNumber = 1;
  lvdoc::StoredTextureRef ref;
  ref.file.fileName = u"two.png";
  ref.file.bytes = lvtest::EncodePng(w, h, argb, true);
  set.refs.push_back(ref);
  return set;
}

lvdoc::StoredSpriteSection OneSprite(const std::u16string& key, uint32_t size) {
  lvdoc::StoredSpriteSection s;
  s.imageKeyName = key;
  s.imageKeyNumber = 1;
  s.size = size;
  return s;
}

class DriftingKindsDraw : public lvtest::DeviceTest {
 protected:
  DriftingKindsDraw() : lvtest::DeviceTest(256, 192) {}
  // A one-slide blue scene with the object, its sprites placed by the scripted draws; one
  // update at 0.5 s (a step of 0.2 scaled seconds) and one frame.
  lvtest::Pixels Play(const lvdoc::StoredObject& object, const lvdoc::StoredTextureSet& set, std::vector<int> draws) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kBlue), 0, 10, 0);
    slide.objects = {object};
    d.slides.push_back(slide);
    d.textureSets = {set};
    const size_t scripted = draws.size();
    lv::ScriptedRandom random(std::move(draws));
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    EXPECT_EQ(random.DrawCount(), static_cast<int>(scripted)) << "draws of the set-up";
    runner.Update(0.5f);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  ScreenRunner runner;
};

// Scale, fade sign, x at the middle, no drift, full brightness.
const std::vector<int> kRayDraws = {0, 0, 16384, 16384, 32767};

TEST_F(DriftingKindsDraw, GodRayAtFortyFiveDegreesIsADiagonalBand) {
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 45;
  ray.sprite = OneSprite(u"ray", 16);
  const lvtest::Pixels f = Play(lvdoc::GodRayObject(ray), lvfx::PictureSet(u"ray", kYellow), kRayDraws);
  // As tall as the picture, centred at (128, 96), leaning one pixel across per pixel down.
  for (const auto& at : {std::pair<int, int>{214, 10}, {171, 53}, {128, 96}, {86, 138}, {44, 180}})
    EXPECT_TRUE(lvtest::PixelNear(f, at.first, at.second, kYellow, 8)) << at.first << "," << at.second;
  for (const auto& at : {std::pair<int, int>{128, 10}, {44, 10}, {214, 180}, {160, 96}, {96, 96}})
    EXPECT_TRUE(lvtest::PixelNear(f, at.first, at.second, kBlue, 8)) << at.first << "," << at.second;
}

TEST_F(DriftingKindsDraw, GodRayAtNinetyDegreesIsUpright) {
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 90;
  ray.sprite = OneSprite(u"ray", 16);
  const lvtest::Pixels f = Play(lvdoc::GodRayObject(ray), lvfx::PictureSet(u"ray", kYellow), kRayDraws);
  for (int y : {3, 96, 188}) {
    EXPECT_TRUE(lvtest::PixelNear(f, 128, y, kYellow, 8)) << y;
    EXPECT_TRUE(lvtest::PixelNear(f, 110, y, kBlue, 8)) << y;
    EXPECT_TRUE(lvtest::PixelNear(f, 146, y, kBlue, 8)) << y;
  }
}

TEST_F(DriftingKindsDraw, RainDropStaysUprightAndFalls) {
  lvdoc::StoredFlow rain = lvdoc::RainDefaults();
  rain.flowSpeed = 100.0f;  // slow enough to stay on the picture
  rain.sprite = OneSprite(u"drop", 32);
  // A 16 x 32 drop, red above yellow; it starts with its centre at y 48 and falls 20.
  const lvtest::Pixels f = Play(lvdoc::RainObject(rain), TwoColourSet(u"drop", 16, 32, kRed, kYellow, false),
                                {0, 0, 16384, 16384, 8192, 32767});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 58, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 78, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 40, kBlue, 8));  // where its top was
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 90, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 116, 68, kBlue, 8));  // 16 wide
  EXPECT_TRUE(lvtest::PixelNear(f, 140, 68, kBlue, 8));
}

TEST_F(DriftingKindsDraw, AlignedFlowUpwardsTurnsThePicturesLeftHalfDown) {
  lvdoc::StoredFlow flow;
  flow.direction = 90;
  flow.alignToDirection = 1;
  flow.sprite = OneSprite(u"pair", 32);
  // A 32 x 16 picture, red left and yellow right, centred at the middle, not moving.
  const lvtest::Pixels f = Play(lvdoc::FlowObject(flow), TwoColourSet(u"pair", 32, 16, kRed, kYellow, true),
                                {0, 0, 16384, 16384, 16384});
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 104, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 88, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 118, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 74, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 140, 96, kBlue, 8));  // 16 wide once turned
}

// ---------------------------------------------------------------- the default scene

const char* DriftingKindName(const ZQ_BaseSpriteProp* d) {
  if (dynamic_cast<const ZQ_RainConstructor*>(d)) return "rain";
  if (dynamic_cast<const ZQ_FlowConstructor*>(d)) return "flow";
  if (dynamic_cast<const ZQ_GodRayConstructor*>(d)) return "god ray";
  if (dynamic_cast<const ZQ_SparkleConstructor*>(d)) return "sparkle";
  return nullptr;
}

// Pixels of the frame brighter than a dim glow in any channel.
unsigned LitPixels(const lvtest::Pixels& f) {
  unsigned n = 0;
  for (uint32_t c : f.argb)
    if (((c >> 16) & 255) > 40 || ((c >> 8) & 255) > 40 || (c & 255) > 40) ++n;
  return n;
}

std::vector<uint8_t> SceneResource() {
  std::vector<uint8_t> bytes;
  HMODULE module =
      LoadLibraryExW(lvtest::SaverPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return bytes;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(107), L"DDS")) {
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    if (p) bytes.assign(p, p + SizeofResource(module, res));
  }
  FreeLibrary(module);
  return bytes;
}

class DefaultSceneKindsDraw : public lvtest::DeviceTest {
 protected:
  DefaultSceneKindsDraw() : lvtest::DeviceTest(640, 360) {}
  ScreenRunner runner;
};

TEST_F(DefaultSceneKindsDraw, EveryDriftingKindIsInTheSceneAndLightsPixelsOnItsOwn) {
  const std::vector<uint8_t> scene = SceneResource();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  runner.StartWith(0, [&](SceneDocument& d) { LoadSceneDocumentFrom(scene.data(), scene.size(), d); });
  const SceneDocument& doc = runner.Document();
  std::map<std::string, unsigned> brightest = {{"god ray", 0}, {"sparkle", 0}, {"flow", 0}, {"rain", 0}};
  for (uint32_t k = 0; k < doc.slideCount; ++k) {
    std::unique_ptr<MutableLight> effect(CreateMutableLight(&doc.slides[k]));
    ASSERT_TRUE(effect);
    for (ZQ_ABObj* object : effect->Objects()) {
      auto* sprites = dynamic_cast<ZQ_SpriteArrayObj*>(object);
      const char* kind = sprites ? DriftingKindName(sprites->Description()) : nullptr;
      if (!kind) continue;
      unsigned& lit = brightest[kind];
      // Alone over black, updated every 0.1 s for up to 5 s, looked at every half second.
      for (int step = 1; step <= 50; ++step) {
        object->Update(0.1f * static_cast<float>(step));
        if (step % 5 != 0) continue;
        dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        ASSERT_EQ(dev()->BeginScene(), D3D_OK);
        DrawSpriteArrayObject(*sprites);
        dev()->EndScene();
        lit = std::max(lit, LitPixels(Frame()));
        if (lit >= 20) break;
      }
    }
  }
  for (const auto& [kind, lit] : brightest) EXPECT_GE(lit, 20u) << kind << ": missing from the scene, or dark";
  runner.ReleaseAll();
}

}  // namespace
