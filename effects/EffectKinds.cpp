/*
 * Turns the stored effect number of a slide into its mode and the mode into a class name, by plain
 * switches without state; numbers outside 1 to 6, such as -1 or 7, come out as None.
 */
#include "effects/EffectKinds.h"

namespace lv {

EffectMode EffectModeForKind(int32_t kind) {
  switch (kind) {
    case 1: return EffectMode::Aqua;
    case 2: return EffectMode::Lake;
    case 3: return EffectMode::Fire;
    case 4: return EffectMode::Rings;
    case 5: return EffectMode::Matrix;
    case 6: return EffectMode::GlassBall;
    default: return EffectMode::None;
  }
}

// Goes through EffectModeForKind first, so a mode dropped from this switch plays as None while its
// number keeps its meaning.
EffectMode BuiltEffectModeForKind(int32_t kind) {
  switch (EffectModeForKind(kind)) {
    case EffectMode::Aqua: return EffectMode::Aqua;
    case EffectMode::Rings: return EffectMode::Rings;
    case EffectMode::Fire: return EffectMode::Fire;
    case EffectMode::GlassBall: return EffectMode::GlassBall;
    case EffectMode::Matrix: return EffectMode::Matrix;
    case EffectMode::Lake: return EffectMode::Lake;
    default: return EffectMode::None;
  }
}

const char* EffectModeName(EffectMode mode) {
  switch (mode) {
    case EffectMode::None: return "MutableNone";
    case EffectMode::Aqua: return "MutableAqua";
    case EffectMode::Lake: return "MutableLake";
    case EffectMode::Fire: return "MutableFire";
    case EffectMode::Rings: return "MutableRings";
    case EffectMode::Matrix: return "MutableMatrix";
    case EffectMode::GlassBall: return "MutableGlassBall";
  }
  // Reached just for a value cast from outside the enumeration.
  return "";
}

}  // namespace lv
