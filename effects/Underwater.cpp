/*
 * Shows a slide as if through moving water: background and objects are drawn into a scene texture,
 * which is then drawn to the screen through a bump map that shifts its texture coordinates. In
 * each frame DrawBackground redirects the device to the scene texture, DrawObjects adds to it,
 * DrawBorders returns to the saved target and draws the distorted quad, and DrawFadeQuad blends
 * over the result. This order matters, because redirected_ and the saved surfaces carry the
 * device's state from one step to the next. Advance moves the bump map over the picture. The scene
 * texture lives in the default pool, so ReleaseTargets must run before a device reset and
 * ApplyDefaultStates makes the texture again.
 */
#include "effects/Underwater.h"

#include <memory>
#include <d3dx9.h>

#include <array>
#include <cstring>

#include "document/SceneDocument.h"
#include "effects/UnderwaterMath.h"
#include "render/Device.h"
#include "render/QuadBuilders.h"
#include "render/ReferenceView.h"
#include "render/SafeRelease.h"

namespace {

// Texture stage states are DWORDs, so a float has to be passed as its bit pattern: 1.0f becomes
// 0x3F800000. A plain cast would turn 0.01f into 0.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The scene texture's margin: its outermost hundredth on every side is not shown.
constexpr float kSceneMargin = 0.01f;

}  // namespace

// ---------------------------------------------------------------- FakeUndervater

FakeUndervater::FakeUndervater() { InitScreenQuad(targetRect); }

FakeUndervater* FakeUndervater::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<FakeUndervater> effect(new FakeUndervater());
  effect->renderer = new ZQ_ABRenderImpl<FakeUndervater>(effect.get());
  effect->Build(backgroundName);
  return effect.release();
}

// Detaching comes first because it recognises this effect's bindings by comparing them with
// sceneTexture and bumpTexture and returns to savedTarget; once these are released and nulled it
// could not do so.
FakeUndervater::~FakeUndervater() {
  DetachFromDevice();
  sceneQuad.ReleaseVertexBuffer();
  SafeRelease(&savedDepthStencil);
  SafeRelease(&savedTarget);
  SafeRelease(&sceneTexture);
  SafeRelease(&bumpTexture);
}

void FakeUndervater::Build(const std::wstring& backgroundName) {
  EmbeddedFile file;
  file.fileName = backgroundName;
  TextureInfo info;
  file.Resolve(info);
  background = info;
  SetFittedTexturedQuad(backgroundQuad, background);
  // Without a bump map the quad gets no vertex buffer and no bars or markers are made.
  // DrawDistortedScene tests for both resources, so such an effect shows a cleared screen.
  if (FAILED(CreateBumpTexture())) return;

  sceneQuad.CreateVertexBuffer(4);
  if (sceneQuad.LockVertices()) {
    const float h = lv::kSceneQuadHalf, lo = kSceneMargin, hi = 1.0f - kSceneMargin;
    // Triangle strip order: lower left, upper left, lower right, upper right. The upper corners
    // take the low v because texture rows run downwards.
    const float corners[4][4] = {{-h, -h, lo, hi}, {-h, h, lo, lo}, {h, -h, hi, hi}, {h, h, hi, lo}};
    for (int k = 0; k < 4; ++k) {
      DX_V::PNTex2& v = sceneQuad.vertices[k];
      // Clears the fields not set below, among them u1 and v1, which hold nothing useful until
      // Advance writes them.
      v = DX_V::PNTex2{};
      v.x = corners[k][0];
      v.y = corners[k][1];
      v.ny = 1.0f;
      v.u2 = corners[k][2];
      v.v2 = corners[k][3];
    }
    sceneQuad.UnlockVertices();
  }
  CreateBarsAndMarkers();
}

