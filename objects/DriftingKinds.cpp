/*
 * Defines how four kinds of sprite particle start, move and fade. InitParticle places a particle,
 * and UpdateParticle advances it by timeStep inside the area held by the base class. Rays and
 * sparkles drift in a straight line and pulse; flow particles follow a turned direction with a
 * sideways wobble and wrap or bounce at the edges. Rain is flow with the pulse added and its
 * sprites turned once more. The flow direction is kept as a cached rotation and two vectors, which
 * OnDirectionChanged refreshes.
 */
#include "objects/DriftingKinds.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "objects/Particle.h"
#include "objects/ReferenceAccess.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteAngles.h"

namespace {

// Registration happens during static initialisation. The names must match those the WriteTo
// methods put at the head of each entry.
const bool kGodRayRegistered = RegisterReaderAtStartup<ZQ_GodRayConstructor>(L"ZQ_GodRayConstructor");
const bool kSparkleRegistered = RegisterReaderAtStartup<ZQ_SparkleConstructor>(L"ZQ_SparkleConstructor");
const bool kFlowRegistered = RegisterReaderAtStartup<ZQ_FlowConstructor>(L"ZQ_FlowConstructor");
const bool kRainRegistered = RegisterReaderAtStartup<ZQ_RainConstructor>(L"ZQ_RainConstructor");

void WriteHeader(ZQ_IOF_Virtual& stream, const wchar_t* className, int32_t version) {
  stream.WriteString(className);
  stream.WriteInt(version);
}

// Drift speed of a god ray: -10..10 pixels per scaled second, sideways.
D3DXVECTOR3 RandomRayVelocity() { return D3DXVECTOR3(lv::Rand01() * 20.0f - 10.0f, 0.0f, 0.0f); }

D3DXVECTOR3 TurnedPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

}  // namespace

namespace lv {

void FadePulse(ZQ_BaseSpriteProp& kind, Particle& p) {
  p.fade = p.fade + kind.timeStep * p.fadeSpeed;
  if (p.fade < kind.fadeMin) {
    // The restart comes before the fade is set, since the pulsing kinds draw a random fade in
    // InitParticle and would otherwise appear at any brightness. With fadeMin 0, a fade of 0.02,
    // speed -1 and a step of 0.05 reach -0.03; the particle restarts at fade 0 with speed +1.
    kind.InitParticle(p);
    p.fade = kind.fadeMin;
    p.fadeSpeed = -p.fadeSpeed;
  } else if (p.fade > kind.fadeMax) {
    p.fade = kind.fadeMax;
    p.fadeSpeed = -p.fadeSpeed;
  }
}

}  // namespace lv

// ---- ZQ_GodRayConstructor

void ZQ_GodRayConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  stream.ReadUInt(rayAngle.value);
  ZQ_BaseSpriteProp::ReadSection(stream);
}

void ZQ_GodRayConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_GodRayConstructor", 1);
  stream.WriteUInt(rayAngle.value);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_GodRayConstructor::InitParticle(Particle& p) {
  p.drift = D3DXVECTOR3(0, 0, 0);
  const float l = GetAreaLeft(), r = GetAreaRight();
  p.position.x = l + lv::Rand01() * (r - l);
  p.velocity = RandomRayVelocity();
  // Half the area's height from the top of the picture: the picture's middle for a
  // full-height area, where a ray as tall as the picture spans it whole.
  p.position.y = (GetAreaBottom() - GetAreaTop()) * 0.5f;
  p.position.z = 0.0f;
  ShapeParticle(p);
  p.fade = lv::Rand01();
}

void ZQ_GodRayConstructor::ShapeParticle(Particle& p) const {
  p.halfWidth = static_cast<float>(size.value) * 0.5f;
  p.halfHeight = static_cast<float>(lv::ReferenceHeight()) * 0.5f;
  const unsigned a = rayAngle.value;
  // Opposite angles count as the same lean: 30 is measured against 180 and 210 against 360, both
  // 150 apart.
  const int32_t slant = a < 180 ? lv::AngleDifference(180, a) : lv::AngleDifference(360, a);
  // Only x is sheared and y stays 1, so a slanted ray keeps its full height.
  p.axisY = D3DXVECTOR3(lv::ShearOfSlant(static_cast<float>(slant)), 1.0f, 0.0f);
}

