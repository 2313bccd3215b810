/*
 * Moves the copies of an array for the clock time in AnimationTime, which must be set before any
 * Animate runs. The shared StreamAnimParams give direction, speeds and rates, and each copy adds
 * its own random wobble, speed factor and turn rates. The drift's Animate moves the translation
 * and leaves the step length in timeStep. The leaf's Animate runs it first, then turns by that
 * same step and puts the drifted translation last into the frame's matrix. The params are held by
 * pointer, so they must outlive the copies.
 */
#include "objects/LeafFall.h"

#include <cmath>

#include "objects/ReferenceAccess.h"
#include "objects/SceneRandom.h"

float AnimationTime = 0.0f;

namespace {

constexpr float kPi = 3.1415927f;

D3DXVECTOR4 RotatedUnitX(unsigned degrees) {
  D3DXMATRIX rotation;
  D3DXMatrixRotationZ(&rotation, static_cast<float>(degrees) * kPi / 180.0f);
  const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
  D3DXVECTOR4 out;
  D3DXVec4Transform(&out, &unitX, &rotation);
  return out;
}

float Radians(float degrees) { return degrees * 2.0f * kPi / 360.0f; }

float RandomSign() { return lv::RandomYesNo() ? -1.0f : 1.0f; }

}  // namespace

namespace lv {

// Half the wanted size over the radius: 100 pixels and a radius of 2 give 25. The negated test
// also catches a radius that is not a number.
float LeafScale(uint32_t copySize, float radius) {
  // A mesh that did not load, or whose vertices all lie in one point, has no size to scale.
  if (!(radius > 0.0f)) return 0.0f;
  return static_cast<float>(copySize) * 0.5f / radius;
}

// 370 becomes 10 and -370 becomes -10, so a turn keeps its sense of rotation.
float WrapDegrees(float degrees) { return std::fmod(degrees, 360.0f); }

}  // namespace lv

void StreamAnimParams::SetDirection(unsigned degrees) {
  directionDegrees = degrees;
  // For 90 degrees the turned vector is (0, 1), which the flip below makes (0, -1), upwards on the
  // picture.
  direction = RotatedUnitX(degrees);
  side = RotatedUnitX(degrees + 90u);
  // The angle counts counter-clockwise with y up; the picture's y runs down.
  direction.y = -direction.y;
  side.y = -side.y;
}

ZQ_SreamAnim::ZQ_SreamAnim(const StreamAnimParams* p) : params(p) {
  const float x = lv::Rand01() * static_cast<float>(lv::ReferenceWidth());
  const float y = lv::Rand01() * static_cast<float>(lv::ReferenceHeight());
  wobble = lv::Rand01() * 2.0f - 1.0f;
  D3DXMatrixTranslation(&translation, x, y, 0.0f);
  speedFactor = lv::Rand01() * 0.06f + 0.07f;
}

