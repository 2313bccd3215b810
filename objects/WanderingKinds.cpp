/*
 * Moves sprites about inside the object's area and reads and writes their settings. InitParticle
 * draws a random place and speed; UpdateParticle then advances the position by timeStep and turns
 * the particle back at the edges. Ghost and bird run the fish update first and adjust its result,
 * so a change to the fish reaches them too. For fish the sign of halfWidth mirrors the picture and
 * has to agree with the sign of the horizontal speed. Fog has its own motion, fading and slow
 * rotation.
 */
#include "objects/WanderingKinds.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "objects/DriftingKinds.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"

namespace {

// The initialisers do the registering at program start. Each name must equal the one its class
// writes with WriteHeader.
const bool kFishRegistered = RegisterReaderAtStartup<ZQ_FishConstructor>(L"ZQ_FishConstructor");
const bool kGhostRegistered = RegisterReaderAtStartup<ZQ_GhostConstructor>(L"ZQ_GhostConstructor");
const bool kFogRegistered = RegisterReaderAtStartup<ZQ_FogConstructor>(L"ZQ_FogConstructor");
const bool kBirdRegistered = RegisterReaderAtStartup<ZQ_BirdConstructor>(L"ZQ_BirdConstructor");

void WriteHeader(ZQ_IOF_Virtual& stream, const wchar_t* className, int32_t version) {
  stream.WriteString(className);
  stream.WriteInt(version);
}

// -max .. max with one draw.
float RandomSpeed(float max) { return -max + lv::Rand01() * (max + max); }

D3DXVECTOR3 TurnedPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

// v rescaled to length 1 (a zero vector stays as it is).
D3DXVECTOR3 UnitLength(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The test avoids a division by zero, which would fill the vector with NaN.
  return length > 0.0f ? v / length : v;
}

}  // namespace

// ---- ZQ_FishConstructor

void ZQ_FishConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  stream.ReadFloat(maxSpeedX);
  stream.ReadFloat(maxSpeedY);
  ZQ_BaseSpriteProp::ReadSection(stream);
}

// The fish's own ReadEntry must run here, also for ghosts and birds. Their ReadEntry calls this
// method, so making ReadEntry virtual would send the two round in circles.
void ZQ_FishConstructor::ReadSection(ZQ_IOF_Virtual& stream) {
  std::wstring tag;
  int32_t version = 0;
  ReadSectionHeader(stream, tag, version);
  ReadEntry(stream, version);
}

void ZQ_FishConstructor::WriteSection(ZQ_IOF_Virtual& stream) const {
  WriteHeader(stream, L"ZQ_FishConstructor", 1);
  stream.WriteFloat(maxSpeedX);
  stream.WriteFloat(maxSpeedY);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_FishConstructor::WriteTo(ZQ_IOF_Virtual& stream) { WriteSection(stream); }

// ShapeParticle comes last because it reads the sign of velocity.x to decide the facing.
void ZQ_FishConstructor::InitParticle(Particle& p) {
  p.velocity.x = RandomSpeed(maxSpeedX);
  p.velocity.y = RandomSpeed(maxSpeedY);
  p.velocity.z = 0.0f;
  p.drift = D3DXVECTOR3(0, 0, 0);
  p.position = RandomPointInArea();
  ShapeParticle(p);
}

void ZQ_FishConstructor::ShapeParticle(Particle& p) const {
  Particle::SizeByAspect(p, size.value);
  UpdateColor(p);
  // Relies on SizeByAspect having just set the half width afresh, so that the sign is not flipped
  // twice.
  if (p.velocity.x < 0.0f) p.halfWidth = -p.halfWidth;
}

void ZQ_FishConstructor::UpdateParticle(Particle& p) {
  p.position.x += timeStep * p.velocity.x;
  p.position.y += timeStep * p.velocity.y;
  float l, r, t, b;
  GetAreaEdges(&l, &r, &t, &b);
  // Sideways it turns only once wholly outside, so it swims out of view and back.
  if (Particle::IsPastLeft(p, l)) {
    // The direction is forced with fabs, not negated. A fish still outside at the next update
    // would otherwise turn round again and be stuck at the edge.
    p.velocity.x = std::fabs(p.velocity.x);
    p.halfWidth = std::fabs(p.halfWidth);
  } else if (Particle::IsPastRight(p, r)) {
    p.velocity.x = -std::fabs(p.velocity.x);
    p.halfWidth = -std::fabs(p.halfWidth);
  }
  if (Particle::CrossesTop(p, t)) {
    p.velocity.y = std::fabs(p.velocity.y);
  } else if (Particle::CrossesBottom(p, b)) {
    p.velocity.y = -std::fabs(p.velocity.y);
  }
  // Timed on real seconds, whatever the description's speed.
  if (lastTime - p.lastEventTime > 1.0f) {
    // One roll a second, and half of the rolls leave the speed alone. On success a fish at -60
    // that draws +25 goes on at -25, so its speed still matches the mirroring, which changes only
    // at the sides.
    p.lastEventTime = lastTime;
    if (lv::RandomYesNo()) {
      // The facing stays: the new speed keeps the present horizontal sign.
      p.velocity.x = std::copysign(lv::RandomRange(-maxSpeedX, maxSpeedX), p.velocity.x);
      // The vertical speed may change direction freely, as no mirroring depends on it.
      p.velocity.y = lv::RandomRange(-maxSpeedY, maxSpeedY);
      p.velocity.z = 0.0f;
    }
  }
}

// ---- ZQ_GhostConstructor

ZQ_GhostConstructor::ZQ_GhostConstructor() {
  maxSpeedX = 50.0f;
  maxSpeedY = 50.0f;
  fadeSpeed = 0.66f;
  transparency.SetValue(50, nullptr);
  scaleMin = 1.0f;
  scaleMax = 1.0f;
}

void ZQ_GhostConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  // Two headers follow one another: the ghost's own, then that of the complete fish section nested
  // inside it.
  WriteHeader(stream, L"ZQ_GhostConstructor", 1);
  ZQ_FishConstructor::WriteSection(stream);
}

