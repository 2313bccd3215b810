#pragma once
// The runtime object of every sprite description: a swarm of textured quads drawn with
// one indexed draw, one Particle per sprite, with strip and multi-frame pictures.
#include <d3d9.h>

#include <vector>

#include "objects/ABObj.h"
#include "objects/MediaParam.h"
#include "objects/Particle.h"
#include "render/MeshLayers.h"
#include "render/SafeRelease.h"
#include "render/VertexFormats.h"

struct ResourceKey;
class ZQ_BaseSpriteProp;

namespace lv {
// Aspect (height / width) of the picture set under key in the current texture table; 1
// when there is no table or the set holds no texture.
float PictureAspect(const ResourceKey& key);
}  // namespace lv

// An indexed mesh of quads: 4 vertices and 6 indices per sprite.
template <class V>
class ZQ_SpriteArrayT : public ZQ_IndexedMesh<V> {
 public:
  // Buffers for n sprites (none for 0 or when creation fails); indices written once.
  void Create(unsigned n);
};

// A picture with several frames on top of a mesh layer.
template <class M>
class AnimatedTexture : public M {
 public:
  AnimatedTexture() = default;
  ~AnimatedTexture() { ReleaseTextures(); }

  // One frame step at most, when the current frame's time has passed.
  void AdvanceFrame(float clock);
  // The frame to draw; null when the frame has no texture.
  IDirect3DTexture9* CurrentTexture() const {
    return frameIndex < textures.size() ? textures[frameIndex] : nullptr;
  }
  void ReleaseTextures();

  std::vector<IDirect3DTexture9*> textures;
  std::vector<float> frameTimes;
  int32_t width = 0;
  int32_t height = 0;
  float aspect = 1.0f;
  uint32_t frameIndex = 0;
  float frameSwitchTime = 0.0f;
};

using SpriteMesh = ZQ_SpriteArrayT<DX_V::PCT>;

class ZQ_SpriteArrayObj : public AnimatedTexture<SpriteMesh>, public ZQ_ABObj {
 public:
  // Takes ownership of the description copy.
  explicit ZQ_SpriteArrayObj(ZQ_BaseSpriteProp* copy);
  ~ZQ_SpriteArrayObj() override;

  void Render(ZQ_ABRender& renderer) override;
  void RenderHighlight(ZQ_ABRender& renderer, int32_t state) override;
  void Update(float t) override;
  void Restart() override;
  bool HitTest(POINT point) override;

  // Rebuilds the buffers for n sprites and adds particles until there are n.
  void OnCountChanged(unsigned n);
  // The overlay picture with a reference for the caller, or null.
  IDirect3DTexture9* GetOverlayTexture() const;

  ZQ_BaseSpriteProp* Description() const;

  // One sprite's quad in corner order bottom-left, top-left, bottom-right, top-right.
  static void WriteParticleQuad(DX_V::PCT* v, const Particle& p, float u0, float u1);
  // The strip's u range for this frame, stepping the strip when its time has come.
  void StripRange(float* u0, float* u1);

  ParamLinkList descriptionLinks;
  ParamLinkList countLinks;
  std::vector<Particle> particles;
  IDirect3DTexture9* overlayTexture = nullptr;
  uint32_t stripFrame = 0;
  float stripSwitchTime = 0.0f;
  int32_t isStatic = 0;
};
