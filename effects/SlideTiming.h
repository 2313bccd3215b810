#pragma once
// The slideshow's clock arithmetic: when a slide ends, which slide follows, how dark
// the fade quad is at a moment of a slide, and the time the effect animates with.
#include <cstdint>

namespace lv {

// Stored slide numbers are unsigned 32-bit values; a stored negative number reads as a
// value near 2^32.
inline float StoredUnsignedToFloat(int32_t stored) { return static_cast<float>(static_cast<uint32_t>(stored)); }

struct SlideTimes {
  float fadeIn = 0;
  float display = 0;
  float fadeOut = 0;
};

SlideTimes MakeSlideTimes(int32_t fadeInSeconds, int32_t displaySeconds, int32_t fadeOutSeconds);

// A slide ends strictly after the sum of its three times.
bool SlideHasEnded(const SlideTimes& times, float sinceStart);

// The slide after index, wrapping to 0 at the end (unsigned comparison).
uint32_t NextSlideIndex(uint32_t index, uint32_t slideCount);

// Fade value at sinceStart seconds into a slide: 1 is opaque black, 0 clear. Clamped to
// 0..1, so a clock that steps backwards or a rounding error never wraps into a flash.
float FadeValue(const SlideTimes& times, float sinceStart);

// Speed factor of a slide's stored speed value: unsigned value / 50, in double, as float.
float SpeedFactorFromStored(int32_t speed);

// The time an effect animates with: the clock time times the speed factor.
inline float EffectTime(float now, float speedFactor) { return now * speedFactor; }

}  // namespace lv
