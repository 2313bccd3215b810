#include "effects/SlideTiming.h"

#include <cmath>

namespace lv {

SlideTimes MakeSlideTimes(int32_t fadeInSeconds, int32_t displaySeconds, int32_t fadeOutSeconds) {
  SlideTimes t;
  t.fadeIn = StoredUnsignedToFloat(fadeInSeconds);
  t.display = StoredUnsignedToFloat(displaySeconds);
  t.fadeOut = StoredUnsignedToFloat(fadeOutSeconds);
  return t;
}

bool SlideHasEnded(const SlideTimes& times, float sinceStart) {
  return sinceStart > times.fadeIn + times.display + times.fadeOut;
}

uint32_t NextSlideIndex(uint32_t index, uint32_t slideCount) {
  const uint32_t next = index + 1;
  return next < slideCount ? next : 0;
}

float FadeValue(const SlideTimes& times, float t) {
  float f = 0;
  // A zero time has no fade of its own; a clock stepping back before the start of such
  // a slide must not divide by it.
  if (t < times.fadeIn) {
    if (times.fadeIn > 0) f = (times.fadeIn - t) / times.fadeIn;
  } else if (t > times.fadeIn + times.display) {
    if (times.fadeOut > 0) f = (t - times.fadeIn - times.display) / times.fadeOut;
  }
  if (std::isnan(f)) return 0;
  if (f < 0) return 0;
  if (f > 1) return 1;
  return f;
}

float SpeedFactorFromStored(int32_t speed) {
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(speed)) / 50.0);
}

}  // namespace lv
