/*
 * Shows a slide as if seen through a glass ball that stands before a gradient or a picture.
 * RenderBackgroundToTarget redirects drawing into a screen-sized texture, so the background and
 * the objects drawn after it land there. DrawLens then goes back to the real back buffer, paints
 * the backdrop, bends the texture through a bump map onto a square, and adds highlights, mask,
 * stand and bars. The saved back buffer and depth surface link these two steps and are held just
 * between them. ApplyDefaultStates creates the textures drawn into, so it must run before the
 * first frame and again after ReleaseTargets.
 */
#include "effects/GlassBall.h"

#include <memory>
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "document/SceneDocument.h"
#include "effects/GlassBallMath.h"
#include "effects/LayoutMath.h"
#include "render/Device.h"
#include "render/QuadBuilders.h"
#include "render/ResourceQuads.h"
#include "render/SafeRelease.h"

namespace {

// A quarter of pi is a field of view of 45 degrees from top to bottom.
constexpr float kQuarterPi = 0.78539818f;

// Expects the corners in strip order: left bottom, left top, right bottom, right top. World y
// points up while v runs down the texture, so the bottom corners get v = 1.
void WriteShape(ZQ_SimpleMesh<DX_V::PTex2>& shape, const float (&xy)[4][2]) {
  if (!shape.LockVertices()) return;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    DX_V::PTex2& v = shape.vertices[k];
    v = {};
    v.x = xy[k][0];
    v.y = xy[k][1];
    v.u1 = uv[k][0];
    v.v1 = uv[k][1];
  }
  shape.UnlockVertices();
  shape.primitiveType = D3DPT_TRIANGLESTRIP;
  shape.primitiveCount = 2;
}

// Render target 0 of the device becomes level 0 of the texture; the level is not kept.
void RenderInto(IDirect3DDevice9* d, IDirect3DTexture9* texture) {
  // GetSurfaceLevel adds a reference and the device takes its own when the target is set, so ours
  // is released at once. If the level cannot be had, the render target stays as it was.
  IDirect3DSurface9* level = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &level)) || !level) return;
  d->SetRenderTarget(0, level);
  level->Release();
}

// A screen-sized render-target texture. One of that size is kept: every frame redraws all of
// it, and making it anew costs the driver a fresh allocation.
void CreateSceneTarget(IDirect3DTexture9** target, UINT width, UINT height) {
  if (*target) {
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED((*target)->GetLevelDesc(0, &desc)) && desc.Width == width && desc.Height == height) return;
    SafeRelease(target);
  }
  // Render targets must live in the default pool, which a device reset does not preserve;
  // ReleaseTargets lets them go beforehand.
  if (FAILED(CurrentDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          target, nullptr)))
    *target = nullptr;
}

// Texture stage states take a DWORD, and the bump settings expect the bit pattern of a float in
// it: 1.0f is passed as 0x3f800000, not as 1.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

// ---------------------------------------------------------------- construction

ZQ_GlassBallLight* ZQ_GlassBallLight::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<ZQ_GlassBallLight> light(new ZQ_GlassBallLight());
  light->Build(backgroundName);
  return light.release();
}

ZQ_GlassBallLight::~ZQ_GlassBallLight() {
  if (IDirect3DDevice9* d = CurrentDevice) {
    // Nothing of this effect stays bound once it is gone.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
  }
  // Slots that were not filled are null, which SafeRelease has to accept here and below.
  for (int k = kDecorCount - 1; k >= 0; --k) SafeRelease(&decor[k]);
  picture.Reset();
  SafeRelease(&gradient);
  SafeRelease(&mask);
  SafeRelease(&lensBump);
  SafeRelease(&sceneTarget2);
  SafeRelease(&sceneTarget1);
  SafeRelease(&savedDepthStencil);
  SafeRelease(&savedRenderTarget);
}