void ZQ_GodRayConstructor::UpdateParticle(Particle& p) {
  // A new speed is considered at most once per quarter second of clock time, and a yes/no draw may
  // still keep the old one.
  if (clock - p.lastEventTime > 0.25f) {
    p.lastEventTime = clock;
    if (lv::RandomYesNo()) p.velocity = RandomRayVelocity();
  }
  p.position.x += timeStep * p.velocity.x;
  p.position.y += timeStep * p.velocity.y;
  // Nothing stops a ray at the sides of the area; the pulse brings it back when it restarts. The
  // colour comes last because it depends on the fade.
  lv::FadePulse(*this, p);
  UpdateColor(p);
}

// ---- ZQ_SparkleConstructor

void ZQ_SparkleConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  viewFlag = true;
  ZQ_BaseSpriteProp::ReadSection(stream);
}

void ZQ_SparkleConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_SparkleConstructor", 1);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_SparkleConstructor::InitParticle(Particle& p) {
  p.velocity.x = lv::Rand01() * 50.0f - 25.0f;
  p.velocity.y = lv::Rand01() * 50.0f - 25.0f;
  p.velocity.z = 0.0f;
  p.drift = D3DXVECTOR3(0, 0, 0);
  p.position = RandomPointInArea();
  p.fade = lv::Rand01();
}

void ZQ_SparkleConstructor::UpdateParticle(Particle& p) {
  p.position.x += timeStep * p.velocity.x;
  p.position.y += timeStep * p.velocity.y;
  lv::FadePulse(*this, p);
  UpdateColor(p);
  // Half the full size at fade 0, the full size at fade 1; the aspect is ignored.
  const float d = (p.scale * static_cast<float>(size.value)) * 0.5f;
  // With size 40 and scale 1, d is 20: fade 0 gives 10 x 10 and fade 1 gives 20 x 20. In between
  // the sprite is a little wider than high, 15 x 13.75 at fade 0.5.
  p.halfWidth = d / 2.0f + (d / 2.0f) * p.fade;
  p.halfHeight = p.fade * (p.halfWidth / 2.0f) + d / 2.0f;
}

// ---- ZQ_FlowConstructor

ZQ_FlowConstructor::ZQ_FlowConstructor() {
  SetScales();
  wobbleAmplitude.SetValue(0, nullptr);
  wobbleRate.SetValue(0, nullptr);
  alignToDirection.value = 0;
  BindDirection();
}

ZQ_FlowConstructor::ZQ_FlowConstructor(const ZQ_FlowConstructor& o)
    : ZQ_BaseSpriteProp(o),
      direction(o.direction),
      wobbleAmplitude(o.wobbleAmplitude),
      wobbleRate(o.wobbleRate),
      flowSpeed(o.flowSpeed),
      alignToDirection(o.alignToDirection) {
  // The link and the cached rotation are not in the list above; binding anew ties them to this
  // object's own direction instead of the source's.
  BindDirection();
}

void ZQ_FlowConstructor::SetScales() {
  wobbleAmplitude.scale = 3.0f;
  wobbleAmplitude.offset = 0.0f;
  wobbleAmplitude.OnParamChanged(nullptr);
  wobbleRate.scale = 0.25f;
  wobbleRate.offset = 0.0f;
  wobbleRate.OnParamChanged(nullptr);
}

void ZQ_FlowConstructor::BindDirection() {
  flowLinks.SetOwner(this, false);
  ZQ_FunLightCtrl<unsigned, ZQ_FlowConstructor>::Bind(flowLinks, &ZQ_FlowConstructor::OnDirectionChanged, direction);
}

void ZQ_FlowConstructor::OnDirectionChanged(unsigned degrees) {
  // Y grows downwards, so the angle is measured back from 360. Direction 270 turns by 90 degrees:
  // the flow becomes (0, flowSpeed), straight down, and the side vector (-1, 0).
  const float radians = static_cast<float>(lv::AngleDifference(360, degrees)) * 3.1415927f / 180.0f;
  D3DXMatrixRotationZ(&flowRotation, radians);
  const D3DXVECTOR4 along(flowSpeed, 0, 0, 0), side(0, 1, 0, 0);
  // flowSpeed is baked into the vector, so a later change to it takes effect at the next call of
  // this handler.
  D3DXVec4Transform(&flowVelocity, &along, &flowRotation);
  D3DXVec4Transform(&flowSide, &side, &flowRotation);
}

