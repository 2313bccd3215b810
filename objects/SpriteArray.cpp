/*
 * Turns a sprite description into drawable quads. The constructor takes references to the pictures
 * and binds the sprite count to OnCountChanged, which sizes the buffers and creates the missing
 * particles. On each Update the description moves the particles, their quads are rewritten into
 * the locked vertex buffer, and the frame picture may step. The description's clock has to advance
 * before strip and frame timing are read, as both compare against it.
 */
#include "objects/SpriteArray.h"

#include <algorithm>

#include "document/DocResManager.h"
#include "objects/ObjectConstructors.h"
#include "objects/SceneRandom.h"
#include "render/Device.h"
#include "render/QuadLimits.h"
#include "render/QuadBuilders.h"
#include "render/ScreenQuad.h"

namespace lv {

namespace {
// The set under key, or null without a texture table.
TextureSet* FindSet(const ResourceKey& key) {
  return CurrentDocResManager ? &CurrentDocResManager->GetTextureSet(key) : nullptr;
}
}  // namespace

float PictureAspect(const ResourceKey& key) {
  const TextureSet* set = FindSet(key);
  return set && !set->textures.empty() ? set->aspect : 1.0f;
}

}  // namespace lv

namespace {
// Sprite j's indices: 4j, 4j+1, 4j+2, 4j+2, 4j+1, 4j+3.
void WriteSpriteIndices(uint16_t* indices, unsigned quads) {
  // Sprite 1 gets 4, 5, 6, 6, 5, 7. Indices are 16-bit, so quads must not exceed 16384 (65536
  // vertices) or they would wrap round to the first sprites.
  for (unsigned j = 0; j < quads; ++j) {
    const uint16_t b = static_cast<uint16_t>(4 * j);
    uint16_t* q = indices + 6 * j;
    q[0] = b, q[1] = b + 1, q[2] = b + 2, q[3] = b + 2, q[4] = b + 1, q[5] = b + 3;
  }
}
}  // namespace

template <class V>
void ZQ_SpriteArrayT<V>::Create(unsigned n) {
  n = lv::CapQuadCount(n);
  this->ReleaseVertexBuffer();
  // Stores the vertex count even when no buffer can be made (always so for 0).
  if (n > 0) {
    this->CreateVertexBuffer(4 * n);
  } else {
    this->vertexCount = 0;
  }
  this->primitiveType = D3DPT_TRIANGLELIST;
  this->primitiveCount = 0;
  this->triangleCount = 2 * n;
  this->ReleaseIndexBuffer();
  if (n == 0) return;
  // 16 bytes per triangle, 32 per sprite, of which its 6 indices use 12.
  this->CreateIndexBuffer(8 * 2 * n);
  if (this->LockIndices()) {
    WriteSpriteIndices(this->indices, n);
    this->UnlockIndices();
  }
}

template class ZQ_SpriteArrayT<DX_V::PCT>;

template <class M>
void AnimatedTexture<M>::AdvanceFrame(float clock) {
  // The index runs over the frames that have both a time and a texture: a frame past the
  // last texture would draw untextured.
  const size_t frames = std::min(frameTimes.size(), textures.size());
  if (frames == 0) return;
  if (frameIndex >= frames) frameIndex = 0;
  // The switch time becomes the clock itself, so lateness is not carried over: with frame time 0.1
  // and last switch 2.0, a clock of 2.15 steps once and the next frame counts from 2.15.
  if (frameTimes[frameIndex] < clock - frameSwitchTime) {
    frameSwitchTime = clock;
    frameIndex = static_cast<uint32_t>((frameIndex + 1) % frames);
  }
}

template <class M>
void AnimatedTexture<M>::ReleaseTextures() {
  for (IDirect3DTexture9*& t : textures) SafeRelease(&t);
  textures.clear();
}

template class AnimatedTexture<SpriteMesh>;

ZQ_SpriteArrayObj::ZQ_SpriteArrayObj(ZQ_BaseSpriteProp* copy) {
  description = copy;
  if (ZQ_DocResManager* table = CurrentDocResManager) {
    TextureSet& set = table->GetTextureSet(copy->imageKey);
    for (IDirect3DTexture9* t : set.textures) {
      if (t) t->AddRef();
      // Null textures are kept as well, so that index i still matches frameTimes[i].
      textures.push_back(t);
    }
    frameTimes = set.frameTimes;
    width = set.width;
    height = set.height;
    aspect = set.textures.empty() ? 1.0f : set.aspect;
    if (!copy->overlayKey.name.empty()) {
      TextureSet& over = table->GetTextureSet(copy->overlayKey);
      if (!over.textures.empty() && over.textures[0]) {
        overlayTexture = over.textures[0];
        overlayTexture->AddRef();
      }
    }
  }
  // The copy is owned through descriptionLinks, declared before countLinks and therefore destroyed
  // after it.
  descriptionLinks.SetOwner(copy, true);
  countLinks.SetOwner(this, false);
  ZQ_FunLightCtrl<unsigned, ZQ_SpriteArrayObj>::Bind(countLinks, &ZQ_SpriteArrayObj::OnCountChanged, copy->count);
}

