// Every sprite kind is in the built saver's default scene, and each of its objects shows
// when drawn alone: bright ones light pixels over black, dark ones darken grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "EffectsTestSupport.h"
#include "SpriteKindsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/ABRenderImpl.h"
#include "effects/MutableLight.h"
#include "objects/DriftingKinds.h"
#include "objects/SpriteArray.h"
#include "objects/StillKinds.h"
#include "objects/WanderingKinds.h"

namespace {

// The kinds of the scene's sprite objects, most derived first.
const char* SpriteKindName(const ZQ_BaseSpriteProp* d) {
  if (dynamic_cast<const ZQ_RainConstructor*>(d)) return "rain";
  if (dynamic_cast<const ZQ_FlowConstructor*>(d)) return "flow";
  if (dynamic_cast<const ZQ_GodRayConstructor*>(d)) return "god ray";
  if (dynamic_cast<const ZQ_SparkleConstructor*>(d)) return "sparkle";
  if (dynamic_cast<const ZQ_GhostConstructor*>(d)) return "ghost";
  if (dynamic_cast<const ZQ_BirdConstructor*>(d)) return "bird";
  if (dynamic_cast<const ZQ_FishConstructor*>(d)) return "fish";
  if (dynamic_cast<const ZQ_FogConstructor*>(d)) return "fog";
  if (dynamic_cast<const ZQ_LightingConstructor*>(d)) return "lighting";
  if (dynamic_cast<const ZQ_GrassConstructor*>(d)) return "grass";
  if (dynamic_cast<const ZQ_FlowerConstructor*>(d)) return "flower";
  if (dynamic_cast<const ZQ_StatObjConstructor*>(d)) return "still picture";
  return nullptr;
}

// Pixels of the frame that differ from the background colour by more than 40 in any channel.
unsigned ChangedPixels(const lvtest::Pixels& f, uint32_t background) {
  unsigned n = 0;
  for (uint32_t c : f.argb)
    for (int shift : {0, 8, 16})
      if (std::abs(int((c >> shift) & 255) - int((background >> shift) & 255)) > 40) {
        ++n;
        break;
      }
  return n;
}

class DefaultSceneKindsDraw : public lvtest::DeviceTest {
 protected:
  DefaultSceneKindsDraw() : lvtest::DeviceTest(640, 360) {}
  ScreenRunner runner;
};

TEST_F(DefaultSceneKindsDraw, EverySpriteKindIsInTheSceneAndLightsPixelsOnItsOwn) {
  const std::vector<uint8_t> scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  runner.StartWith(0, [&](SceneDocument& d) { LoadSceneDocumentFrom(scene.data(), scene.size(), d); });
  const SceneDocument& doc = runner.Document();
  std::map<std::string, unsigned> brightest = {
      {"god ray", 0}, {"sparkle", 0}, {"flow", 0},     {"rain", 0},  {"fish", 0},  {"ghost", 0},
      {"bird", 0},    {"fog", 0},     {"lighting", 0}, {"grass", 0}, {"flower", 0}, {"still picture", 0}};
  for (uint32_t k = 0; k < doc.slideCount; ++k) {
    // The slide's objects under the plain mode's layout and states, whatever the slide's mode.
    std::unique_ptr<MutableLight> effect(new MutableNone(doc.slides[k]));
    for (ZQ_ABObj* object : effect->Objects()) {
      auto* sprites = dynamic_cast<ZQ_SpriteArrayObj*>(object);
      const char* kind = sprites ? SpriteKindName(sprites->Description()) : nullptr;
      if (!kind) continue;
      unsigned& lit = brightest[kind];
      // Alone, updated every 0.1 s for up to 5 s, looked at every half second: over black
      // for what glows, over grey for what is dark.
      for (int step = 1; step <= 50 && lit < 20; ++step) {
        object->Update(0.1f * static_cast<float>(step));
        if (step % 5 != 0) continue;
        for (uint32_t background : {0xff000000u, 0xff808080u}) {
          dev()->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
          ASSERT_EQ(dev()->BeginScene(), D3D_OK);
          DrawSpriteArrayObject(*sprites);
          dev()->EndScene();
          lit = std::max(lit, ChangedPixels(Frame(), background));
        }
      }
    }
  }
  for (const auto& [kind, lit] : brightest) EXPECT_GE(lit, 20u) << kind << ": missing from the scene, or dark";
  runner.ReleaseAll();
}

}  // namespace
