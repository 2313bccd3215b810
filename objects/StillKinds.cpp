/*
 * Sets up and animates sprites that stay in place, and reads and writes their settings.
 * InitParticle prepares a Particle; where a kind has its own UpdateParticle, that then recomputes
 * fade, axes or position from the clock, so set-up has to come first. Grass and flower tilt a
 * picture by shearing its vertical axis and shifting its centre so that the foot stays put. The
 * flower builds on the still picture and needs the rotation matrix that its set-up stores. Fields
 * are read back in the order they are written.
 */
#include "objects/StillKinds.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "objects/Particle.h"
#include "objects/ReferenceAccess.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteAngles.h"
#include "objects/SpriteArray.h"
#include "render/ScreenQuad.h"
#include "render/Truncation.h"

namespace {

// These flags exist for their initialisers, which register the classes while the program starts.
// The names are the same strings that the writing methods put into the headers, so both places
// must change together.
const bool kLightingRegistered = RegisterReaderAtStartup<ZQ_LightingConstructor>(L"ZQ_LightingConstructor");
const bool kGrassRegistered = RegisterReaderAtStartup<ZQ_GrassConstructor>(L"ZQ_GrassConstructor");
const bool kStatObjRegistered = RegisterReaderAtStartup<ZQ_StatObjConstructor>(L"ZQ_StatObjConstructor");
const bool kFlowerRegistered = RegisterReaderAtStartup<ZQ_FlowerConstructor>(L"ZQ_FlowerConstructor");

void WriteHeader(ZQ_IOF_Virtual& stream, const wchar_t* className, int32_t version) {
  stream.WriteString(className);
  stream.WriteInt(version);
}

// D3DXVec3TransformCoord treats v as a point. The matrices passed here are pure rotations, so the
// result is a turned direction; a matrix with a translation would shift it as well.
D3DXVECTOR3 TurnedPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

// The shear of a blade or flower tilted a degrees from upright (90 + sway x sin).
float SwayShear(float a) { return lv::ShearOfSlant(180.0f - a); }

// edge / size as a float quotient; 0 when there is no size.
float EdgeFraction(int edge, int size) {
  return size == 0 ? 0.0f : static_cast<float>(edge) / static_cast<float>(size);
}

}  // namespace

// ---- ZQ_LightingConstructor

ZQ_LightingConstructor::ZQ_LightingConstructor() {
  blend.value = 1;
  viewFlag = true;
}

void ZQ_LightingConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_LightingConstructor", 1);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_LightingConstructor::InitParticle(Particle& p) {
  Particle::SizeByAspect(p, size.value);
  p.position = RandomPointInAreaInset(p);
  // Tilted up to 22.5 degrees either way, mirrored half of the time.
  const float tilt = lv::Rand01() * 0.7853982f - 0.3926991f;
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, tilt);
  const float s = lv::RandomYesNo() ? -1.0f : 1.0f;
  // Negating x before the turn mirrors the picture left to right, while axisY takes the same tilt
  // either way.
  p.axisX = TurnedPoint(D3DXVECTOR3(s, 0, 0), m);
  p.axisY = TurnedPoint(D3DXVECTOR3(0, 1, 0), m);
  p.fade = 0.0f;
}

// fade doubles as the state: exactly 0 is dark, anything else is a flash in progress.
// lastEventTime holds the moment of the last roll or the end of the last flash, and both waits are
// measured from it.
void ZQ_LightingConstructor::UpdateParticle(Particle& p) {
  if (p.fade != 0.0f) {
    // A flash dies away in a sixth of a second unless it flares again in place.
    p.fade = p.fade - timeStep * 6.0f;
    // If clock and timeStep advance alike, fade has dropped from 1 to about 1 - 0.15 x 6 = 0.1 at
    // this first roll, so a flash usually gets one chance to flare again before it is gone.
    if (clock - p.lastEventTime > 0.15f) {
      p.lastEventTime = clock;
      if (lv::RandomYesNo()) p.fade = 1.0f;
    }
  } else if (clock - p.lastEventTime > 1.0f) {
    p.lastEventTime = clock;
    if (lv::RandomYesNo()) {
      InitParticle(p);
      p.fade = 1.0f;
    }
  }
  // The clamp must give exactly 0, because a negative fade would keep the particle in the burning
  // branch. Resetting the time makes the dark second count from the end of the flash.
  if (p.fade < 0.0f) {
    p.fade = 0.0f;
    p.lastEventTime = clock;
  }
  UpdateColor(p);
}