void ZQ_GlassBallLight::Build(const std::wstring& backgroundName) {
  LoadBackground(backgroundName);
  CreateLensBumpTexture();
  CreateGradientTexture();
  CreateMaskTexture();
  // The quads start out covering the back buffer; Layout and Advance move their corners later.
  ScreenQuad full;
  MakeBackBufferQuad(full);
  SetTexturedQuad(backdropQuad, gradient, full);
  SetTexturedQuadFromImage0(scrollQuad1, full);
  SetTexturedQuadFromImage0(scrollQuad2, full);
  // Leaving here skips the ball, the bars and the stand. DrawBallShape passes over a shape without
  // a vertex buffer.
  if (FAILED(lensQuad.CreateVertexBuffer(4))) return;
  SetColorQuad(ballLeftBar, 0xff000000, full);
  SetColorQuad(ballRightBar, 0xff000000, full);
  SetColorQuad(ballTopBar, 0xff000000, full);
  SetColorQuad(ballBottomBar, 0xff000000, full);
  // A square of 512 units centred on the origin, which is also the point the lens camera looks at.
  const float ball[4][2] = {{-256, -256}, {-256, 256}, {256, -256}, {256, 256}};
  WriteShape(lensQuad, ball);
  if (FAILED(standQuad.CreateVertexBuffer(4))) return;
  // The stand is 463.3 units wide and about 186.6 high. Its top edge at -185.6 lies some 70 units
  // above the ball square's lower edge at -256, so the two overlap and their drawing order
  // matters.
  const float stand[4][2] = {
      {-230.4f, -372.19293f}, {-230.4f, -185.61412f}, {232.9f, -372.19293f}, {232.9f, -185.61412f}};
  WriteShape(standQuad, stand);
  if (IDirect3DDevice9* d = CurrentDevice) {
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    // The shapes lie at z = 0, so from here their depth is 2001, inside the range of 1 to 3000.
    // SetupLensCamera replaces these matrices before the shapes are drawn.
    const D3DXVECTOR3 eye(0, 0, -2001), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, 1.0f, 1.0f, 3000.0f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
  }
}

namespace {

// The lens bump, the mask and the gradients depend on nothing but their colours: each is made
// once per device and kept in the screen's cache.
IDirect3DTexture9* MakeLensBumpTexture() {
  IDirect3DDevice9* d = CurrentDevice;
  IDirect3DTexture9* made = nullptr;
  if (!d || FAILED(d->CreateTexture(256, 256, 1, 0, D3DFMT_V16U16, D3DPOOL_MANAGED, &made, nullptr)) || !made)
    return nullptr;
  D3DLOCKED_RECT locked;
  if (SUCCEEDED(made->LockRect(0, &locked, nullptr, 0))) {
    for (int j = 0; j < 256; ++j) {
      // Pitch counts bytes, so the row address is formed on a byte pointer before the cast to
      // 16-bit values.
      int16_t* row = reinterpret_cast<int16_t*>(static_cast<uint8_t*>(locked.pBits) + j * locked.Pitch);
      for (int i = 0; i < 256; ++i) {
        const lv::BumpTexel t = lv::GlassBallBumpTexel(i, j);
        // In V16U16 the u offset is in the low half of the texel, so it comes first in memory.
        row[2 * i] = t.u;
        row[2 * i + 1] = t.v;
      }
    }
    made->UnlockRect(0);
  }
  return made;
}

IDirect3DTexture9* MakeMaskTexture() {
  IDirect3DDevice9* d = CurrentDevice;
  IDirect3DTexture9* made = nullptr;
  // The texture holds alpha alone, one byte for each texel. The colour of the mask pass comes from
  // stage 1.
  if (!d || FAILED(d->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &made, nullptr)) || !made)
    return nullptr;
  D3DLOCKED_RECT locked;
  if (SUCCEEDED(made->LockRect(0, &locked, nullptr, 0))) {
    for (int j = 0; j < 1024; ++j) {
      uint8_t* row = static_cast<uint8_t*>(locked.pBits) + j * locked.Pitch;
      for (int i = 0; i < 1024; ++i) row[i] = lv::GlassBallMaskAlpha(i, j);
    }
    made->UnlockRect(0);
  }
  return made;
}

