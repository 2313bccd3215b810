#include "effects/LakeMath.h"

#include <cmath>

#include "render/Truncation.h"

namespace lv {

namespace {
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
}  // namespace

float LakeLevelForParam(int32_t paramA) {
  // Beyond 100 the unsigned difference wraps; at -100 and below the lake would fill the picture.
  const int32_t p = paramA < -99 ? -99 : (paramA > 100 ? 100 : paramA);
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(100 - p)) * 0.005);
}

int32_t ShoreBandOffset(float lakeHeight, uint32_t pictureHeight, int32_t band, float level) {
  if (!(level > 0.0f) || pictureHeight == 0) return 0;
  const float q = lakeHeight / static_cast<float>(pictureHeight) * static_cast<float>(band) / level;
  // At a whole scale the quotient is a whole number of pixels up to float error (6.9999995
  // for 7 at scale 1); that error must not cost the band a pixel before truncation.
  const float whole = std::round(q);
  const bool nearWhole = std::fabs(q - whole) <= 1e-5f * std::fmax(1.0f, std::fabs(q));
  return -TruncToInt32(nearWhole ? whole : q);
}

LakeTintAlphas LakeTintAlphasFor(float tintLevel, float tintFade) {
  const float waterline = tintLevel * (1.0f - tintFade);
  return {Clamp01(tintLevel), Clamp01(waterline), 0.0f};
}

BumpMatrix LakeBumpMatrix(float t) {
  const float a = static_cast<float>(static_cast<double>(static_cast<float>(static_cast<double>(t) * 0.5)) * 9.0);
  const float c = static_cast<float>(static_cast<double>(static_cast<float>(std::cos(static_cast<double>(a)))) * 0.04);
  const float s = static_cast<float>(std::sin(static_cast<double>(a)));
  const float turn = static_cast<float>(0.04 * s);
  return {c, -turn, turn, c};
}

}  // namespace lv