// ---- ZQ_GrassConstructor

void ZQ_GrassConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  stream.ReadFloat(sway);
  ZQ_BaseSpriteProp::ReadSection(stream);
}

void ZQ_GrassConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_GrassConstructor", 1);
  stream.WriteFloat(sway);
  ZQ_BaseSpriteProp::WriteSection(stream);
}

// A blade does not travel, so two velocity components carry values that UpdateParticle reads back.
// halfHeight is used here but not set, so it must be filled in beforehand.
void ZQ_GrassConstructor::InitParticle(Particle& p) {
  const float l = GetAreaLeft(), r = GetAreaRight();
  p.position.x = l + lv::Rand01() * (r - l);
  p.position.y = GetAreaBottom() - p.halfHeight;
  p.velocity.z = p.position.x;  // the anchor
  p.velocity.y = lv::Rand01() * 1.5707964f;  // the phase
  p.axisX = lv::RandomYesNo() ? D3DXVECTOR3(-1, 0, 0) : D3DXVECTOR3(1, 0, 0);
}

void ZQ_GrassConstructor::UpdateParticle(Particle& p) {
  // The blade's place across the picture shifts its phase, so the blades sway in a wave;
  // without a reference width there is no place to take.
  const int w = lv::ReferenceWidth();
  // A blade at half the reference width gets 0.5 x 2 x pi, half a swing ahead of one at x = 0.
  const float place = w == 0 ? 0.0f : p.position.x / static_cast<float>(w) * 2.0f * 3.1415927f;
  const float a = std::sin(clock + p.velocity.y + place) * sway + 90.0f;
  const float c = SwayShear(a);
  // Only the x part of the axis changes, so the blade is sheared and keeps its height. With c =
  // 0.05 and halfHeight 50 the centre moves 2.5 left of the anchor, the foot lands back on it and
  // the top leans 5 to the left.
  p.axisY = D3DXVECTOR3(c, 1.0f, 0.0f);
  // The foot stays at the anchor while the top leans.
  p.position.x = p.velocity.z - c * p.halfHeight;
}

// ---- ZQ_StatObjConstructor

ZQ_StatObjConstructor::ZQ_StatObjConstructor() {
  placement.centerX.value = lv::ReferenceWidth() / 2;
  placement.centerY.value = lv::ReferenceHeight() / 2;
}

// Textures are resolved before the copy is made, so anything this stores in the object is copied
// too. Clone is virtual: a flower, which inherits this method, hands over a flower.
ZQ_ABObj* ZQ_StatObjConstructor::CreateObject() {
  ResolveTextures();
  auto* object = new ZQ_SpriteArrayObj(Clone());
  object->isStatic = 1;
  return object;
}

ScreenQuad& ZQ_StatObjConstructor::GetScreenQuad(ScreenQuad& out) {
  float sl, sr, st, sb;
  lv::ReferenceStage(&sl, &sr, &st, &sb);
  const int w = lv::ReferenceWidth(), h = lv::ReferenceHeight();
  // Each edge becomes a fraction of the reference size and is then laid over the stage. With width
  // 1000, left 250 and a stage from 100 to 500, xL is 100 + 0.25 x 400 = 200. A zero reference
  // width puts both side edges on sl.
  const float xL = sl + EdgeFraction(placement.left.value, w) * (sr - sl);
  const float xR = sl + EdgeFraction(placement.right.value, w) * (sr - sl);
  const float yT = st + EdgeFraction(placement.top.value, h) * (sb - st);
  const float yB = st + EdgeFraction(placement.bottom.value, h) * (sb - st);
  lv::SetScreenQuadCorners(out, xL, yT, xR, yB);
  return out;
}

void ZQ_StatObjConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  placement.Read(stream);
  stream.ReadUInt(rotation.value);
  uint32_t flip = 0;
  stream.ReadDword(flip);
  flipVertical.value = static_cast<int>(flip);
  stream.ReadDword(flip);
  flipHorizontal.value = static_cast<int>(flip);
  ZQ_BaseSpriteProp::ReadSection(stream);
}