void ZQ_SreamAnim::Animate(ZQ_Frame&) {
  const float t = AnimationTime;
  // The absolute value lets a copy drift on when the clock runs backwards, and the cap keeps a
  // long pause from throwing it across the picture.
  timeStep = std::fabs(t - lastTime);
  lastTime = t;
  if (timeStep > 0.2f) timeStep = 0.2f;

  const StreamAnimParams& p = *params;
  const float w = static_cast<float>(lv::ReferenceWidth());
  const float h = static_cast<float>(lv::ReferenceHeight());
  // Half a copy's size beyond the edge, so a copy is put back only once it has left the picture.
  const float hs = static_cast<float>(p.copySize) * 0.5f;
  // An amplitude of 50 at full wobble gives 1, a sideways part as large as the main one, so the
  // copy drifts at 45 degrees to the direction.
  const float c = static_cast<float>(p.wobbleAmplitude) * 0.02f * wobble;
  const float ux = p.direction.x + c * p.side.x;
  const float uy = p.direction.y + c * p.side.y;
  // Speed 50, factor 0.1 and a step of 0.02 give 5 reference pixels.
  const float step = static_cast<float>(p.speed) * speedFactor * timeStep * 50.0f;
  const float mx = step * ux;
  const float my = step * uy;

  float& x = translation._41;
  float& y = translation._42;
  // The vertical test comes first; a copy put back on the far side does not move this time.
  if (my > 0.0f && y > h + hs) {
    x = lv::RandomRange(0.0f, w);
    y = -hs;
  } else if (my < 0.0f && y < -hs) {
    x = lv::RandomRange(0.0f, w);
    y = h + hs;
  } else if (mx > 0.0f && x > w + hs) {
    x = -hs;
    y = lv::RandomRange(0.0f, h);
  } else if (mx < 0.0f && x < -hs) {
    x = w + hs;
    y = lv::RandomRange(0.0f, h);
  } else {
    x += mx;
    y += my;
  }

  // A rate of 0 means the wobble never changes.
  if (p.wobbleRate != 0) {
    // The wait shrinks with speed as well as rate: at speed 50 and rate 20 it ends after one
    // second, since 1 x 50 x 0.1 reaches 100 / 20.
    const float since =
        static_cast<float>(static_cast<double>(t - lastWobbleChange) * static_cast<double>(p.speed) * 0.1);
    if (since > 100.0f / static_cast<float>(p.wobbleRate)) {
      // The wait starts again even when the draw below keeps the old wobble.
      lastWobbleChange = t;
      if (lv::RandomYesNo()) wobble = lv::Rand01() * 2.0f - 1.0f;
    }
  }
}

ZQ_LeafFallAnim::ZQ_LeafFallAnim(const StreamAnimParams* p) : ZQ_SreamAnim(p) {
  for (int i = 0; i < 3; ++i) {
    const float s = RandomSign();
    turns[i].rate = (lv::Rand01() * 3.0f + 7.0f) * s;
  }
  for (int i = 3; i < 5; ++i) {
    // The sign is drawn even when k is 0, so the number of draws stays the same for every copy.
    const float k = lv::RandomYesNo() ? 1.0f : 0.0f;
    const float s = RandomSign();
    turns[i].rate = (lv::Rand01() * 4.0f + 3.0f) * k * s;
  }
  for (Turn& turn : turns) turn.angle = turn.rate;
}

void ZQ_LeafFallAnim::Animate(ZQ_Frame& frame) {
  // Must come first: it sets timeStep and the translation used below.
  ZQ_SreamAnim::Animate(frame);
  const StreamAnimParams& p = *params;
  const float c = lv::LeafScale(p.copySize, frame.radius);

  const float spin = static_cast<float>(p.spinRate);
  const float swing = static_cast<float>(p.wobbleAmplitude);
  // Whole turns are dropped, so a scene left running overnight keeps its small steps.
  for (int i = 0; i < 5; ++i) {
    // The first three turns follow spinRate, the last two wobbleAmplitude, so an amplitude of 0
    // freezes the swing at its starting angles. A rate of 8, a step of 0.02 and a spin of 100 add
    // 6.4 degrees.
    const float governor = i < 3 ? spin : swing;
    turns[i].angle = lv::WrapDegrees(turns[i].angle + turns[i].rate * timeStep * governor * 0.4f);
  }

  D3DXMATRIX m, step;
  D3DXMatrixScaling(&step, c, c, c);
  // Row vectors, so the matrix multiplied in first acts first: scale, then tumble about the copy's
  // own centre.
  D3DXMatrixMultiply(&m, &frame.rest, &step);
  D3DXMatrixRotationX(&step, Radians(turns[0].angle));
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixRotationZ(&step, Radians(turns[2].angle));
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixRotationY(&step, Radians(turns[1].angle));
  D3DXMatrixMultiply(&m, &m, &step);
  // Moved 50 units off the origin before the last two turns, which therefore swing the copy round
  // a point instead of spinning it in place.
  D3DXMatrixTranslation(&step, 0.0f, 0.0f, 50.0f);
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixRotationY(&step, Radians(turns[3].angle));
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixRotationX(&step, Radians(turns[4].angle));
  D3DXMatrixMultiply(&m, &m, &step);
  D3DXMatrixMultiply(&frame.local, &m, &translation);
}