namespace {

// The bump pattern depends on nothing: made once per device and kept in the screen's cache.
IDirect3DTexture9* MakeBumpTexture() {
  IDirect3DDevice9* d = CurrentDevice;
  const UINT size = lv::kUnderwaterBumpSize;
  IDirect3DTexture9* made = nullptr;
  // V8U8 holds two signed bytes per texel, as a bump map needs. The managed pool lets the texture
  // outlive a device reset, so ReleaseTargets can leave it alone.
  if (!d || FAILED(d->CreateTexture(size, size, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &made, nullptr)) || !made)
    return nullptr;
  D3DLOCKED_RECT locked;
  if (FAILED(made->LockRect(0, &locked, nullptr, 0))) {
    // An unfilled texture would shift the picture by whatever it holds.
    SafeRelease(&made);
    return nullptr;
  }
  // The pattern depends on i + j only.
  std::array<lv::BumpTexel, 2 * lv::kUnderwaterBumpSize - 1> diagonal;
  // For a size n the sums i + j run from 0 to 2n - 2, hence 2n - 1 entries. With n = 4 there are
  // 7, and the texels (1, 2) and (3, 0) both read entry 3. The row argument stays 0, so s alone is
  // the sum.
  for (uint32_t s = 0; s < diagonal.size(); ++s) diagonal[s] = lv::UnderwaterBumpTexel(s, 0);
  for (uint32_t j = 0; j < size; ++j) {
    // Rows are Pitch bytes apart, which can be more than the 2 * size bytes they use.
    int8_t* row = reinterpret_cast<int8_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(j) * locked.Pitch);
    for (uint32_t i = 0; i < size; ++i) {
      // In memory the u byte of a V8U8 texel comes before the v byte.
      row[2 * i] = diagonal[i + j].u;
      row[2 * i + 1] = diagonal[i + j].v;
    }
  }
  made->UnlockRect(0);
  return made;
}

// The caller owns the returned reference: CreateBumpTexture keeps it in bumpTexture, while
// PrepareAhead releases it at once and only wants the texture made. The name is the cache key, so
// no other made texture may use it.
IDirect3DTexture9* CachedBumpTexture() {
  return ResourceManager::GetMadeTexture(CurrentResourceManager, L"underwater bump", &MakeBumpTexture);
}

}  // namespace

HRESULT FakeUndervater::CreateBumpTexture() {
  SafeRelease(&bumpTexture);
  bumpTexture = CachedBumpTexture();
  return bumpTexture ? S_OK : E_FAIL;
}

void FakeUndervater::PrepareAhead() {
  IDirect3DTexture9* bump = CachedBumpTexture();
  SafeRelease(&bump);
}

// The target has a fixed width and a height that follows the picture's proportions within the
// device's limit. The target rectangle, the background quad and the reference view are updated
// even when the old texture is kept, so this must run again after the picture changes and before
// Layout, which reads targetRect.
HRESULT FakeUndervater::CreateSceneTarget() {
  IDirect3DDevice9* d = CurrentDevice;
  const uint32_t pw = LayoutPictureWidth(), ph = LayoutPictureHeight();
  D3DCAPS9 caps = {};
  const uint32_t maxHeight = d && SUCCEEDED(d->GetDeviceCaps(&caps)) ? caps.MaxTextureHeight : lv::kSceneTargetWidth;
  const uint32_t rtH = lv::SceneTargetHeight(pw, ph, maxHeight);
  MakeQuad(targetRect, static_cast<int32_t>(lv::kSceneTargetWidth), static_cast<int32_t>(rtH));
  UpdateQuadCorners(backgroundQuad, targetRect);

  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  const int32_t referenceWidth = lv::UnderwaterReferenceWidth(desc.Width, desc.Height);
  if (referenceWidth > 0)
    SetReferenceView(targetRect, referenceWidth, 1000, static_cast<int32_t>(pw), static_cast<int32_t>(ph));

  // The old texture may still be the render target or bound to a stage, so the device lets go of
  // it before it can be released.
  DetachFromDevice();
  // A target of that size is kept (the build makes it twice): every frame redraws all of it.
  D3DSURFACE_DESC held = {};
  if (sceneTexture && SUCCEEDED(sceneTexture->GetLevelDesc(0, &held)) && held.Width == lv::kSceneTargetWidth &&
      held.Height == rtH)
    return S_OK;
  SafeRelease(&sceneTexture);
  if (!d) return E_FAIL;
  // A render target has to be in the default pool. If this fails, sceneTexture stays null:
  // RenderBackgroundToTarget then does not redirect, the objects are skipped and the screen is
  // only cleared.
  return d->CreateTexture(lv::kSceneTargetWidth, rtH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                          &sceneTexture, nullptr);
}

