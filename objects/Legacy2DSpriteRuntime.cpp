/*
 * Runs and draws the legacy swarm. The constructor takes over a description, loads its pictures
 * and sets up one record and one quad per sprite. Update then advances the clock, the records, the
 * vertex buffer and the picture frame in that order, and Draw issues the quads. Records live in
 * reference pixels; ScreenAxes maps them onto the stage for both drawing and hit testing. Records
 * and clock point into the description's parameters, so the object keeps that description for as
 * long as it uses them.
 */
#include "objects/Legacy2DSpriteRuntime.h"

#include <algorithm>
#include <cmath>

#include "objects/Particle.h"
#include "objects/ReferenceAccess.h"
#include "objects/SceneRandom.h"
#include "render/Device.h"
#include "render/QuadLimits.h"
#include "render/SafeRelease.h"
#include "render/Truncation.h"

namespace {

// Size between sizeMin and sizeMax; the difference is signed, so a sizeMin above sizeMax
// shrinks towards sizeMax instead of wrapping round to about 4e9.
float SpriteSize(const LegacySprite& r) {
  const LegacySpriteParams& p = *r.params;
  const float lo = static_cast<float>(p.sizeMin), hi = static_cast<float>(p.sizeMax);
  // Sizes 60 and 120 with a factor of 0.5 give 90.
  return lo + (hi - lo) * r.sizeFactor;
}

// D3DCOLOR from a COLORREF's red, green and blue bytes and an alpha byte.
D3DCOLOR SpriteColor(uint32_t colorRef, uint32_t alpha) {
  // A COLORREF keeps red in its lowest byte and D3DCOLOR keeps blue there, so the two swap:
  // 0x0000FF with alpha 255 becomes 0xFFFF0000.
  const uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  return (alpha << 24) | (r << 16) | (g << 8) | b;
}

// The record's centre and half axes on the back buffer.
void ScreenAxes(const LegacySprite& r, D3DXVECTOR3* c, D3DXVECTOR3* x, D3DXVECTOR3* y) {
  const LegacySpriteParams& p = *r.params;
  float sl, sr, st, sb;
  lv::ReferenceStage(&sl, &sr, &st, &sb);
  const float w = static_cast<float>(lv::ReferenceWidth()), h = static_cast<float>(lv::ReferenceHeight());
  c->x = sl + (sr - sl) * (r.position.x / w);
  c->y = st + (sb - st) * (r.position.y / h);
  c->z = r.position.z;
  *x = r.axisX * (r.halfWidth * static_cast<float>(p.mirrorX));
  *y = r.axisY * (r.halfHeight * static_cast<float>(p.mirrorY));
  // The axes shrink by the same ratio as the centre: a reference width of 1000 on a stage 500 wide
  // halves every x part. Scaling x and y parts separately stretches a turned sprite just as the
  // picture is stretched.
  const float kx = (sr - sl) / w, ky = (sb - st) / h;
  x->x *= kx, y->x *= kx;
  x->y *= ky, y->y *= ky;
}

}  // namespace

// ---- clock and records

void ZQ_UP_AnimationCtrl::Update(float now) {
  timeStep = now - lastTime;
  if (timeStep > 1.0f || timeStep < 0.0f) timeStep = 0.0f;
  // Taken over even when the step was dropped, so the next update measures from the new time.
  lastTime = now;
}

void LegacySprite::Init(LegacySprite& r, const LegacySpriteParams& p, float aspect) {
  // Set first, because UpdateSize reads the parameters through the record.
  r.params = &p;
  r.drift = r.heading = r.position = D3DXVECTOR3(0, 0, 0);
  r.aspect = aspect;
  r.color = SpriteColor(p.color, 255);
  r.sizeFactor = lv::Rand01();
  r.skew = 0.0f;
  if (p.fadeEnabled != 0) {
    const float lo = static_cast<float>(p.fadeMin), hi = static_cast<float>(p.fadeMax);
    // Starts anywhere between the two limits, so fading sprites do not pulse together.
    r.alpha = lo + lv::Rand01() * (hi - lo);
  } else {
    r.alpha = 255.0f;
  }
  r.fadeSpeed = p.fadeSpeed * (lv::RandomYesNo() ? -1.0f : 1.0f);
  r.axisX = D3DXVECTOR3(1, 0, 0);
  r.axisY = D3DXVECTOR3(0, 1, 0);
  // The halves are ready before a behaviour's Reset sees the record, while the texture rectangle
  // is set after it and overrides what Reset put there.
  UpdateSize(r);
  if (r.behaviour) r.behaviour->Reset(r);
  r.uMin = 0.01f, r.uMax = 0.99f, r.vMin = 0.01f, r.vMax = 0.99f;
}