ZQ_SpriteArrayObj::~ZQ_SpriteArrayObj() {
  particles.clear();
  SafeRelease(&overlayTexture);
  // Members go next: the count binding leaves the copy's count, then the copy is deleted.
}

ZQ_BaseSpriteProp* ZQ_SpriteArrayObj::Description() const { return static_cast<ZQ_BaseSpriteProp*>(description); }

void ZQ_SpriteArrayObj::OnCountChanged(unsigned n) {
  n = lv::CapQuadCount(n);
  ZQ_BaseSpriteProp* d = Description();
  ReleaseVertexBuffer();
  Create(n);
  if (particles.capacity() < n) particles.reserve(n);
  // Particles are only added. Going from 50 sprites to 20 keeps all 50, and a return to 50 creates
  // none and draws no random number.
  while (particles.size() < n) {
    Particle p;
    Particle::Init(p, *d);
    p.lastEventTime = 0.0f;
    p.fade = 1.0f;
    // One draw picks whether the fade starts upwards or downwards. It falls between the scale draw
    // in Init and those of InitParticle, an order that scripted draws depend on.
    p.fadeSpeed = d->fadeSpeed * ((lv::SceneRand() & 1) ? -1.0f : 1.0f);
    d->UpdateColor(p);
    particles.push_back(p);
    // Runs last, on the stored element, so a kind can override any default set above.
    d->InitParticle(particles.back());
  }
}

void ZQ_SpriteArrayObj::WriteParticleQuad(DX_V::PCT* v, const Particle& p, float u0, float u1) {
  // With position (100, 100) and half sizes 20 and 10, c is (80, 90) and c + across (120, 90). A
  // half width of -20 swaps these two while u stays put, which mirrors the picture.
  const D3DXVECTOR3 c = Particle::Corner(p);
  const D3DXVECTOR3 across = p.axisX * (2.0f * p.halfWidth);
  const D3DXVECTOR3 down = p.axisY * (2.0f * p.halfHeight);
  const D3DXVECTOR3 corners[4] = {c + down, c, c + across + down, c + across};
  const float us[4] = {u0, u0, u1, u1};
  const float vs[4] = {1.0f, 0.0f, 1.0f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    v[k].x = corners[k].x;
    v[k].y = corners[k].y;
    v[k].z = corners[k].z;
    v[k].diffuse = p.color;
    v[k].u = us[k];
    v[k].v = vs[k];
  }
}

void ZQ_SpriteArrayObj::StripRange(float* u0, float* u1) {
  const ZQ_BaseSpriteProp* d = Description();
  const unsigned frames = d->StripFrameCount();
  // The frame count can drop below the stored frame when the description changes.
  if (stripFrame >= frames) stripFrame = 0;
  const float s = 1.0f / static_cast<float>(frames);
  // A rate of 0 never advances.
  if (d->stripRate != 0.0f && 1.0f / d->stripRate < d->lastTime - stripSwitchTime) {
    stripFrame = (stripFrame + 1) % frames;
    // Update calls this once per sprite. With a positive rate, the first call that steps leaves a
    // difference of 0 for the rest, so the strip moves once per update and all sprites show the
    // same frame.
    stripSwitchTime = d->lastTime;
  }
  *u0 = static_cast<float>(stripFrame) * s;
  *u1 = static_cast<float>(stripFrame + 1) * s;
}

void ZQ_SpriteArrayObj::Update(float t) {
  ZQ_BaseSpriteProp* d = Description();
  const unsigned n = d->SpriteCount();
  // Buffers that do not match the current count skip the whole update, clock included; writing n
  // quads could otherwise run past the vertex buffer.
  if (vertexCount / 4 != n) return;
  if (LockVertices()) {
    d->UpdateSpeed(t);
    // Particles beyond n keep moving too, though only the first n are written as quads.
    for (Particle& p : particles) d->UpdateParticle(p);
    for (unsigned i = 0; i < n && i < particles.size(); ++i) {
      float u0 = 0.0f, u1 = 1.0f;
      if (d->stripEnabled) StripRange(&u0, &u1);
      WriteParticleQuad(vertices + 4 * i, particles[i], u0, u1);
    }
    UnlockVertices();
  }
  // Reached even when the lock fails; the clock then has not moved.
  AdvanceFrame(d->clock);
  UpdateTransforms(nullptr);
}

void ZQ_SpriteArrayObj::Render(ZQ_ABRender& renderer) { renderer.RenderSpriteArray(*this); }

void ZQ_SpriteArrayObj::RenderHighlight(ZQ_ABRender& renderer, int32_t state) {
  ZQ_SimpleMesh<DX_V::ColorP> quad;
  ScreenQuad area;
  SetColorQuad(quad, 0x88000000, Description()->GetScreenQuad(area));
  renderer.RenderHighlight(quad, isStatic != 0, state);
}

void ZQ_SpriteArrayObj::Restart() { Description()->SyncPixelArea(); }

// Tests the description's area, so a point between sprites can also hit.
bool ZQ_SpriteArrayObj::HitTest(POINT point) {
  return Description()->HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}

IDirect3DTexture9* ZQ_SpriteArrayObj::GetOverlayTexture() const {
  if (overlayTexture) overlayTexture->AddRef();
  return overlayTexture;
}