// ReadEntry has to mean the still picture's own version even for a flower. If it were virtual, the
// flower's ReadEntry would call this method, which would call it again without end.
void ZQ_StatObjConstructor::ReadSection(ZQ_IOF_Virtual& stream) {
  std::wstring tag;
  int32_t version = 0;
  ReadSectionHeader(stream, tag, version);
  ReadEntry(stream, version);
}

void ZQ_StatObjConstructor::WriteSection(ZQ_IOF_Virtual& stream) const {
  WriteHeader(stream, L"ZQ_StatObjConstructor", 1);
  placement.Write(stream);
  stream.WriteUInt(rotation.value);
  stream.WriteDword(static_cast<uint32_t>(flipVertical.value));
  stream.WriteDword(static_cast<uint32_t>(flipHorizontal.value));
  ZQ_BaseSpriteProp::WriteSection(stream);
}

void ZQ_StatObjConstructor::WriteTo(ZQ_IOF_Virtual& stream) { WriteSection(stream); }

void ZQ_StatObjConstructor::InitParticle(Particle& p) {
  p.position.x = static_cast<float>(placement.centerX.value);
  p.position.y = static_cast<float>(placement.centerY.value);
  Particle::SizeByAspect(p, size.value);
  UpdateColor(p);
  // Flips are stored as negative half sizes. They come after SizeByAspect, which sets those sizes,
  // and they are the reason the bounding box below takes absolute values.
  if (flipHorizontal.value != 0) p.halfWidth = -p.halfWidth;
  if (flipVertical.value != 0) p.halfHeight = -p.halfHeight;
  // The angle is negated because y grows downwards: at 90 degrees axisX becomes (0, -1), pointing
  // up the screen. The matrix is kept as a member for the flower's UpdateParticle.
  D3DXMatrixRotationZ(&rotationMatrix, static_cast<float>(rotation.value) * (-3.1415927f / 180.0f));
  p.axisX = TurnedPoint(D3DXVECTOR3(1, 0, 0), rotationMatrix);
  p.axisY = TurnedPoint(D3DXVECTOR3(0, 1, 0), rotationMatrix);
  // The bounding box goes back into the placement, without notifying anybody.
  const D3DXVECTOR3& ax = p.axisX;
  const D3DXVECTOR3& ay = p.axisY;
  const float x = p.position.x, y = p.position.y, hw = p.halfWidth, hh = p.halfHeight;
  // Each half extent adds up what both axes contribute. A picture with half sizes 50 and 20,
  // centred on (100, 100) and turned by 90 degrees, gets left 80, right 120, top 50 and bottom
  // 150.
  placement.left.value = lv::TruncToInt32(x - std::fabs(ax.x * hw) - std::fabs(ay.x * hh));
  placement.right.value = lv::TruncToInt32(x + std::fabs(ax.x * hw) + std::fabs(ay.x * hh));
  placement.top.value = lv::TruncToInt32(y - std::fabs(ay.y * hh) - std::fabs(ax.y * hw));
  placement.bottom.value = lv::TruncToInt32(y + std::fabs(ay.y * hh) + std::fabs(ax.y * hw));
}

// ---- ZQ_FlowerConstructor

void ZQ_FlowerConstructor::ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
  stream.ReadFloat(sway);
  ZQ_StatObjConstructor::ReadSection(stream);
}

void ZQ_FlowerConstructor::WriteTo(ZQ_IOF_Virtual& stream) {
  WriteHeader(stream, L"ZQ_FlowerConstructor", 1);
  stream.WriteFloat(sway);
  ZQ_StatObjConstructor::WriteSection(stream);
}

void ZQ_FlowerConstructor::UpdateParticle(Particle& p) {
  const float a = std::sin(clock + p.velocity.y) * sway + 90.0f;
  const float c = SwayShear(a);
  // The shear is applied in the picture's own frame and then rotated, starting afresh from the
  // stored matrix, so no error builds up. The new axis is the upright one plus c times axisX,
  // which is why the centre moves back along axisX by halfHeight x c.
  p.axisY = TurnedPoint(D3DXVECTOR3(c, 1.0f, 0.0f), rotationMatrix);
  // The middle of the bottom edge stays where the upright picture has it.
  p.position.x = static_cast<float>(placement.centerX.value) - p.axisX.x * p.halfHeight * c;
  p.position.y = static_cast<float>(placement.centerY.value) - p.axisX.y * p.halfHeight * c;
}
