#pragma once
// Sprite kinds that do not travel: lightning flashes that flicker and die away, grass
// blades swaying about their feet on the area's bottom edge, one still picture placed by a
// rectangle with a rotation and flips, and a still picture that sways about the middle of
// its bottom edge.
#include <d3dx9math.h>

#include "objects/MediaParam.h"
#include "objects/MediaRectangle.h"
#include "objects/ObjectConstructors.h"

struct Particle;

class ZQ_LightingConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_LightingConstructor();
  ZQ_LightingConstructor(const ZQ_LightingConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_LightingConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { ZQ_BaseSpriteProp::ReadSection(stream); }
};

class ZQ_GrassConstructor : public ZQ_BaseSpriteProp {
 public:
  ZQ_GrassConstructor() = default;
  ZQ_GrassConstructor(const ZQ_GrassConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void InitParticle(Particle& p) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_GrassConstructor(*this); }

  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);

  // Largest tilt to either side, degrees.
  float sway = 3.0f;
};

class ZQ_StatObjConstructor : public ZQ_BaseSpriteProp {
 public:
  // The centre at the middle of the reference picture.
  ZQ_StatObjConstructor();
  ZQ_StatObjConstructor(const ZQ_StatObjConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  // A sprite array marked static.
  ZQ_ABObj* CreateObject() override;
  // The placement's edges mapped onto the back buffer.
  ScreenQuad& GetScreenQuad(ScreenQuad& out) override;
  bool HitTest(float x, float y) override { return placement.Contains(x, y); }
  void InitParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_StatObjConstructor(*this); }

  // Placement, rotation and flips, then the base section.
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);
  // A nested still-picture section: its header (ignored), then its record.
  void ReadSection(ZQ_IOF_Virtual& stream);
  // The still-picture section: header (version 1) and record.
  void WriteSection(ZQ_IOF_Virtual& stream) const;

  // The centre places the picture; the edges receive its bounding box at set-up.
  MediaRectangle placement;
  // Degrees, counter-clockwise on the screen.
  MediaParamT<unsigned> rotation{0u};
  MediaParamT<int> flipVertical{0};
  MediaParamT<int> flipHorizontal{0};
  D3DXMATRIX rotationMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class ZQ_FlowerConstructor : public ZQ_StatObjConstructor {
 public:
  ZQ_FlowerConstructor() = default;
  ZQ_FlowerConstructor(const ZQ_FlowerConstructor&) = default;

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  void UpdateParticle(Particle& p) override;
  ZQ_BaseSpriteProp* Clone() override { return new ZQ_FlowerConstructor(*this); }

  // Sway first, then the still-picture section.
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);

  // Largest tilt to either side, degrees.
  float sway = 1.5f;
};