void ZQ_GhostConstructor::InitParticle(Particle& p) {
  ZQ_FishConstructor::InitParticle(p);
  // A random starting fade keeps ghosts born together from pulsing in step.
  p.fade = lv::Rand01();
}

void ZQ_GhostConstructor::UpdateParticle(Particle& p) {
  // Movement first, then the pulse, and the colour last so that it is refreshed after fade has
  // changed.
  ZQ_FishConstructor::UpdateParticle(p);
  lv::FadePulse(*this, p);
  UpdateColor(p);
}

// ---- ZQ_BirdConstructor

void ZQ_BirdConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_BirdConstructor", 1);
  ZQ_FishConstructor::WriteSection(stream);
}

// The fish update can draw speeds close to zero, so the lower limit is applied after it. This also
// lifts the speeds drawn at birth, because birds inherit the fish's InitParticle.
void ZQ_BirdConstructor::UpdateParticle(Particle& p) {
  ZQ_FishConstructor::UpdateParticle(p);
  const float k = 0.7f, m = 0.3f;
  // Magnitudes below 70 % of the maximum are spread over 70 % to 100 %; a vertical speed
  // of zero (or -0) counts as positive.
  const float vy = std::fabs(p.velocity.y);
  // With maxSpeedY 50 the limit is 35: a speed of 14 becomes 35 + 14 x 0.3 / 0.7 = 41, and 0
  // becomes 35. The result is no longer below the limit, so later updates leave it alone until a
  // new draw.
  if (vy < k * maxSpeedY) {
    const float magnitude = k * maxSpeedY + vy * m / k;
    p.velocity.y = p.velocity.y >= 0.0f ? magnitude : -magnitude;
  }
  // Sideways a slow speed is redrawn between 70 % and 100 % instead of stretched; keeping its sign
  // keeps the facing right.
  if (std::fabs(p.velocity.x) < k * maxSpeedX)
    p.velocity.x = std::copysign(lv::RandomRange(k * maxSpeedX, maxSpeedX), p.velocity.x);
}

// ---- ZQ_FogConstructor

ZQ_FogConstructor::ZQ_FogConstructor() {
  fadeMin = 0.2f;
  fadeMax = 1.0f;
  transparency.SetValue(50, nullptr);
}

void ZQ_FogConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  stream.ReadFloat(maxSpeedX);
  stream.ReadFloat(maxSpeedY);
  ZQ_BaseSpriteProp::ReadSection(stream);
}

void ZQ_FogConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_FogConstructor", 1);
  stream.WriteFloat(maxSpeedX);
  stream.WriteFloat(maxSpeedY);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_FogConstructor::InitParticle(Particle& p) {
  p.position = RandomPointInArea();
  p.velocity.x = RandomSpeed(maxSpeedX);
  p.velocity.y = RandomSpeed(maxSpeedY);
  p.fade = lv::Rand01();
  // The matrix holds the turn for a single update, at most 0.004 radians either way. It is not
  // scaled by timeStep, so the rotation follows the update rate: at 60 updates a second, up to
  // about 14 degrees a second.
  D3DXMatrixRotationZ(&p.matrix, lv::Rand01() * 0.008f - 0.004f);
}

void ZQ_FogConstructor::UpdateParticle(Particle& p) {
  p.position.x += timeStep * p.velocity.x;
  p.position.y += timeStep * p.velocity.y;
  // Fades up and down without rebirth.
  p.fade = p.fade + timeStep * p.fadeSpeed;
  // The sign of fadeSpeed is the direction of the fade. Setting fade to the limit itself lets the
  // next step, now reversed, move away from it instead of reversing again.
  if (p.fade < fadeMin) {
    p.fade = fadeMin;
    p.fadeSpeed = -p.fadeSpeed;
  } else if (p.fade > fadeMax) {
    p.fade = fadeMax;
    p.fadeSpeed = -p.fadeSpeed;
  }
  // Bounces on its centre point.
  float l, r, t, b;
  GetAreaEdges(&l, &r, &t, &b);
  // The sign is forced, so a puff that is still outside after one step keeps heading back in.
  if (b < p.position.y) p.velocity.y = -std::fabs(p.velocity.y);
  if (t > p.position.y) p.velocity.y = std::fabs(p.velocity.y);
  if (l > p.position.x) p.velocity.x = std::fabs(p.velocity.x);
  if (r < p.position.x) p.velocity.x = -std::fabs(p.velocity.x);
  // One turn per update. Each transform lengthens the axes by a rounding error, which
  // piles up over hours; rescaling keeps them unit vectors.
  p.axisX = UnitLength(TurnedPoint(p.axisX, p.matrix));
  p.axisY = UnitLength(TurnedPoint(p.axisY, p.matrix));
  UpdateColor(p);
}
