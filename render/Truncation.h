#pragma once
// Float-to-integer truncation toward zero, and rounding to nearest, defined for every input.
// NaN and infinities give 0; a value beyond the target's range keeps the low bits of
// its exact integer part (two's complement), which is what the "low 8 bits" and
// "low 32 bits of the 64-bit result" rules of the scene code expect. Plain casts are
// undefined behaviour for such values, so every truncating conversion goes through here.
#include <cmath>
#include <cstdint>

namespace lv {

// Low 64 bits of trunc(v).
inline uint64_t TruncBits64(double v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  const double two63 = 9223372036854775808.0;
  if (t > -two63 && t < two63) return static_cast<uint64_t>(static_cast<int64_t>(t));
  // |t| >= 2^63: t is a multiple of 2^11, so the reduction below is exact.
  const double two64 = 18446744073709551616.0;
  double m = std::fmod(t, two64);
  if (m < 0) m += two64;
  if (m >= two64) return 0;
  return static_cast<uint64_t>(m);
}

inline int64_t TruncToInt64(double v) { return static_cast<int64_t>(TruncBits64(v)); }
inline int32_t TruncToInt32(double v) { return static_cast<int32_t>(static_cast<uint32_t>(TruncBits64(v))); }
inline uint32_t TruncToUInt32(double v) { return static_cast<uint32_t>(TruncBits64(v)); }
inline uint8_t TruncLow8(double v) { return static_cast<uint8_t>(TruncBits64(v)); }
// trunc(v) held to 0..255: below 0 (and NaN) gives 0, above 255 gives 255.
inline uint8_t TruncClamp8(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

// Nearest integer, ties to even (independent of the FPU's rounding mode); NaN and
// infinities give 0, and a value beyond int32 keeps the low 32 bits as truncation does.
inline int32_t RoundToInt(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::floor(v);
  const double fraction = v - r;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return TruncToInt32(r);
}

}  // namespace lv
