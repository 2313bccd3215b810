/*
 * Simulates and draws a picture lying under rippling water, looked at from straight above. Nine
 * slide parameters become ring settings, which the mode's constructor copies into the effect and
 * its water surface. From then on Advance adds timed drops and steps the surface, DrawWater draws
 * the picture with highlights, and the renderer hands sprite and 3D arrays back to the effect.
 * Passes share the device's transforms, lighting flag and texture stages, so object draws put the
 * water's values back afterwards. The water must be resized after the picture changes, because its
 * width follows the picture's proportions.
 */
#include "effects/WaterRings.h"

#include <memory>
#include <algorithm>

#include "document/SceneDocument.h"
#include "render/Device.h"
#include "render/ScreenQuad.h"

namespace lv {

// Entries 0 and 2 are not read here; the MutableRings constructor applies them as grid parameters.
RingSettings RingSettingsFromParams(const uint32_t params[9]) {
  RingSettings s;
  // Clamping comes before scaling, so a negative slide value, huge once read as unsigned, ends at
  // 500 and gives 11.0; zero gives 1.0.
  s.stepScale = static_cast<float>(std::min(params[1], kMaxRingStepParam) * 0.02 + 1.0);
  // Drops per minute; none gives no timed drops at all.
  s.timedDrops = params[3] != 0;
  // The test avoids a division by zero. 30 drops per minute give an interval of 2 seconds.
  s.dropInterval = s.timedDrops ? static_cast<float>(60.0 / params[3]) : 0.0f;
  s.dropStrength = static_cast<float>(params[4] * 0.01 * 0.7 + 0.1);
  const uint32_t damping = std::min(params[5], kMaxRingDampingParam);
  // Two slopes, the upper one ten times finer: 0 gives 0.9, 49 gives about 0.988, 50 gives 0.99
  // and 100 gives 0.999. The result stays below 1 only because of the clamp above.
  s.damping = static_cast<float>(damping < 50 ? 0.9 + damping * 0.09 * 0.02 : 0.99 + (damping - 50) * 0.009 * 0.02);
  s.refractionDepth = static_cast<float>(params[6] * 0.01);
  s.specularLevel = static_cast<float>(params[7] * 0.01);
  s.specularPower = static_cast<float>(params[8] * 80.0 * 0.01);
  return s;
}

}  // namespace lv

// ---------------------------------------------------------------- effect object

ZQ_WaterRingLight::ZQ_WaterRingLight() {
  // D3DXMATRIX has no initial values of its own, so all four start as identity; the projection
  // stays so until Layout gets a size without zeros.
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&camera);
  D3DXMatrixIdentity(&projection);
}

ZQ_WaterRingLight::~ZQ_WaterRingLight() {
  delete water;
  water = nullptr;
}

ZQ_WaterRingLight* ZQ_WaterRingLight::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<ZQ_WaterRingLight> light(new ZQ_WaterRingLight());
  light->renderer = new ZQ_ABRenderImpl<ZQ_WaterRingLight>(light.get());
  // The water must exist before Setup, which builds its refraction table.
  light->water = new WaterSurface();
  light->Setup(backgroundName);
  return light.release();
}

void ZQ_WaterRingLight::Setup(const std::wstring& backgroundName) {
  LoadBackground(backgroundName);
  water->BuildRefractionTable();
  // Straight down onto the water from 120 units above it.
  D3DXMatrixRotationX(&camera, -D3DX_PI / 2);
  // The fourth row holds the camera's position, which EyePoint reads back for the refraction. The
  // view is this matrix inverted, so a change to the camera needs a new inverse.
  camera._41 = 0;
  camera._42 = 120;
  camera._43 = 0;
  D3DXMatrixInverse(&view, nullptr, &camera);
}