void FakeUndervater::Layout(uint32_t W, uint32_t H) {
  // Stored before the size check, so a later call can repeat the layout with the same screen size
  // even if this one places nothing.
  screenWidth = W;
  screenHeight = H;
  const uint32_t pw = LayoutPictureWidth(), ph = LayoutPictureHeight();
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  const int32_t referenceWidth = lv::UnderwaterReferenceWidth(desc.Width, desc.Height);
  // A layout without size has nothing to place, and every step below divides by a size.
  if (W == 0 || H == 0 || pw == 0 || ph == 0 || referenceWidth == 0 || desc.Width == 0) {
    RestoreCamera();
    return;
  }

  ScreenQuad picture;
  if (stretch)
    MakeQuad(picture, static_cast<int32_t>(W), static_cast<int32_t>(H));
  else
    MakeFittedQuad(picture, pw, ph, static_cast<int32_t>(W), static_cast<int32_t>(H));

  SetReferenceView(targetRect, referenceWidth, 1000, static_cast<int32_t>(pw), static_cast<int32_t>(ph));
  ReferenceView& view = ReferenceView::Instance();
  // The scales turn screen pixels into units of a view 1000 wide. For a 1920 x 1080 screen and
  // back buffer, scaleX is 1000 / 1920 = 0.5208 and scaleY is (1000 / 1.7778) / 1080 = 0.5208.
  // They differ when W x H has other proportions than the back buffer.
  view.scaleX = 1000.0f / static_cast<float>(W);
  view.scaleY = (1000.0f / (static_cast<float>(desc.Width) / static_cast<float>(desc.Height))) / static_cast<float>(H);

  // Only the positions are rewritten, so the buffer must keep the texture coordinates that Build
  // and Advance put there.
  const std::array<lv::QuadPoint, 4> positions = lv::SceneQuadPositions(picture, W, H);
  if (sceneQuad.LockVertices()) {
    for (int k = 0; k < 4; ++k) {
      sceneQuad.vertices[k].x = positions[k].x;
      sceneQuad.vertices[k].y = positions[k].y;
      sceneQuad.vertices[k].z = 0.0f;
    }
    sceneQuad.UnlockVertices();
  }

  // The objects' view is 1000 high and as wide as the picture's proportions ask: 1777.8 for 1600 x
  // 900. Stretch is false here because the picture always fills the scene texture; stretching
  // happens where the scene quad is placed.
  SetupOrthoCamera(OrthoCamera::Instance(), 1000.0f * static_cast<float>(pw) / static_cast<float>(ph), 1000.0f,
                   targetRect, pw, ph, false);
  // SetupOrthoCamera has just put its own transforms on the device, but the scene quad's positions
  // are meant for the perspective camera, so that one is set last.
  RestoreCamera();
}

void FakeUndervater::Advance(float t) {
  // Only the first coordinate set moves, the one for the bump map. The scene's own coordinates in
  // u2 and v2 stay fixed, so the picture ripples without drifting.
  const std::array<lv::QuadPoint, 4> waves = lv::UnderwaterWaveCoords(t);
  if (!sceneQuad.LockVertices()) return;
  for (int k = 0; k < 4; ++k) {
    sceneQuad.vertices[k].u1 = waves[k].x;
    sceneQuad.vertices[k].v1 = waves[k].y;
  }
  sceneQuad.UnlockVertices();
}

bool FakeUndervater::TargetIsSceneSurface() const {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d || !sceneTexture) return false;
  IDirect3DSurface9* surface = nullptr;
  IDirect3DSurface9* current = nullptr;
  sceneTexture->GetSurfaceLevel(0, &surface);
  d->GetRenderTarget(0, &current);
  // Two nulls must not count as a match. Both getters add a reference, so both surfaces are
  // released whatever the result.
  const bool same = surface && current == surface;
  SafeRelease(&current);
  SafeRelease(&surface);
  return same;
}

