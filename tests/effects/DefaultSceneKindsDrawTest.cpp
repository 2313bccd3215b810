// Every sprite kind is in the built saver's default scene, and each of its objects lights
// pixels when drawn alone over black.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// The kinds of the scene's sprite objects, most derived first.
const char* SpriteKindName(const ZQ_BaseSpriteProp* d) {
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

class DefaultSceneKindsDraw : public lvtest::DeviceTest {
 protected:
  DefaultSceneKindsDraw() : lvtest::DeviceTest(640, 360) {}
  ScreenRunner runner;
};

TEST_F(DefaultSceneKindsDraw, EverySpriteKindIsInTheSceneAndLightsPixelsOnItsOwn) {
  const std::vector<uint8_t> scene = lvfx::SaverSceneDocument();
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
      const char* kind = sprites ? SpriteKindName(sprites->Description()) : nullptr;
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
