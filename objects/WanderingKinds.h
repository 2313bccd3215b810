#pragma once
// Sprite kinds that wander inside the object's area with random changes of speed: fish
// that turn back once they have left it sideways, ghosts (fish that pulse and are reborn),
// birds (fish that never slow below 70 % of their top speed) and slowly turning fog puffs.
#include "objects/ObjectConstructors.h"

struct Particle;

class ZQ_FishConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_FishConstructor() = default;
  ZQ_FishConstructor(const ZQ_FishConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_FishConstructor(*this); }

  // The two speeds, then the base section.
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);
  // A nested fish section: its header (ignored), then the fish record.
  void ReadSection(ZQ_IOF_Virtual& stream);
  // The fish section: header (version 1) and record.
  void WriteSection(ZQ_IOF_Virtual& stream) const;
  // Half sizes, colour, and the picture mirrored while swimming to the left.
  void ShapeParticle(Particle& p) const;

  // Largest speeds, reference pixels per scaled second.
  float maxSpeedX = 80.0f;
  float maxSpeedY = 50.0f;
};

class ZQ_GhostConstructor : public ZQ_FishConstructor {
 public:
  ZQ_GhostConstructor();
  ZQ_GhostConstructor(const ZQ_GhostConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_GhostConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { ZQ_FishConstructor::ReadSection(stream); }
};

class ZQ_BirdConstructor : public ZQ_FishConstructor {
 public:
  ZQ_BirdConstructor() = default;
  ZQ_BirdConstructor(const ZQ_BirdConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_BirdConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { ZQ_FishConstructor::ReadSection(stream); }
};

class ZQ_FogConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_FogConstructor();
  ZQ_FogConstructor(const ZQ_FogConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_FogConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);

  float maxSpeedX = 40.0f;
  float maxSpeedY = 40.0f;
};
