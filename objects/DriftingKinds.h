#pragma once
// Sprite kinds whose sprites drift across the object's area: slanted god rays, wandering
// sparkles, a flow carried in one direction with a sideways wobble, and rain (a flow with
// rain defaults). God rays, sparkles and rain pulse in brightness.
#include <d3dx9math.h>

#include "objects/MediaParam.h"
#include "objects/ObjectConstructors.h"

struct Particle;

namespace lv {
// The brightness pulse: the fade moves by timeStep x fadeSpeed and turns at fadeMax; below
// fadeMin the sprite is set up afresh through the kind's InitParticle and turns there.
void FadePulse(ZQ_BaseSpriteProp& kind, Particle& p);
}  // namespace lv

class ZQ_GodRayConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_GodRayConstructor() = default;
  ZQ_GodRayConstructor(const ZQ_GodRayConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_GodRayConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);
  // As wide as size, as tall as the picture, the down axis slanted by rayAngle.
  void ShapeParticle(Particle& p) const;

  // Degrees; 90 and 270 give vertical rays.
  MediaParamT<unsigned> rayAngle{80u};
};

class ZQ_SparkleConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_SparkleConstructor() { viewFlag = true; }
  ZQ_SparkleConstructor(const ZQ_SparkleConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_SparkleConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);
};

class ZQ_FlowConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_FlowConstructor();
  // Copies the values, then binds direction again so the copy's cache follows them.
  ZQ_FlowConstructor(const ZQ_FlowConstructor& o);

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_FlowConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion) { ReadFields(stream, storedVersion); }
  // The own values (alignment only after version 1), then the base section.
  void ReadFields(ZQ_IOF_Virtual& stream, int32_t version);
  // A nested flow section: its header, then the fields gated by the header's version.
  void ReadSection(ZQ_IOF_Virtual& stream);
  // The flow section: header (version 2) and fields.
  void WriteSection(ZQ_IOF_Virtual& stream) const;

  // Refreshes the cache of direction and flowSpeed.
  void OnDirectionChanged(unsigned degrees);
  // Half sizes, colour, and the axes turned with the direction when aligned.
  void ShapeParticle(Particle& p) const;

  // Degrees: 0 drifts right, 90 up, 270 down.
  MediaParamT<unsigned> direction{0u};
  // Sideways speed at full wobble: value x 3.
  MediaFloat<unsigned> wobbleAmplitude;
  // Wobble changes per scaled second: value x 0.25; 0 never changes.
  MediaFloat<unsigned> wobbleRate;
  float flowSpeed = 0.0f;
  MediaParamT<int> alignToDirection{0};
  ParamLinkList flowLinks;
  // Cache: (flowSpeed, 0, 0, 0) and (0, 1, 0, 0) turned by flowRotation, a turn about Z by
  // 360 - direction degrees.
  D3DXVECTOR4 flowVelocity{0, 0, 0, 0};
  D3DXVECTOR4 flowSide{0, 0, 0, 0};
  D3DXMATRIX flowRotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

 private:
  void SetScales();
  void BindDirection();
};

class ZQ_RainConstructor : public ZQ_FlowConstructor {
 public:
  ZQ_RainConstructor();
  ZQ_RainConstructor(const ZQ_RainConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_RainConstructor(*this); }

  // The flow section, gated by its own header's version.
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { ZQ_FlowConstructor::ReadSection(stream); }

  // A quarter turn that undoes the alignment turn of a fall straight down.
  D3DXMATRIX rainRotation;
};