void LegacySprite::UpdateSize(LegacySprite& r) {
  const LegacySpriteParams& p = *r.params;
  // Worked out afresh from the size each time, so the strip factors below do not pile up from
  // frame to frame.
  lv::HalvesByAspect(SpriteSize(r) * 0.5f, r.aspect, r.halfWidth, r.halfHeight);
  if (p.stripEnabled != 0) {
    r.halfHeight *= static_cast<float>(p.stripFrames);
    r.halfWidth *= static_cast<float>(p.stripRows);
  }
}

float LegacySprite::MotionFactor(const LegacySprite& r) {
  const uint32_t largest = r.params->sizeMax;
  // Smaller sprites move more slowly: size 60 with a largest of 120 moves at half speed.
  return largest == 0 ? 1.0f : SpriteSize(r) / static_cast<float>(largest);
}

void LegacySprite::Update(LegacySprite& r, const ZQ_UP_AnimationCtrl& clock) {
  const LegacySpriteParams& p = *r.params;
  const float t = clock.lastTime, dt = clock.timeStep;
  const float k = MotionFactor(r);
  // Without a behaviour a sprite stands still.
  const D3DXVECTOR2 v = r.behaviour ? r.behaviour->Velocity(r.heading) : D3DXVECTOR2(0, 0);
  // Uses the heading from before this frame's Step.
  r.position.x += v.x * k * dt;
  r.position.y += v.y * k * dt;
  if (p.stripEnabled == 1 && r.behaviour) r.behaviour->AnimateStrip(r, t, dt);
  // Comes before Step so that a behaviour finds the current half sizes.
  UpdateSize(r);
  if (r.behaviour) r.behaviour->Step(r, dt);
  // Held to a byte: an alpha outside 0..255 would wrap round.
  const double a = static_cast<double>(p.alpha) / 255.0 * static_cast<double>(r.alpha);
  // Both alphas run from 0 to 255, so the product is divided by 255 once: 128 and 127.5 give 64.
  r.color = SpriteColor(p.color, lv::TruncClamp8(a));
  if (r.behaviour) r.behaviour->AfterUpdate(r, clock);
}

// ---- ZQ_2D_Sprites

ZQ_2D_Sprites::ZQ_2D_Sprites(ZQ_2D_Sprites_Constructor* copy) : ownedDescription(copy) {
  // Points at the copy that ownedDescription already holds; InitVertices reads the count through
  // that owner.
  description = copy;
  const LegacySpriteParams& p = copy->parameters;
  clock.reset(new ZQ_UP_AnimationCtrl(p));
  InitVertices();

  ResourceManager::GetTexture(copy->imageSource, CurrentResourceManager, picture);
  SetTexture(picture.texture);
  if (!copy->frameSources.empty()) {
    for (const TextureRef& source : copy->frameSources) {
      frames.emplace_back();
      ResourceManager::GetTexture(source, CurrentResourceManager, frames.back());
    }
    // The first frame replaces the main picture, so the sprites created below take their aspect
    // from it.
    picture = frames[0];
    SetTexture(picture.texture);
  }
  if (copy->overlaySource.resId != 0) {
    TextureInfo overlay;
    ResourceManager::GetTexture(copy->overlaySource, CurrentResourceManager, overlay);
    AssignRef(&secondTexture, overlay.texture);
  }

  if (p.count > 0) {
    // The same cap as in InitVertices, so there is one quad for each record.
    const uint32_t n = lv::CapQuadCount(static_cast<uint32_t>(p.count));
    sprites.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      sprites.emplace_back(new LegacySprite());
      LegacySprite::Init(*sprites.back(), p, picture.aspect);
    }
  }
}

// Records go before the parameters they point to, and the plain pointer is cleared before its
// target is freed. The clock may go later because its destructor reads nothing.
ZQ_2D_Sprites::~ZQ_2D_Sprites() {
  sprites.clear();
  description = nullptr;
  ownedDescription.reset();
  clock.reset();
  frames.clear();
  SafeRelease(&secondTexture);
  picture.Reset();
}

void ZQ_2D_Sprites::InitVertices() {
  const int32_t count = Params().count;
  // A negative count must not reach the unsigned cast, where it would become a huge number.
  Build(count > 0 ? lv::CapQuadCount(static_cast<uint32_t>(count)) : 0u);
  if (!LockVertices()) return;
  for (uint32_t i = 0; i < QuadCount(); ++i) {
    DX_V::TexColorP* q = vertices + 4 * static_cast<size_t>(i);
    for (int c = 0; c < 4; ++c) {
      // All four corners lie in one point, so a quad covers nothing until the first WriteQuads.
      q[c].x = q[c].y = q[c].z = 0.0f;
      q[c].rhw = 1.0f;
      q[c].diffuse = 0xFFFFFFFF;
    }
    // The same rectangle as a record's default; WriteQuads rewrites it only for strips.
    WriteQuadTexCoords(q, 0.01f, 0.99f, 0.01f, 0.99f);
  }
  UnlockVertices();
}

