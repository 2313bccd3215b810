#pragma once
// Helpers of the sprite-kind drawing tests: two-colour pictures, one-sprite sections and a blue
// one-slide scene played with scripted draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/ScreenRunner.h"
#include "objects/SceneRandom.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"

namespace lvfx {

constexpr uint32_t kBlue = 0xff0000ff, kYellow = 0xffffff00, kRed = 0xffff0000;

// A picture (key, 1) whose first half (top, or left when sideBySide) is one colour and the
// rest another.
lvdoc::StoredTextureSet TwoColourSet(const std::u16string& key, unsigned w, unsigned h, uint32_t first,
                                     uint32_t second, bool sideBySide);

// A sprite section of one sprite of the given size drawing the set (key, 1).
lvdoc::StoredSpriteSection OneSprite(const std::u16string& key, uint32_t size);

// A 256 x 192 device and a runner on a one-slide blue scene of that size.
class SpriteKindsDraw : public lvtest::DeviceTest {
 protected:
  SpriteKindsDraw() : lvtest::DeviceTest(256, 192) {}
  // Starts the scene with the object, its set-up drawing the first setUpDraws of the scripted
  // values (all of them when negative), which is checked; the rest of the script stays in force
  // for the updates until the next Start.
  void Start(const lvdoc::StoredObject& object, const lvdoc::StoredTextureSet& set, std::vector<int> draws,
             int setUpDraws = -1);
  // One frame at clock time t.
  lvtest::Pixels FrameAt(float t);
  // Start, then one frame at 0.5 s (a step of 0.2 scaled seconds).
  lvtest::Pixels Play(const lvdoc::StoredObject& object, const lvdoc::StoredTextureSet& set, std::vector<int> draws);

  ScreenRunner runner;
  std::unique_ptr<lv::ScriptedRandom> script;
};

}  // namespace lvfx
