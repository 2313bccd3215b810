/*
 * Checks how a slide's stored kind number becomes an effect mode, and a mode its class name. The
 * number comes from a document, so values outside 1 to 6 matter as much as the known ones: the
 * tables expect them to give the plain mode.
 */
#include "effects/EffectKinds.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using lv::EffectMode;

TEST(EffectKinds, KindTable) {
  const struct {
    int32_t kind;
    EffectMode mode;
  } table[] = {{0, EffectMode::None},   {1, EffectMode::Aqua},      {2, EffectMode::Lake},
               {3, EffectMode::Fire},   {4, EffectMode::Rings},     {5, EffectMode::Matrix},
               {6, EffectMode::GlassBall}, {7, EffectMode::None},  {-1, EffectMode::None},
               {1000, EffectMode::None}, {INT32_MIN, EffectMode::None}};
  for (const auto& c : table) EXPECT_EQ(lv::EffectModeForKind(c.kind), c.mode) << "kind " << c.kind;
}

// The map lists just the kinds expected to play as themselves. The loop also visits -1, 0 and 7,
// which the map lacks, so find returns end and None is expected.
TEST(EffectKinds, BuiltModesAndTheRestPlayAsPlain) {
  const std::map<int32_t, EffectMode> built = {
      {1, EffectMode::Aqua},
      {2, EffectMode::Lake},
      {3, EffectMode::Fire},
      {4, EffectMode::Rings},
      {5, EffectMode::Matrix},
      {6, EffectMode::GlassBall},
  };
  for (int32_t kind = -1; kind <= 7; ++kind) {
    const auto it = built.find(kind);
    EXPECT_EQ(lv::BuiltEffectModeForKind(kind), it == built.end() ? EffectMode::None : it->second) << "kind " << kind;
  }
}

TEST(EffectKinds, ClassNames) {
  const struct {
    EffectMode mode;
    const char* name;
  } table[] = {{EffectMode::None, "MutableNone"},     {EffectMode::Aqua, "MutableAqua"},
               {EffectMode::Lake, "MutableLake"},     {EffectMode::Fire, "MutableFire"},
               {EffectMode::Rings, "MutableRings"},   {EffectMode::Matrix, "MutableMatrix"},
               {EffectMode::GlassBall, "MutableGlassBall"}};
  for (const auto& c : table) EXPECT_STREQ(lv::EffectModeName(c.mode), c.name) << c.name;
  // An unknown mode must still yield a string, since EXPECT_STREQ fails when only one side is
  // null.
  EXPECT_STREQ(lv::EffectModeName(static_cast<EffectMode>(99)), "");
}

}  // namespace