void ZQ_2D_Sprites::Render(ZQ_ABRender& renderer) { renderer.Render2DSprites(*this); }

void ZQ_2D_Sprites::Update(float now) {
  clock->Update(now);
  for (const auto& record : sprites) LegacySprite::Update(*record, *clock);
  WriteQuads();
  AdvanceFrame(now);
}

void ZQ_2D_Sprites::WriteQuads() {
  if (!LockVertices()) return;
  const LegacySpriteParams& p = Params();
  // The smaller number bounds the loop, so neither the buffer nor the records are overrun if they
  // differ.
  const uint32_t n = std::min<uint32_t>(QuadCount(), static_cast<uint32_t>(sprites.size()));
  for (uint32_t i = 0; i < n; ++i) {
    const LegacySprite& r = *sprites[i];
    D3DXVECTOR3 c, x, y;
    ScreenAxes(r, &c, &x, &y);
    DX_V::TexColorP* q = vertices + 4 * static_cast<size_t>(i);
    WriteQuadCorners(q, c, x, y);
    if (r.skew != 0.0f) {
      // Added after ScreenAxes, so the skew counts in screen pixels, and along the sprite's own x
      // axis, so a turned sprite leans with its turn.
      const D3DXVECTOR3 shift = r.axisX * r.skew;
      for (int k : {1, 3}) {
        q[k].x += shift.x;
        q[k].y += shift.y;
        q[k].z += shift.z;
      }
    }
    for (int k = 0; k < 4; ++k) q[k].diffuse = r.color;
    if (p.stripEnabled == 1)
      SetQuadTexCoords(D3DXVECTOR2(r.uMin, r.uMax), *this, D3DXVECTOR2(r.vMin, r.vMax), i);
  }
  UnlockVertices();
}

void ZQ_2D_Sprites::AdvanceFrame(float now) {
  if (frames.empty()) return;
  const LegacySpriteParams& p = Params();
  const size_t index = static_cast<size_t>(frameIndex);
  // A frame without a stored duration holds.
  if (index >= p.frameTimes.size()) return;
  // A higher speed shortens the hold: a stored time of 2 at speed 4 lasts 0.5. One call advances
  // one frame at most, and a late call does not catch up.
  if (p.frameTimes[index] / p.speed < now - frameSwitchTime) {
    frameSwitchTime = now;
    frameIndex = static_cast<int32_t>((index + 1) % frames.size());
    SetTexture(frames[static_cast<size_t>(frameIndex)].texture);
  }
}

void ZQ_2D_Sprites::Draw() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // A count of 0 (or a failed creation) leaves no buffers: nothing to draw.
  const bool drawable = vertexBuffer && indexBuffer && triangleCount > 0;
  SetStreams();
  if (secondTexture) {
    // The second picture goes first and so lies underneath. The main pass then takes its colour
    // from the stage's first argument alone instead of modulating it.
    d->SetTexture(0, secondTexture);
    if (drawable) d->DrawIndexedPrimitive(primitiveType, 0, 0, vertexCount, 0, triangleCount);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  }
  d->SetRenderState(D3DRS_DESTBLEND, Params().blend == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  d->SetTexture(0, texture);
  if (drawable) d->DrawIndexedPrimitive(primitiveType, 0, 0, vertexCount, 0, triangleCount);
  // Puts back alpha blending and modulation, so the additive blend and the changed colour
  // operation do not carry over to what is drawn next.
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void ZQ_2D_Sprites::Restart() {
  for (const auto& record : sprites)
    if (record->behaviour) record->behaviour->Reset(*record);
}

bool ZQ_2D_Sprites::HitTest(POINT point) {
  if (sprites.size() != 1 || Params().placedFlag == 0) return false;
  float sx, sy;
  lv::ReferenceScale(&sx, &sy);
  const float px = static_cast<float>(point.x) * sx, py = static_cast<float>(point.y) * sy;
  D3DXVECTOR3 c, x, y;
  ScreenAxes(*sprites[0], &c, &x, &y);
  DX_V::TexColorP q[4];
  WriteQuadCorners(q, c, x, y);
  // Tests the upright box round the quad, so a turned sprite also answers in the corners of that
  // box.
  float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
  for (const DX_V::TexColorP& v : q) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  // Within half the box's extent of the centre on both axes: a box 100 wide centred at 200 takes x
  // strictly between 150 and 250.
  return x1 - x0 > 2.0f * std::fabs(c.x - px) && y1 - y0 > 2.0f * std::fabs(c.y - py);
}
