#pragma once
// The slide effect kinds and the mode class each one plays as.
#include <cstdint>

namespace lv {

enum class EffectMode { None, Aqua, Lake, Fire, Rings, Matrix, GlassBall };

// Slide.effectKind to its mode: 0 to 6 name their modes, every other value is plain.
EffectMode EffectModeForKind(int32_t effectKind);

// The mode that CreateMutableLight builds for a kind today. Modes whose classes are not
// in the program yet play as plain.
EffectMode BuiltEffectModeForKind(int32_t effectKind);

const char* EffectModeName(EffectMode mode);

}  // namespace lv