IDirect3DTexture9* MakeGradientTexture(uint32_t topColour, uint32_t bottomColour) {
  IDirect3DDevice9* d = CurrentDevice;
  IDirect3DTexture9* made = nullptr;
  // A level count of 0 asks for the full chain: 256, 128 and so on down to 1, which makes nine
  // levels.
  if (!d || FAILED(D3DXCreateTexture(d, 256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made)) || !made)
    return nullptr;
  // Every level is filled, each from the one above: an unfilled level reads transparent
  // black wherever the gradient is minified (the preview).
  std::vector<uint32_t> above(256 * 256), level;
  for (int j = 0; j < 256; ++j) {
    // The colour depends on the row alone, so one texel is computed and repeated across it.
    const uint32_t texel = lv::GlassBallGradientTexel(topColour, bottomColour, j);
    for (int i = 0; i < 256; ++i) above[j * 256 + i] = texel;
  }
  uint32_t w = 256, h = 256;
  const DWORD levels = made->GetLevelCount();
  for (DWORD l = 0; l < levels; ++l) {
    if (l > 0) {
      const uint32_t lw = w > 1 ? w / 2 : 1, lh = h > 1 ? h / 2 : 1;
      level.assign(size_t(lw) * lh, 0);
      lv::AverageMipLevel(above.data(), w, h, w, level.data(), lw);
      // The level just averaged becomes the source of the next one, and the old buffer is reused
      // for the result.
      above.swap(level);
      w = lw;
      h = lh;
    }
    D3DLOCKED_RECT locked;
    // A failed lock skips just the upload. The averaged texels are already in above, so the
    // smaller levels still come out right.
    if (FAILED(made->LockRect(l, &locked, nullptr, 0))) continue;
    // Rows are copied one at a time because the locked pitch may be wider than w * 4 bytes.
    for (uint32_t j = 0; j < h; ++j)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + j * locked.Pitch, &above[size_t(j) * w], w * 4);
    made->UnlockRect(l);
  }
  return made;
}

// The caller owns a reference to the result: CreateLensBumpTexture keeps it in its slot, while
// PrepareAhead gives it back. The mask and gradient lookups work the same way.
IDirect3DTexture9* CachedLensBump() {
  return ResourceManager::GetMadeTexture(CurrentResourceManager, L"glass ball lens bump", &MakeLensBumpTexture);
}

IDirect3DTexture9* CachedMask() {
  return ResourceManager::GetMadeTexture(CurrentResourceManager, L"glass ball mask", &MakeMaskTexture);
}

IDirect3DTexture9* CachedGradient(uint32_t topColour, uint32_t bottomColour) {
  wchar_t key[48];
  // Both colours are part of the key, so each pair has its own cache entry. The text takes 20 + 8
  // + 1 + 8 = 37 characters plus the terminator, within the 48 of the buffer.
  swprintf(key, 48, L"glass ball gradient %08x %08x", topColour, bottomColour);
  return ResourceManager::GetMadeTexture(CurrentResourceManager, key,
                                         [=] { return MakeGradientTexture(topColour, bottomColour); });
}

}  // namespace

HRESULT ZQ_GlassBallLight::CreateLensBumpTexture() {
  SafeRelease(&lensBump);
  lensBump = CachedLensBump();
  return lensBump ? S_OK : E_FAIL;
}

HRESULT ZQ_GlassBallLight::CreateMaskTexture() {
  SafeRelease(&mask);
  mask = CachedMask();
  return mask ? S_OK : E_FAIL;
}

// Changes just the slot. The backdrop quad must be given the new texture separately, as the
// constructor does after each call.
void ZQ_GlassBallLight::CreateGradientTexture() {
  SafeRelease(&gradient);
  gradient = CachedGradient(topColour, bottomColour);
}

