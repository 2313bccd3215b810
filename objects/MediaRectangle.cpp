/*
 * Stores a rectangle as six 4-byte values, in one order for reading and writing, and tests window
 * points against its edges.
 */
#include "objects/MediaRectangle.h"

#include "objects/ReferenceAccess.h"

void MediaRectangle::Read(ZQ_IOF_Virtual& stream) {
  uint32_t v[6];
  for (uint32_t& x : v) stream.ReadDword(x);
  left.value = static_cast<int>(v[0]);
  right.value = static_cast<int>(v[1]);
  top.value = static_cast<int>(v[2]);
  bottom.value = static_cast<int>(v[3]);
  centerX.value = static_cast<int>(v[4]);
  centerY.value = static_cast<int>(v[5]);
}

void MediaRectangle::Write(ZQ_IOF_Virtual& stream) const {
  for (int v : {left.value, right.value, top.value, bottom.value, centerX.value, centerY.value})
    stream.WriteDword(static_cast<uint32_t>(v));
}

bool MediaRectangle::Contains(float x, float y) const {
  float sx, sy, sl, sr, st, sb;
  lv::ReferenceScale(&sx, &sy);
  lv::ReferenceStage(&sl, &sr, &st, &sb);
  if (sr == sl || sb == st) return false;
  const float w = static_cast<float>(lv::ReferenceWidth()), h = static_cast<float>(lv::ReferenceHeight());
  // With a stage from -4 to 4 and a reference width of 800, a scaled x of 0 gives 800 x 4 / 8 =
  // 400. A stage whose top is greater than its bottom works too, as both signs cancel.
  const float rx = w * (x * sx - sl) / (sr - sl);
  const float ry = h * (y * sy - st) / (sb - st);
  return static_cast<float>(left.value) <= rx && rx <= static_cast<float>(right.value) &&
         static_cast<float>(top.value) <= ry && ry <= static_cast<float>(bottom.value);
}
