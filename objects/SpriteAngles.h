#pragma once
// Angle arithmetic of the sprite kinds: differences of stored unsigned degrees, and the
// sideways shear of a slanted sprite axis.
#include <cmath>
#include <cstdint>

namespace lv {

// base - angle in degrees, with the stored angle read as a signed 32-bit value, so an
// angle above base gives a negative difference instead of wrapping to about 2^32. Only a
// difference beyond +-360 is reduced modulo 360 (keeping its sign): any angle in 0..360
// gives exactly base - angle.
inline int32_t AngleDifference(int32_t base, uint32_t angle) {
  const int64_t d = static_cast<int64_t>(base) - static_cast<int64_t>(static_cast<int32_t>(angle));
  if (d > 360 || d < -360) return static_cast<int32_t>(d % 360);
  return static_cast<int32_t>(d);
}

// Largest shear a slant may give: cot 1 degree (57.28996) rounded up, which no other
// whole degree reaches.
constexpr float kMaxSlantShear = 57.29f;

// 1 / tan of the slant in degrees (converted with pi in single precision): the x step of
// an axis whose y step is 1. Slants at or near 0 and 180 degrees would give a huge or
// infinite shear, so the result is held to +-kMaxSlantShear; a NaN slant gives 0.
inline float ShearOfSlant(float degrees) {
  const float t = degrees * 2.0f * 3.1415927f / 360.0f;
  const float shear = 1.0f / std::tan(t);
  if (std::isnan(shear)) return 0.0f;
  if (shear > kMaxSlantShear) return kMaxSlantShear;
  if (shear < -kMaxSlantShear) return -kMaxSlantShear;
  return shear;
}

}  // namespace lv