// Has to ask for the same colour pairs, and the same cache keys, as Build and the MutableGlassBall
// constructor; a pair missed here is made while the slide is being built.
void ZQ_GlassBallLight::PrepareAhead(const Slide& slide) {
  const auto drop = [](IDirect3DTexture9* t) {
    if (t) t->Release();
  };
  drop(CachedLensBump());
  drop(CachedMask());
  // The gradients a build makes, in its order: the top colour is set before the bottom one.
  drop(CachedGradient(kInitialColour, kInitialColour));
  drop(CachedGradient(slide.colors[0], kInitialColour));
  drop(CachedGradient(slide.colors[0], slide.colors[1]));
}

void ZQ_GlassBallLight::LoadDecorTexture(int k, const TextureRef& ref) {
  if (k < 0 || k >= kDecorCount) return;
  TextureInfo info;
  ResourceManager::GetTexture(ref, CurrentResourceManager, info);
  // Takes a reference for the slot and lets go of the previous picture. Slots 0 and 1 are the
  // highlights and slot 2 is the stand.
  AssignRef(&decor[k], info.texture);
}

// Tests the setting and the loaded texture together. Layout, the camera and the bars ask this
// rather than the mode, so a picture that failed to load is treated like the gradient throughout.
bool ZQ_GlassBallLight::PictureBackdrop() const { return backdropMode == 1 && picture.texture; }

void ZQ_GlassBallLight::LoadPicture(const EmbeddedFile& file) {
  TextureInfo info;
  file.Resolve(info);
  picture = info;
  // In other modes the picture is just stored, and SetBackdropMode picks it up if the mode becomes
  // 1 later.
  if (backdropMode == 1) {
    backdropQuad.SetTexture(PictureBackdrop() ? picture.texture : gradient);
    Layout(screenWidth, screenHeight);
  }
}

void ZQ_GlassBallLight::SetBackdropMode(int32_t mode) {
  if (mode == backdropMode) return;
  backdropMode = mode;
  // A picture that did not load leaves the gradient behind the ball.
  backdropQuad.SetTexture(PictureBackdrop() ? picture.texture : gradient);
  Layout(screenWidth, screenHeight);
}

// The three results are derived from settingC, settingA and verticalFraction, so this must follow
// a change to any of them before the next lens pass.
void ZQ_GlassBallLight::UpdateLensSettings() {
  const lv::GlassBallLens lens = lv::GlassBallLensSettings(settingC, settingA, verticalFraction);
  lensDistance = lens.distance;
  zoom = lens.zoom;
  swayAmplitude = lens.swayAmplitude;
}

void ZQ_GlassBallLight::Layout(uint32_t width, uint32_t height) {
  Resize(width, height);
  // The scene target always takes the whole screen, whatever the stretch setting.
  stretch = true;
  Resize(width, height);
  UpdateLensSettings();
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  ScreenQuad backdrop;
  // Just a picture is fitted with its proportions kept; the gradient and a stretched picture fill
  // the screen.
  if (PictureBackdrop() && !ballStretch)
    MakeFittedQuad(backdrop, picture, w, h);
  else
    MakeQuad(backdrop, w, h);
  ScaleQuadToBackBuffer(backdrop, w, h);
  UpdateQuadCorners(backdropQuad, backdrop);
  PlaceBars(backdrop, ballLeftBar, ballRightBar, ballTopBar, ballBottomBar);
  // Corner 0 gives the left edge, corner 1 the top, corner 3 the right and corner 2 the bottom.
  const lv::BackdropFractions f = lv::GlassBallBackdropFractions(
      backdrop.corners[0].x, backdrop.corners[1].y, backdrop.corners[3].x, backdrop.corners[2].y);
  horizontalFraction = f.horizontal;
  verticalFraction = f.vertical;
  // Needed a second time because verticalFraction has just changed, and the lens settings depend
  // on it.
  UpdateLensSettings();
}