void ZQ_WaterRingLight::Layout(uint32_t width, uint32_t height) {
  screenWidth = width;
  screenHeight = height;
  // The size is stored even when a side is zero, but the previous projection is kept and the
  // division below is avoided.
  if (width == 0 || height == 0) return;
  Resize(width, height);
  const float r = static_cast<float>(width) / static_cast<float>(height);
  // The aspect is height over width: the water plane spans 15 / a to each side and 15 up and down.
  // Stretching fits the view to exactly that. Otherwise the view grows in one direction: a 1600 x
  // 900 screen with a 4:3 picture has r * a = 1.33, so the half width is 26.7 against the plane's
  // 20, leaving room at the sides.
  const float a = background.aspect;
  float halfWidth, halfHeight;
  if (stretch) {
    halfWidth = 15.0f / a;
    halfHeight = 15.0f;
  } else if (r * a > 1.0f) {
    halfHeight = 15.0f;
    halfWidth = 15.0f * r;
  } else {
    halfWidth = 15.0f / a;
    halfHeight = halfWidth / r;
  }
  D3DXMatrixOrthoOffCenterRH(&projection, -halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 2000.0f);
  // Without a device the matrix is still stored, and a later Layout or RestoreWaterTransforms
  // sends it.
  if (IDirect3DDevice9* d = CurrentDevice) d->SetTransform(D3DTS_PROJECTION, &projection);
}

void ZQ_WaterRingLight::ResizeWater() {
  // The plane is 30 units deep and as wide as the picture's proportions make it.
  water->Resize(30.0f / background.aspect, 30.0f, gridAspectParameter * 0.01 + 1.0, gridDensityParameter * 0.01 + 1.0);
  water->AddRandomDrop();
}

lv::WaterHighlight ZQ_WaterRingLight::Highlight() const {
  lv::WaterHighlight h;
  h.level = specularLevel;
  h.power = specularPower;
  h.lightDirection = lightDirection;
  return h;
}

void ZQ_WaterRingLight::Advance(float t) {
  // At most one drop falls per call, and the wait restarts from t, so a long pause is not followed
  // by a burst of missed drops. The drop goes in before the step, which then already works on it.
  if (timedDrops && t - lastDropTime > dropInterval) {
    water->AddRandomDrop();
    lastDropTime = t;
  }
  // The surface advances one step per call whatever time has passed; t only times the drops.
  water->Step(EyePoint(), Highlight());
}

void ZQ_WaterRingLight::SetMaterial() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  D3DMATERIAL9 m = {};
  // With black diffuse, the material itself reflects only the specular part of the light.
  m.Diffuse = {0, 0, 0, 1};
  m.Specular = {specularLevel, specularLevel, specularLevel, 0};
  m.Power = specularPower;
  d->SetMaterial(&m);
}

// Sets the device states and then rebuilds the grid and projection; that last part runs even
// without a device. Since ResizeWater adds a drop, each call also takes part in the random
// sequence.
void ZQ_WaterRingLight::ApplyDefaultStates() {
  if (IDirect3DDevice9* d = CurrentDevice) {
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = lightDiffuse;
    light.Specular = {1, 1, 1, 0};
    light.Direction = lightDirection;
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    SetMaterial();
    d->SetFVF(D3DFVF_XYZ);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Both stages start disabled; DrawWater and DrawBars switch on what they use.
    for (DWORD stage = 0; stage < 2; ++stage) {
      d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
      d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
      d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
      d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // A texture coordinate beyond the picture's edge reads the picture mirrored back, where
    // wrapping would bring in the opposite edge.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  ResizeWater();
  Layout(screenWidth, screenHeight);
}

void ZQ_WaterRingLight::DrawWater() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  // The highlights are the vertices' own diffuse colour added over the picture: the
  // fixed-function specular term is not added over a stage that selects the texture
  // everywhere, so lighting is off for this pass.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Stage 1 adds the vertex colour to the texel from stage 0, saturating at 1: 0.5 plus 0.3 gives
  // 0.8. Alpha passes through unchanged from the picture.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTexture(0, background.texture);
  water->Draw();
  // Stage 1 must be off again, or later draws would also get their vertex colour added.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void ZQ_WaterRingLight::DrawBars() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawBar(leftBar);
  DrawBar(rightBar);
  DrawBar(topBar);
  DrawBar(bottomBar);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

namespace {

// Undoes what an object draw changes: the 2D camera's transforms and the lighting its callers
// turned off.
void RestoreWaterTransforms(IDirect3DDevice9* d, const ZQ_WaterRingLight& light) {
  d->SetTransform(D3DTS_WORLD, &light.world);
  d->SetTransform(D3DTS_VIEW, &light.view);
  d->SetTransform(D3DTS_PROJECTION, &light.projection);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
}

}  // namespace

void ZQ_WaterRingLight::DrawSpriteArrayObject(ZQ_SpriteArrayObj& object) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // The leading :: below picks the shared free function; without it the name would find this
  // member and recurse without end. The same holds in Draw3DArrayObject.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  ::DrawSpriteArrayObject(object);
  RestoreWaterTransforms(d, *this);
}

void ZQ_WaterRingLight::Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // The shared routine sets the 2D camera's transforms itself.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  ::Draw3DArrayObject(mesh);
  RestoreWaterTransforms(d, *this);
}

