/*
 * Checks scripted draws, the ranges mapped from them, and the runtime generator that takes over
 * when a script runs out.
 */
#include "objects/SceneRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SceneRandomTest, ScriptedDrawsThenTheRuntimeGenerator) {
  lv::ScriptedRandom r({32767, 0, 3, 4});
  EXPECT_EQ(lv::Rand01(), 1.0f);
  EXPECT_EQ(lv::Rand01(), 0.0f);
  EXPECT_TRUE(lv::RandomYesNo());   // 3 is odd
  EXPECT_FALSE(lv::RandomYesNo());  // 4 is even
  EXPECT_EQ(r.DrawCount(), 4);
  const int v = lv::SceneRand();  // script used up: rand()
  EXPECT_GE(v, 0);
  EXPECT_LE(v, 32767);
  EXPECT_EQ(r.DrawCount(), 5);
}

TEST(SceneRandomTest, RangeMayRunDownwards) {
  lv::ScriptedRandom r({16384, 32767});
  EXPECT_FLOAT_EQ(lv::RandomRange(10.0f, 20.0f), 10.0f + (16384.0f / 32767.0f) * 10.0f);
  // A draw of 32767 is the fraction 1, so the second bound comes out even when it is the smaller
  // one.
  EXPECT_EQ(lv::RandomRange(5.0f, -5.0f), -5.0f);
}

TEST(SceneRandomTest, RuntimeGeneratorIsTheWindowsOne) {
  EXPECT_EQ(RAND_MAX, 32767);
  // Seeding restarts the sequence, so draws made by earlier tests cannot shift the expected
  // values.
  std::srand(1);  // the unseeded state
  EXPECT_EQ(lv::SceneRand(), 41);
  EXPECT_EQ(lv::SceneRand(), 18467);
  EXPECT_EQ(lv::SceneRand(), 6334);
}

}  // namespace