void ZQ_FlowConstructor::ReadFields(ZQ_IOF_Virtual& stream, int32_t version) {
  stream.ReadUInt(direction.value);
  stream.ReadUInt(wobbleAmplitude.value);
  stream.ReadUInt(wobbleRate.value);
  stream.ReadFloat(flowSpeed);
  // Version 1 has no alignment field; the constructor's value then stays, 0 for flow and 1 for
  // rain.
  if (version > 1) {
    uint32_t align = 0;
    stream.ReadDword(align);
    alignToDirection.value = static_cast<int>(align);
  }
  ZQ_BaseSpriteProp::ReadSection(stream);
}

void ZQ_FlowConstructor::ReadSection(ZQ_IOF_Virtual& stream) {
  std::wstring tag;
  int32_t version = 0;
  ReadSectionHeader(stream, tag, version);
  ReadFields(stream, version);
}

void ZQ_FlowConstructor::WriteSection(ZQ_IOF_Virtual& stream) const {
  WriteHeader(stream, L"ZQ_FlowConstructor", 2);
  stream.WriteUInt(direction.value);
  stream.WriteUInt(wobbleAmplitude.value);
  stream.WriteUInt(wobbleRate.value);
  stream.WriteFloat(flowSpeed);
  stream.WriteDword(static_cast<uint32_t>(alignToDirection.value));
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_FlowConstructor::WriteTo(ZQ_IOF_Virtual& stream) { WriteSection(stream); }

void ZQ_FlowConstructor::InitParticle(Particle& p) {
  p.drift = D3DXVECTOR3(0, 0, 0);
  p.velocity.x = 0.0f;
  p.velocity.y = 0.0f;
  // velocity.z is not a speed in depth: it holds the wobble factor, -1..1, which UpdateParticle
  // multiplies with the side vector.
  p.velocity.z = lv::Rand01() * 2.0f - 1.0f;
  p.position = RandomPointInArea();
  ShapeParticle(p);
}

void ZQ_FlowConstructor::ShapeParticle(Particle& p) const {
  Particle::SizeByAspect(p, size.value);
  UpdateColor(p);
  // Both branches set the axes, so switching alignment off also undoes an earlier turn.
  if (alignToDirection.value != 0) {
    p.axisX = TurnedPoint(D3DXVECTOR3(1, 0, 0), flowRotation);
    p.axisY = TurnedPoint(D3DXVECTOR3(0, 1, 0), flowRotation);
  } else {
    p.axisX = D3DXVECTOR3(1, 0, 0);
    p.axisY = D3DXVECTOR3(0, 1, 0);
  }
}

void ZQ_FlowConstructor::UpdateParticle(Particle& p) {
  const float amplitude = wobbleAmplitude.result;
  const float w = p.velocity.z;
  // Single precision on purpose: a bounce holds while drift equals exactly 2 x g.
  const float gx = (flowSide.x * w * amplitude + flowVelocity.x) * p.scale + p.drift.x;
  const float gy = (flowSide.y * w * amplitude + flowVelocity.y) * p.scale + p.drift.y;
  p.position.x += timeStep * gx;
  p.position.y += timeStep * gy;

  float l, r, t, b;
  GetAreaEdges(&l, &r, &t, &b);
  if (areaTop > 0.0f || areaBottom < 1.0f) {
    // A bounce reverses the speed through drift. At gy = 50 the bottom sets drift to -100, so the
    // next gy is -50 and drift equals 2 x gy, which holds it. If the wobble then lifts the flow
    // part to 60, gy is -40, the test fails and the particle drops back to its plain flow.
    if (p.drift.y != 0.0f && p.drift.y != 2.0f * gy) p.drift.y = 0.0f;
    if (Particle::CrossesBottom(p, b)) {
      p.drift.y = p.drift.y - 2.0f * gy;
      // Placed one pixel inside the edge, so that the next step does not count as another crossing
      // and flip the drift back.
      p.position.y = b - p.halfHeight - 1.0f;
    } else if (Particle::CrossesTop(p, t)) {
      p.drift.y = p.drift.y - 2.0f * gy;
      p.position.y = t + p.halfHeight + 1.0f;
    }
  } else if (Particle::IsPastBottom(p, b)) {
    // An area of full height wraps instead of bouncing. The shift includes the sprite's own
    // height, so it comes in from beyond the other edge: with edges 0 and 600 and a half height of
    // 10, y = 612 becomes -8. The new x hides the repetition.
    p.position.y = p.position.y - (b - t) - 2.0f * p.halfHeight;
    p.position.x = lv::RandomRange(l, r);
  } else if (Particle::IsPastTop(p, t)) {
    p.position.y = p.position.y + (b - t) + 2.0f * p.halfHeight;
    p.position.x = lv::RandomRange(l, r);
  }

  // The sides follow the same rules on their own, so an area can bounce in one direction and wrap
  // in the other.
  if (areaLeft > 0.0f || areaRight < 1.0f) {
    if (p.drift.x != 0.0f && p.drift.x != 2.0f * gx) p.drift.x = 0.0f;
    if (l > p.position.x - p.halfWidth) {
      p.drift.x = p.drift.x - 2.0f * gx;
      p.position.x = l + p.halfWidth + 1.0f;
    } else if (Particle::CrossesRight(p, r)) {
      p.drift.x = p.drift.x - 2.0f * gx;
      p.position.x = r - p.halfWidth - 1.0f;
    }
  } else if (Particle::IsPastLeft(p, l)) {
    p.position.x = p.position.x + (r - l) + 2.0f * p.halfWidth;
    p.position.y = lv::RandomRange(t, b);
  } else if (Particle::IsPastRight(p, r)) {
    p.position.x = p.position.x - (r - l) - 2.0f * p.halfWidth;
    p.position.y = lv::RandomRange(t, b);
  }

  // A rate of 0 never changes the wobble (its period would be 1 / 0).
  const float rate = wobbleRate.result;
  // A rate of 4 lets the wobble factor be redrawn at most every 0.25 seconds of clock time, and
  // then only on a yes.
  if (rate > 0.0f && 1.0f / rate < clock - p.lastEventTime) {
    p.lastEventTime = clock;
    if (lv::RandomYesNo()) p.velocity.z = lv::Rand01() * 2.0f - 1.0f;
  }
}

// ---- ZQ_RainConstructor

ZQ_RainConstructor::ZQ_RainConstructor() {
  // Stored straight: the description keeps the cache of its construction; copies bind anew.
  direction.value = 270;
  wobbleAmplitude.SetValue(0, nullptr);
  flowSpeed = 2000.0f;
  scaleMin = 0.5f;
  scaleMax = 1.0f;
  alignToDirection.value = 1;
  // 4.712389 is 270 degrees in radians.
  D3DXMatrixRotationZ(&rainRotation, 4.712389f);
}

void ZQ_RainConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_RainConstructor", 1);
  ZQ_FlowConstructor::WriteSection(stream);
}

void ZQ_RainConstructor::InitParticle(Particle& p) {
  ZQ_FlowConstructor::InitParticle(p);
  p.fade = lv::Rand01();
  // Again, so the colour follows the new fade.
  ZQ_FlowConstructor::ShapeParticle(p);
  // Flow has already turned the axes by 90 degrees for direction 270; another 270 completes the
  // circle, so sprites falling straight down stand upright. Direction 260 leaves a tilt of 10
  // degrees.
  if (alignToDirection.value != 0) {
    p.axisX = TurnedPoint(p.axisX, rainRotation);
    p.axisY = TurnedPoint(p.axisY, rainRotation);
  }
}

void ZQ_RainConstructor::UpdateParticle(Particle& p) {
  ZQ_FlowConstructor::UpdateParticle(p);
  // The pulse follows the movement because it may place the drop anew, and the colour then takes
  // up the resulting fade.
  lv::FadePulse(*this, p);
  UpdateColor(p);
}