void FakeUndervater::DetachFromDevice() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  if (TargetIsSceneSurface()) {
    IDirect3DSurface9* target = savedTarget;
    if (target) {
      // Balances the release below, which the back buffer from the other branch needs; without it
      // savedTarget would lose the reference it owns.
      target->AddRef();
    } else {
      d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target);
    }
    if (target) d->SetRenderTarget(0, target);
    d->SetDepthStencilSurface(savedDepthStencil);
    SafeRelease(&target);
  }
  redirected_ = false;
  for (DWORD stage = 0; stage < 2; ++stage) {
    IDirect3DBaseTexture9* bound = nullptr;
    d->GetTexture(stage, &bound);
    // A bound texture is kept alive by the device, so a default-pool texture left on a stage would
    // still exist at the reset. Textures of other owners stay bound.
    if (bound && (bound == sceneTexture || bound == bumpTexture)) d->SetTexture(stage, nullptr);
    SafeRelease(&bound);
  }
}

void FakeUndervater::RenderBackgroundToTarget() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d || !sceneTexture) return;
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(sceneTexture->GetSurfaceLevel(0, &surface)) || !surface) return;

  IDirect3DSurface9* current = nullptr;
  d->GetRenderTarget(0, &current);
  if (current != surface) {
    SafeRelease(&savedTarget);
    // The reference from GetRenderTarget passes to savedTarget, so current is not released in this
    // branch.
    savedTarget = current;
    SafeRelease(&savedDepthStencil);
    d->GetDepthStencilSurface(&savedDepthStencil);
  } else {
    // The last frame ended while drawing into the scene texture: the held surfaces are
    // still the ones to return to; saving the scene surface would keep every later frame in it.
    SafeRelease(&current);
  }
  // Having no surface to return to would leave the device stuck in the scene texture, so the back
  // buffer stands in, and without that either nothing is redirected.
  if (!savedTarget) d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &savedTarget);
  if (!savedTarget) {
    SafeRelease(&surface);
    return;
  }

  d->SetRenderTarget(0, surface);
  // Direct3D 9 wants a depth surface at least as large as the render target, which the screen's
  // need not be for this texture.
  d->SetDepthStencilSurface(nullptr);
  redirected_ = true;
  // Undoes the bump states that DrawDistortedScene left from the frame before, so the background
  // is drawn as a plain texture.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  DrawBackground();
  SafeRelease(&surface);
}

void FakeUndervater::DrawDistortedScene() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // Stage 0 contributes no colour of its own: its bump values, multiplied by the bump matrix, are
  // added to stage 1's coordinates, and stage 1 then outputs the scene texel found there.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The scene texture cannot be read while it is the render target, so the saved surfaces go back
  // before it is bound below.
  if (redirected_) {
    d->SetRenderTarget(0, savedTarget);
    d->SetDepthStencilSurface(savedDepthStencil);
    redirected_ = false;
  }
  // Clearing a depth buffer that is not there fails the whole clear.
  IDirect3DSurface9* depth = nullptr;
  const bool hasDepth = SUCCEEDED(d->GetDepthStencilSurface(&depth)) && depth;
  SafeRelease(&depth);
  // The area the quad does not cover stays black, which gives the letterbox look without drawing
  // the four bars.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | (hasDepth ? D3DCLEAR_ZBUFFER : 0), 0xff000000, 1.0f, 0);

  if (sceneTexture && bumpTexture && sceneQuad.vertexBuffer) {
    d->SetTexture(0, bumpTexture);
    d->SetTexture(1, sceneTexture);
    d->SetVertexShader(nullptr);
    d->SetFVF(DX_V::PNTex2::kFvf);
    d->SetStreamSource(0, sceneQuad.vertexBuffer, 0, sizeof(DX_V::PNTex2));
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  // The next frame draws into the scene texture, which must not be bound then.
  d->SetTexture(1, nullptr);
}