// The renderer only forwards to the effect it was created with, since the effect holds the
// matrices that have to be restored.
template <>
void ZQ_ABRenderImpl<ZQ_WaterRingLight>::RenderSpriteArray(ZQ_SpriteArrayObj& object) {
  owner_->DrawSpriteArrayObject(object);
}

template <>
void ZQ_ABRenderImpl<ZQ_WaterRingLight>::Render3DArray(ArrayMesh& mesh) {
  owner_->Draw3DArrayObject(mesh);
}

// ---------------------------------------------------------------- mode

MutableRings::MutableRings(const Slide& slide) {
  uint32_t p[9];
  for (int i = 0; i < 9; ++i) p[i] = static_cast<uint32_t>(slide.params[i]);
  const lv::RingSettings s = lv::RingSettingsFromParams(p);

  effect_ = ZQ_WaterRingLight::Create(L"");
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  effect_->Layout(desc.Width, desc.Height);
  effect_->SetBackgroundTexture(slide.background);
  // Laid out a second time because the projection depends on the aspect of the background, which
  // has just been replaced.
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  effect_->ResizeWater();
  // Each rebuild clears the water and drops once: the number of draws is part of the
  // scene's fixed random sequence.
  if (p[0] != effect_->gridAspectParameter) {
    effect_->gridAspectParameter = p[0];
    effect_->ResizeWater();
  }
  effect_->water->stepScale = s.stepScale;
  if (p[2] != effect_->gridDensityParameter) {
    effect_->gridDensityParameter = p[2];
    effect_->ResizeWater();
  }
  effect_->timedDrops = s.timedDrops;
  effect_->dropInterval = s.dropInterval;
  effect_->water->dropStrength = s.dropStrength;
  effect_->water->damping = s.damping;
  effect_->water->refractionDepth = s.refractionDepth;
  effect_->specularLevel = s.specularLevel;
  // The device gets the level and power as they are at the call, so a change to either field needs
  // another SetMaterial.
  effect_->SetMaterial();
  effect_->specularPower = s.specularPower;
  effect_->SetMaterial();
  // Needs effect_ and the settings above in place, as it sends the material and rebuilds the water
  // once more.
  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableRings::Advance(float t) { effect_->Advance(t); }

void MutableRings::DrawBackground() { effect_->DrawWater(); }

void MutableRings::DrawBorders() { effect_->DrawBars(); }

void MutableRings::SetStretch(bool stretch) {
  // Only the layout follows the flag; the water grid has the picture's proportions either way and
  // is not rebuilt.
  effect_->stretch = stretch;
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
}

// The effect and its settings stay, so ApplyDefaultStates can set the device up again from them.
void MutableRings::ReleaseDeviceResources() { effect_->water->ReleaseBuffers(); }

void MutableRings::ApplyDefaultStates() { effect_->ApplyDefaultStates(); }