void ZQ_GlassBallLight::DisableStageOne() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // Also frees the scene texture for the next frame: Direct3D 9 does not allow a texture to be
  // read while it is the render target.
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Undoes the generated coordinates of EnableStageOne, so stage 1 reads its own coordinate set
  // again.
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

// Stage 1 takes its coordinates from the camera-space position of the vertex, sent through the
// TEXTURE1 matrix. SetupLensCamera must therefore have set that matrix for the same pass.
void ZQ_GlassBallLight::EnableStageOne(IDirect3DTexture9* texture) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetTexture(1, texture);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // DISABLE under an enabled colour operation is undefined: the alpha passes through.
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
}

void ZQ_GlassBallLight::ApplyDefaultStates() {
  SetDefaultStates();
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  // These four values scale the bump map's offsets. A full u offset of 1 moves the scene lookup by
  // 0.2 and a full v offset by 0.25, so a stored 16384, about 0.5, moves u by 0.1. The zeros keep
  // the two axes apart.
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(0.2f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(0.25f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(1.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Stage 1 stays off until the lens pass, so the target receives background and objects
  // exactly as the plain mode draws them, and the next slide starts clean.
  DisableStageOne();
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);

  D3DSURFACE_DESC back = {};
  GetBackBufferDesc(back);
  CreateSceneTarget(&sceneTarget1, back.Width, back.Height);
  CreateSceneTarget(&sceneTarget2, back.Width, back.Height);
  // Both scroll quads show the first target, because DrawLens joins two shifted copies of it in
  // the second.
  scrollQuad1.SetTexture(sceneTarget1);
  scrollQuad2.SetTexture(sceneTarget1);
}

// ---------------------------------------------------------------- per frame

void ZQ_GlassBallLight::Advance(float t) {
  // Without scrolling the clock stands still, and sway is cleared so that the camera rests in the
  // middle.
  if (scrollMode == 0) {
    sway = 0;
    return;
  }
  // The clock lives outside this effect and the constructor does not reset it, so the offset is
  // carried over from whatever advanced it before.
  lv::GlassBallScrollClock& clock = lv::GlassBallScrollState();
  lv::AdvanceGlassBallScroll(clock, t, scrollSpeed);
  if (scrollMode == 1 || scrollMode == 2) {
    sway = 0;
    D3DSURFACE_DESC back = {};
    GetBackBufferDesc(back);
    const float wd = static_cast<float>(back.Width), hd = static_cast<float>(back.Height);
    const float f = lv::GlassBallScrollSplit(scrollMode, clock.offset);
    ScreenQuad q;
    InitScreenQuad(q);
    auto span = [&](float x0, float x1) {
      q.corners[0].x = q.corners[1].x = x0;
      q.corners[2].x = q.corners[3].x = x1;
      q.corners[0].y = q.corners[2].y = hd;
      q.corners[1].y = q.corners[3].y = 0;
    };
    // Two copies side by side cover the screen. With a width of 1000 and f = 0.25 the first runs
    // from 250 to 1250 and the second from -750 to 250, so they meet at 250 without a gap.
    span(wd * f, wd * (1 + f));
    UpdateQuadCorners(scrollQuad1, q);
    span(-wd * (1 - f), wd * f);
    UpdateQuadCorners(scrollQuad2, q);
  } else if (scrollMode == 3) {
    // Mode 3 moves the camera instead of the picture: SetupLensCamera reads sway, and the scroll
    // quads are not used.
    sway = lv::GlassBallSway(clock.offset);
  }
}

void ZQ_GlassBallLight::RenderBackgroundToTarget() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  if (sceneTarget1) {
    // Held targets mean the last frame never reached the lens pass: the device is still on
    // the scene target, and the held ones are the real back buffer and depth surface.
    if (!savedRenderTarget) {
      SafeRelease(&savedDepthStencil);
      // Both Get calls add a reference, which is kept until DrawLens or ReleaseTargets gives it
      // back.
      if (FAILED(d->GetRenderTarget(0, &savedRenderTarget))) savedRenderTarget = nullptr;
      if (FAILED(d->GetDepthStencilSurface(&savedDepthStencil))) savedDepthStencil = nullptr;
    }
    RenderInto(d, sceneTarget1);
    // A depth surface has to match the render target in multisampling, and the one of the back
    // buffer may not, so the scene is drawn without any.
    d->SetDepthStencilSurface(nullptr);
  }
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawBackground();
}

// The device is not checked here, nor in DrawBallShape; DrawLens, which calls both, has already
// done so.
void ZQ_GlassBallLight::DrawQuad(const TexturedQuad& quad) {
  if (!quad.vertexBuffer) return;
  BindTexturedQuad(quad);
  CurrentDevice->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
}

void ZQ_GlassBallLight::DrawBallShape(const ZQ_SimpleMesh<DX_V::PTex2>& shape) {
  if (!shape.vertexBuffer) return;
  IDirect3DDevice9* d = CurrentDevice;
  // A vertex shader left bound would bypass the camera matrices and the generated coordinates of
  // stage 1, both of which belong to fixed-function processing.
  d->SetVertexShader(nullptr);
  d->SetFVF(DX_V::PTex2::kFvf);
  d->SetStreamSource(0, shape.vertexBuffer, 0, sizeof(DX_V::PTex2));
  d->DrawPrimitive(shape.primitiveType, 0, shape.primitiveCount);
}

void ZQ_GlassBallLight::DrawLens() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  if (!sceneTarget1 || !savedRenderTarget) {
    // Without a scene target the slide was drawn straight onto the screen, as the plain mode does.
    DrawPlainBorders(*this);
    return;
  }
  IDirect3DTexture9* scene = nullptr;
  // Takes a reference of its own, released at the end, so that the variable can be switched to the
  // second target below.
  AssignRef(&scene, sceneTarget1);
  // The first target cannot be read while it is being drawn into, so the shifted copies go to the
  // second. If that one is missing, the scene is shown unscrolled.
  if ((scrollMode == 1 || scrollMode == 2) && sceneTarget2) {
    RenderInto(d, sceneTarget2);
    DrawQuad(scrollQuad1);
    DrawQuad(scrollQuad2);
    AssignRef(&scene, sceneTarget2);
  }
  // From here on drawing reaches the real back buffer again. A depth surface that was not obtained
  // is null, which leaves none bound.
  d->SetRenderTarget(0, savedRenderTarget);
  d->SetDepthStencilSurface(savedDepthStencil);
  DrawQuad(backdropQuad);

  SetupLensCamera(true);
  d->SetTexture(0, lensBump);
  // Stage 0 puts out no colour of its own in this pass: its texels shift the coordinates with
  // which stage 1 reads the scene, and that gives the bend of the glass.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  EnableStageOne(scene);
  DrawBallShape(lensQuad);
  DisableStageOne();

  // The same square is drawn again below, but the texture matrix now has to line up with the
  // backdrop instead of the scene.
  SetupLensCamera(false);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // A missing picture would read white and turn the ball opaque: such passes are skipped.
  if (highlightAOn && decor[0]) {
    d->SetTexture(0, decor[0]);
    DrawBallShape(lensQuad);
  }
  if (highlightBOn && decor[1]) {
    d->SetTexture(0, decor[1]);
    DrawBallShape(lensQuad);
  }
  if (mask) {
    d->SetTexture(0, mask);
    // Paints the backdrop over the ball square once more, with the mask as its alpha. It follows
    // the highlights so that it covers them too wherever the mask is opaque.
    EnableStageOne(backdropQuad.texture);
    DrawBallShape(lensQuad);
    DisableStageOne();
  }
  // Drawn after the mask, which would otherwise paint over the part of the stand that overlaps the
  // ball square.
  if (standOn && decor[2]) {
    d->SetTexture(0, decor[2]);
    DrawBallShape(standQuad);
  }
  d->SetTexture(0, nullptr);
  // The gradient fills the whole screen, so bars are needed just beside a picture.
  if (PictureBackdrop()) {
    DrawBar(ballLeftBar);
    DrawBar(ballRightBar);
    DrawBar(ballTopBar);
    DrawBar(ballBottomBar);
  }
  // The next frame draws its background into the target as the plain mode does.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SafeRelease(&scene);
  // Reset fails while a surface from GetRenderTarget or GetDepthStencilSurface is held.
  SafeRelease(&savedRenderTarget);
  SafeRelease(&savedDepthStencil);
}

