/*
 * Every draw passes through SceneRand, which counts it and takes the next scripted value while any
 * is left, else rand(). The script, its position and the count are shared globals, so one script
 * is in force at a time.
 */
#include "objects/SceneRandom.h"

#include <cstdlib>

namespace lv {
namespace {
std::vector<int>* g_script = nullptr;
size_t g_next = 0;
int g_draws = 0;
}  // namespace

int SceneRand() {
  ++g_draws;
  if (g_script && g_next < g_script->size()) return (*g_script)[g_next++];
  return std::rand();
}

float Rand01() { return static_cast<float>(SceneRand()) / 32767.0f; }

bool RandomYesNo() { return (SceneRand() & 1) != 0; }

float RandomRange(float a, float b) {
  const float r = Rand01();
  return a + r * (b - a);
}

namespace {
std::vector<int> g_storage;
}

ScriptedRandom::ScriptedRandom(std::vector<int> draws) {
  g_storage = std::move(draws);
  g_script = &g_storage;
  g_next = 0;
  g_draws = 0;
}

ScriptedRandom::~ScriptedRandom() {
  g_script = nullptr;
  g_next = 0;
}

int ScriptedRandom::DrawCount() const { return g_draws; }

}  // namespace lv
