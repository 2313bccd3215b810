#include "effects/UnderwaterMath.h"

#include <algorithm>
#include <cmath>

#include "render/Truncation.h"

namespace lv {

BumpTexel UnderwaterBumpTexel(uint32_t i, uint32_t j) {
  const float pi = 3.1415927f;
  const float theta = 2.0f * pi * (static_cast<float>(i + j) / static_cast<float>(kUnderwaterBumpSize) - 1.0f);
  BumpTexel t;
  t.u = static_cast<int8_t>(TruncToInt32(64.0f * std::cos(theta)));
  t.v = static_cast<int8_t>(TruncToInt32(64.0f * std::sin(theta)));
  return t;
}

uint32_t SceneTargetHeight(uint32_t imgW, uint32_t imgH, uint32_t maxHeight) {
  const uint32_t limit = std::max(maxHeight, 1u);
  if (imgW == 0) return 1;
  const double h = static_cast<double>(imgH) / static_cast<double>(imgW) * kSceneTargetWidth;
  // A picture so tall that the height leaves the 32-bit range is clamped like any other.
  if (h >= static_cast<double>(limit)) return limit;
  return std::max(TruncToUInt32(h), 1u);
}

std::array<QuadPoint, 4> SceneQuadPositions(const ScreenQuad& P, uint32_t W, uint32_t H) {
  const float sx = 2.0f * kSceneQuadHalf / static_cast<float>(W);
  const float sy = 2.0f * kSceneQuadHalf / static_cast<float>(H);
  auto map = [&](const ScreenQuadCorner& c) { return QuadPoint{c.x * sx - kSceneQuadHalf, c.y * sy - kSceneQuadHalf}; };
  // P's corners: 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right.
  return {map(P.corners[1]), map(P.corners[0]), map(P.corners[3]), map(P.corners[2])};
}

std::array<QuadPoint, 4> UnderwaterWaveCoords(float t) {
  const double turns = static_cast<double>(t) * 0.25;
  const double phase = std::isfinite(turns) ? turns - std::floor(turns) : 0.0;
  // Just below a whole turn can round to 1 in single precision, which is the same picture as 0.
  float a = static_cast<float>(phase);
  if (a >= 1.0f) a = 0.0f;
  return {QuadPoint{0.0f, 2.0f + a}, QuadPoint{0.0f, a}, QuadPoint{1.0f, a}, QuadPoint{1.0f, 2.0f + a}};
}

int32_t UnderwaterReferenceWidth(uint32_t backWidth, uint32_t backHeight) {
  if (backHeight == 0) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(1000ull * backWidth / backHeight, INT32_MAX));
}

}  // namespace lv
