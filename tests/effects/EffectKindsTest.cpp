#include "effects/EffectKinds.h"

#include <gtest/gtest.h>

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

TEST(EffectKinds, BuiltModesPlayAsThemselvesTheOthersAsPlain) {
  const struct {
    int32_t kind;
    EffectMode mode;
  } built[] = {
      {2, EffectMode::Lake},
  };
  for (int32_t kind = -1; kind <= 7; ++kind) {
    EffectMode expected = EffectMode::None;
    for (const auto& b : built)
      if (b.kind == kind) expected = b.mode;
    EXPECT_EQ(lv::BuiltEffectModeForKind(kind), expected) << "kind " << kind;
  }
}

TEST(EffectKinds, ClassNames) {
  EXPECT_STREQ(lv::EffectModeName(EffectMode::None), "MutableNone");
  EXPECT_STREQ(lv::EffectModeName(EffectMode::GlassBall), "MutableGlassBall");
}

}  // namespace