void FakeUndervater::ApplyDefaultStates() {
  if (IDirect3DDevice9* d = CurrentDevice) {
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    RestoreCamera();
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    for (DWORD s = 0; s < 2; ++s) {
      d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    // Stage 1 reads u2 and v2, while stage 0 keeps the set that Advance moves.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // The largest bump value, 1, shifts the lookup by 0.01 of the texture, exactly kSceneMargin.
    // At the quad's edge 0.01 - 0.01 = 0, so the shift does not reach past the picture's border.
    // Raising one of the two values means raising the other.
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(0.01f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(0.01f));
    for (DWORD s = 0; s < 2; ++s) {
      // Wrapping repeats the bump pattern when the wave coordinates leave 0..1.
      d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  }
  CreateSceneTarget();
}

// The saved surfaces belong to the device's old back buffer and depth buffer, and references to
// them would make a reset fail just as the scene texture would.
void FakeUndervater::ReleaseTargets() {
  if (!savedTarget && !savedDepthStencil && !sceneTexture) return;
  DetachFromDevice();
  SafeRelease(&savedTarget);
  SafeRelease(&savedDepthStencil);
  SafeRelease(&sceneTexture);
}

void FakeUndervater::RestoreCamera() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  D3DXMATRIX world, view, projection;
  D3DXMatrixIdentity(&world);
  const D3DXVECTOR3 eye(0, 0, -100), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // With the eye 100 units away and a field of view of 1 radian, the plane z = 0 shows 100 *
  // tan(0.5) = 54.6 units to each side of the centre. The aspect is 1 whatever the screen's shape,
  // so the scene quad's positions have to account for the proportions themselves.
  D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 1.0f, 3000.0f);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &projection);
}

// ---------------------------------------------------------------- renderer

template <>
void ZQ_ABRenderImpl<FakeUndervater>::RenderHighlight(ColorQuad&, bool, int32_t) {}

// The camera is set again after the array draws, so whatever transforms they leave cannot affect
// later objects or the scene quad.
template <>
void ZQ_ABRenderImpl<FakeUndervater>::RenderSpriteArray(ZQ_SpriteArrayObj& object) {
  DrawSpriteArrayObject(object);
  Owner()->RestoreCamera();
}

template <>
void ZQ_ABRenderImpl<FakeUndervater>::Render3DArray(ArrayMesh& mesh) {
  Draw3DArrayObject(mesh);
  Owner()->RestoreCamera();
}

// ---------------------------------------------------------------- MutableAqua

MutableAqua::MutableAqua(const Slide& slide) {
  effect_ = FakeUndervater::Create(L"");
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  // The first layout stores the screen size while the fallback picture is in place. The slide's
  // picture then changes the proportions, so the target is made again before the second layout,
  // which depends on its rectangle.
  effect_->Layout(desc.Width, desc.Height);
  effect_->SetBackgroundTexture(slide.background);
  effect_->CreateSceneTarget();
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  // Ends by making the scene texture the mode draws with.
  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableAqua::Advance(float t) { effect_->Advance(t); }

void MutableAqua::DrawBackground() { effect_->RenderBackgroundToTarget(); }

void MutableAqua::DrawObjects() {
  // Without the scene texture the objects would land on the back buffer under the clear.
  if (effect_->Redirected()) effect_->RenderObjects(objects_);
}

void MutableAqua::DrawFadeQuad(ColorQuad& quad) {
  if (IDirect3DDevice9* d = CurrentDevice) {
    // The distorted pass leaves bump mapping on stage 0 and the scene lookup on stage 1; the fade
    // quad needs neither.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }
  effect_->DrawBar(quad);
}

void MutableAqua::DrawBorders() { effect_->DrawDistortedScene(); }

void MutableAqua::SetStretch(bool stretch) {
  effect_->stretch = stretch;
  // Stretching only moves the scene quad on the screen, so the scene texture need not be made
  // again.
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
}

void MutableAqua::ReleaseDeviceResources() { effect_->ReleaseTargets(); }

void MutableAqua::ApplyDefaultStates() { effect_->ApplyDefaultStates(); }
