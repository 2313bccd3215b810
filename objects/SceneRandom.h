#pragma once
// The scene's one random source. It draws from the C runtime's rand() (msvcrt: the
// same generator on Windows and under Wine, RAND_MAX 32767), which is never seeded, so
// every run plays the same scene. Tests can script the draws.
#include <vector>

namespace lv {

// One draw, 0..32767.
int SceneRand();
// One draw / 32767.
float Rand01();
// One draw; yes when it is odd.
bool RandomYesNo();
// a + Rand01() x (b - a) in single precision; b may be below a.
float RandomRange(float a, float b);

// While alive, SceneRand() returns these values in order (then falls back to rand()).
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::vector<int> draws);
  ~ScriptedRandom();
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;
  // Draws taken so far (scripted or not) since this script was installed.
  int DrawCount() const;
};

}  // namespace lv