// Sets the ball's camera and the texture matrix for stage 1. With lensPass true the matrix serves
// the bent scene, with false the backdrop seen through the mask.
void ZQ_GlassBallLight::SetupLensCamera(bool lensPass) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  const float W = static_cast<float>(screenWidth), H = static_cast<float>(screenHeight);
  D3DSURFACE_DESC back = {};
  GetBackBufferDesc(back);
  const lv::LayoutSize image = lv::EffectivePictureSize(background.width, background.height, screenWidth, screenHeight);
  lv::LensCameraInputs in = {};
  in.lensDistance = lensDistance;
  in.zoom = zoom;
  in.swayAmplitude = swayAmplitude;
  in.sway = sway;
  in.a = settingA;
  in.ballOffsetX = ballOffsetX;
  in.ballOffsetY = ballOffsetY;
  in.pictureBackdrop = PictureBackdrop();
  in.horizontalFraction = horizontalFraction;
  in.verticalFraction = verticalFraction;
  in.layoutWidth = W;
  in.layoutHeight = H;
  in.backWidth = static_cast<float>(back.Width);
  in.backHeight = static_cast<float>(back.Height);
  in.pictureRatio = lv::GlassBallPictureRatio(background.width, background.height);
  const lv::LensCameraOffsets o = lv::GlassBallLensCameraOffsets(in, lensPass);

  D3DXMATRIX world, view, projection, projection2;
  D3DXMatrixTranslation(&world, o.x, o.y, 0);
  const D3DXVECTOR3 eye(0, 0, lensDistance), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The shapes are projected with the screen's own proportions, so the ball stays round; a height
  // of 0 falls back to 1.
  D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, H != 0 ? W / H : 1.0f, 1.0f, 3000.0f);
  // The texture projection uses the proportions of what is being shown. For the scene that is the
  // slide's background, so 1600 by 1200 gives 1.333.
  float aspect2 = static_cast<float>(image.width) / static_cast<float>(image.height);
  if (!lensPass && PictureBackdrop()) {
    const lv::LayoutSize shown = lv::EffectivePictureSize(picture.width, picture.height, screenWidth, screenHeight);
    // A stretched picture has the shape of the screen and a fitted one keeps its own, matching the
    // quad that Layout made. The gradient keeps the ratio computed above.
    aspect2 = ballStretch ? (H != 0 ? W / H : 1.0f)
                          : static_cast<float>(shown.width) / static_cast<float>(shown.height);
  }
  // A zero height gives infinity or NaN. The negated comparison also catches NaN, which a plain
  // aspect2 <= 0 would let through.
  if (!(aspect2 > 0) || !std::isfinite(aspect2)) aspect2 = 1.0f;
  D3DXMatrixPerspectiveFovLH(&projection2, kQuarterPi, aspect2, 1.0f, 3000.0f);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  // The length of the view translation is the distance from the eye to the origin, so an eye at z
  // = -1500 gives 1500. The world matrix moves the shapes just in x and y, so all their points
  // share this depth.
  const float dist = std::sqrt(view._41 * view._41 + view._42 * view._42 + view._43 * view._43);
  const D3DXMATRIX texture = lv::GlassBallTextureMatrix(projection2, dist, o);
  d->SetTransform(D3DTS_TEXTURE1, &texture);
}

void ZQ_GlassBallLight::ReleaseTargets() {
  if (IDirect3DDevice9* d = CurrentDevice) {
    // A released target must not stay bound; the device goes back to the held back buffer.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    // Surfaces are still held when a frame was broken off between background and lens. The device
    // must leave the scene target before that is released.
    if (savedRenderTarget) d->SetRenderTarget(0, savedRenderTarget);
    if (savedDepthStencil) d->SetDepthStencilSurface(savedDepthStencil);
  }
  SafeRelease(&savedRenderTarget);
  SafeRelease(&savedDepthStencil);
  SafeRelease(&sceneTarget1);
  SafeRelease(&sceneTarget2);
  // The scroll quads point at the first target and must let go of it as well. ApplyDefaultStates
  // gives them the new one.
  scrollQuad1.SetTexture(nullptr);
  scrollQuad2.SetTexture(nullptr);
}

// ---------------------------------------------------------------- the mode

MutableGlassBall::MutableGlassBall(const Slide& slide) {
  effect_ = ZQ_GlassBallLight::Create(L"");
  D3DSURFACE_DESC back = {};
  GetBackBufferDesc(back);
  effect_->Layout(back.Width, back.Height);
  effect_->SetBackgroundTexture(slide.background);
  effect_->Resize(effect_->screenWidth, effect_->screenHeight);
  for (int k = 0; k < ZQ_GlassBallLight::kDecorCount; ++k) effect_->LoadDecorTexture(k, slide.textureRefs[k]);
  effect_->settingC = static_cast<uint32_t>(slide.params[0]);
  effect_->UpdateLensSettings();
  // Halved as an unsigned integer, so 101 becomes 50.
  effect_->settingA = static_cast<uint32_t>(slide.params[1]) / 2;
  effect_->UpdateLensSettings();
  // A stored 0 gives a speed of 1, 50 gives 2 and 100 gives 3. The value is read as unsigned, so
  // the speed does not fall below 1.
  effect_->scrollSpeed = static_cast<float>(static_cast<double>(static_cast<uint32_t>(slide.params[2])) / 50.0 + 1.0);
  // Just the exact value 1 switches a part on; other nonzero values leave it off.
  effect_->highlightBOn = slide.extraFlags[0] == 1;
  effect_->standOn = slide.extraFlags[1] == 1;
  effect_->highlightAOn = slide.extraFlags[2] == 1;
  effect_->topColour = slide.colors[0];
  effect_->CreateGradientTexture();
  effect_->backdropQuad.SetTexture(effect_->gradient);
  effect_->bottomColour = slide.colors[1];
  effect_->CreateGradientTexture();
  effect_->backdropQuad.SetTexture(effect_->gradient);
  effect_->scrollMode = slide.modeParams[0];
  // The picture is not loaded yet, so mode 1 first puts the gradient behind the ball; LoadPicture
  // then replaces it and lays the backdrop out again.
  effect_->SetBackdropMode(slide.modeParams[1]);
  effect_->LoadPicture(slide.files[0]);
  // Negated after the conversion: the integer negation overflows for the smallest value.
  effect_->ballOffsetX = static_cast<float>(slide.extraParams[0]);
  effect_->ballOffsetY = -static_cast<float>(slide.extraParams[1]);
  effect_->ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableGlassBall::Advance(float t) { effect_->Advance(t); }

// Leaves the scene target bound, so objects drawn after this end up inside the ball until
// DrawBorders runs.
void MutableGlassBall::DrawBackground() { effect_->RenderBackgroundToTarget(); }

void MutableGlassBall::DrawBorders() { effect_->DrawLens(); }

void MutableGlassBall::SetStretch(bool stretch) {
  // Goes to ballStretch because Layout forces stretch to true for the scene. The setting therefore
  // affects the backdrop picture and not the slide inside the ball.
  effect_->ballStretch = stretch;
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
}

void MutableGlassBall::ReleaseDeviceResources() { effect_->ReleaseTargets(); }

void MutableGlassBall::ApplyDefaultStates() { effect_->ApplyDefaultStates(); }
