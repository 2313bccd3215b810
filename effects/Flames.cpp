/*
 * Plays a slide picture with a band of flames over it. MutableFire copies the slide's settings
 * into a ZQ_FlameLight, which owns the flame quad, the shaders and the layout. A frame takes the
 * time through Advance into vertex constant c24, then DrawBackground draws the picture and blends
 * the flame quad over it. The two shaders and the constants set here depend on each other by
 * register number, so a change to one side needs the same change on the other. Layout must run
 * again after a change of screen size, background, height offset or width setting, because the
 * quad's transform lives in constants c4 to c7.
 */
#include "effects/Flames.h"

#include <memory>
#include <d3dx9.h>

#include "document/SceneDocument.h"
#include "effects/ABRenderImpl.h"
#include "effects/LayoutMath.h"
#include "effects/SlideTiming.h"
#include "render/Device.h"
#include "render/QuadBuilders.h"
#include "render/ResourceQuads.h"
#include "render/SafeRelease.h"
#include "render/ScreenQuad.h"

namespace {

// Noise layer k is tiled k times and scrolls upwards by s_k texture heights per second.
const char kFlameVertexShaderText[] =
    "vs.1.1\n"
    "dcl_position0 v0\n"
    "dcl_texcoord0 v7\n"
    "m4x4 oPos, v0, c4\n"
    "mov oT0, v7\n"
    "mov r0, c24.x\n"
    "mul r1, r0, c11\n"
    "frc r1.xy, r1\n"
    "mad oT1, v7, c14.xyxy, r1.xyxy\n"
    "mul r1, r0, c12\n"
    "frc r1.xy, r1\n"
    "mad oT2, v7, c15.xyxy, r1.xyxy\n"
    "mul r1, r0, c13\n"
    "frc r1.xy, r1\n"
    "mad oT3, v7, c16.xyxy, r1.xyxy\n";

// The flame picture sampled where the three noise layers push it, harder towards the top.
const char kFlamePixelShaderText[] =
    "ps.1.4\n"
    "texcrd r0.rgb, t0\n"
    "texld  r1, t1\n"
    "texld  r2, t2\n"
    "texld  r3, t3\n"
    "mul r1.rgb, c1, r1_bx2\n"
    "mad r1.rgb, c2, r2_bx2, r1\n"
    "mad r1.rgb, c3, r3_bx2, r1\n"
    "+mad r0.a, 1-r0.g, c4.x, c4.y\n"
    "mad r1.rgb, r1, r0.a,  r0\n"
    "phase\n"
    "texld  r0, r1\n";

// The length handed to the assembler leaves out the terminating zero, hence the minus 1. The
// checks stop the build when an edit changes the length of either text.
static_assert(sizeof(kFlameVertexShaderText) - 1 == 268, "vertex shader text");
static_assert(sizeof(kFlamePixelShaderText) - 1 == 220, "pixel shader text");

// Assembles text (without its terminating zero); null on failure, so a failed assembly's
// buffer is never read.
ID3DXBuffer* AssembleShader(const char* text, UINT length) {
  ID3DXBuffer* code = nullptr;
  const HRESULT hr = D3DXAssembleShader(text, length, nullptr, nullptr, 0, &code, nullptr);
  if (FAILED(hr) || !code || !code->GetBufferPointer()) {
    SafeRelease(&code);
    return nullptr;
  }
  return code;
}

// The last two components are zero; the shader texts read just x and y of the registers set this
// way.
void SetVertexConstant(IDirect3DDevice9* d, UINT reg, float x, float y) {
  const float v[4] = {x, y, 0.0f, 0.0f};
  d->SetVertexShaderConstantF(reg, v, 1);
}

void SetPixelConstant(IDirect3DDevice9* d, UINT reg, float x, float y) {
  const float v[4] = {x, y, 0.0f, 0.0f};
  d->SetPixelShaderConstantF(reg, v, 1);
}

}  // namespace

// The y values of c11 to c13 are scroll speeds: at shader time 0.5 the layers have moved by 0.65,
// 1.05 and 1.15, and frc keeps 0.65, 0.05 and 0.15. Pixel constant c4 makes the strength (1 - v) *
// 0.5 + 0.2, which is 0.7 at v = 0 and 0.2 at v = 1. With y weights of 0.2, 0.3 and 0.1 the flame
// picture is pushed by at most 0.6 * 0.7 = 0.42 of its height.
void SetFlameShaderConstants() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  SetVertexConstant(d, 11, 0.0f, 1.3f);
  SetVertexConstant(d, 12, 0.0f, 2.1f);
  SetVertexConstant(d, 13, 0.0f, 2.3f);
  SetVertexConstant(d, 14, 1.0f, 1.0f);
  SetVertexConstant(d, 15, 2.0f, 2.0f);
  SetVertexConstant(d, 16, 3.0f, 3.0f);
  SetPixelConstant(d, 1, 0.1f, 0.2f);
  SetPixelConstant(d, 2, 0.1f, 0.3f);
  SetPixelConstant(d, 3, 0.1f, 0.1f);
  SetPixelConstant(d, 4, 0.5f, 0.2f);
}

HRESULT CreateFlameVertexDeclaration(ZQ_LightBase& slots) {
  // Three floats of position take bytes 0 to 11, so the texture coordinates start at 12. The
  // usages must match the dcl lines of the vertex shader, which reads them as v0 and v7.
  static const D3DVERTEXELEMENT9 kElements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  return CreateFlameVertexShader(slots, kElements);
}

// Assembles first and releases the old objects afterwards, so a text that does not assemble leaves
// the slots as they were.
HRESULT CreateFlameVertexShader(ZQ_LightBase& slots, const D3DVERTEXELEMENT9* elements) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return E_FAIL;
  ID3DXBuffer* code = AssembleShader(kFlameVertexShaderText, sizeof(kFlameVertexShaderText) - 1);
  if (!code) return E_FAIL;
  SafeRelease(&slots.vertexDeclaration);
  HRESULT hr = d->CreateVertexDeclaration(elements, &slots.vertexDeclaration);
  if (SUCCEEDED(hr)) {
    SafeRelease(&slots.vertexShader);
    hr = d->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &slots.vertexShader);
  }
  // The device has its own copy of the shader by now, so the assembled code is released on success
  // and on failure.
  code->Release();
  return hr;
}

HRESULT CreateFlamePixelShader(IDirect3DPixelShader9** slot) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d || !slot) return E_FAIL;
  ID3DXBuffer* code = AssembleShader(kFlamePixelShaderText, sizeof(kFlamePixelShaderText) - 1);
  if (!code) return E_FAIL;
  SafeRelease(slot);
  const HRESULT hr = d->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), slot);
  code->Release();
  return hr;
}

// ---------------------------------------------------------------- ZQ_FlameLight

ZQ_FlameLight::ZQ_FlameLight() { flameQuad.primitiveType = D3DPT_TRIANGLESTRIP; }

ZQ_FlameLight* ZQ_FlameLight::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<ZQ_FlameLight> light(new ZQ_FlameLight());
  // The renderer keeps a bare pointer back to the light, so it must not outlive it.
  light->renderer = new ZQ_ABRenderImpl<ZQ_FlameLight>(light.get());
  light->Build(backgroundName);
  return light.release();
}

// The results of the creation calls are not examined here; CanDrawFlames looks at the slots before
// each flame pass instead.
void ZQ_FlameLight::Build(const std::wstring& backgroundName) {
  LoadBackground(backgroundName);
  SetupFlameQuad(flameQuad, 8.0f, 4.0f);
  SetFlameShaderConstants();
  CreateFlameVertexDeclaration(*this);
  CreateFlamePixelShader(&pixelShader);
}

void ZQ_FlameLight::PrepareAhead() {
  for (const uint32_t id : kFlamePictureIds) {
    IDirect3DTexture9* picture = nullptr;
    // The reference is dropped at once, because the point is to leave the picture in the manager's
    // cache for the later build.
    ResourceManager::GetTextureById(CurrentResourceManager, id, &picture, false);
    SafeRelease(&picture);
  }
}

// The base and the flames get the same rectangle, so the band stays on the picture when the
// picture is letterboxed or stretched.
void ZQ_FlameLight::Layout(uint32_t width, uint32_t height) {
  const ScreenQuad picture = PictureQuad(width, height);
  ZQ_LightBase::Layout(picture, width, height);
  PlaceFlames(picture);
}

void ZQ_FlameLight::PlaceFlames(const ScreenQuad& picture) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  lv::PixelRect rect;
  // The left and right edges come from corners 0 and 3, the top and bottom from corners 1 and 2.
  rect.x0 = picture.corners[0].x;
  rect.y0 = picture.corners[1].y;
  rect.x1 = picture.corners[3].x;
  rect.y1 = picture.corners[2].y;
  const lv::FlameBand band = lv::ComputeFlameBand(rect, screenWidth, screenHeight, desc.Width, desc.Height,
                                                  LayoutPictureWidth(), LayoutPictureHeight(), wide, heightOffset);

  D3DXMATRIX scaling, translation, world, view, projection, m;
  D3DXMatrixScaling(&scaling, band.scaleX, band.scaleY, 1.0f);
  D3DXMatrixTranslation(&translation, band.x, band.y, 0.0f);
  // Scaling comes first, so the band's position is not scaled along with its size.
  D3DXMatrixMultiply(&world, &scaling, &translation);
  const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // One unit is one layout pixel, with y = 0 at the bottom of the screen. The eye stands at z =
  // -1, so the quad at z = 0 has depth 1 and lies inside the range of -1 to 100.
  D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, static_cast<float>(screenWidth), 0.0f,
                             static_cast<float>(screenHeight), -1.0f, 100.0f);
  D3DXMatrixMultiply(&m, &world, &view);
  // The shader's m4x4 takes dot products with whole registers, while D3DX matrices are meant for
  // row vectors, so the product is transposed before the upload.
  D3DXMatrixMultiplyTranspose(&m, &m, &projection);
  d->SetVertexShaderConstantF(4, &m._11, 4);
}

void ZQ_FlameLight::ApplyDefaultStates() {
  IDirect3DDevice9* d = CurrentDevice;
  if (d) {
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetTransform(D3DTS_WORLD, &identity);
    // Stages 0 and 1 go back to their own coordinate sets, in case an earlier effect left
    // generated coordinates on them.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (DWORD s = 0; s <= 3; ++s) {
      d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The noise pushes coordinates beyond the flame picture's edges; clamping keeps the opposite
    // edge from showing there.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The noise layers tile; a mode drawn before (the lake) may have left them mirrored.
    for (DWORD s = 1; s <= 3; ++s) {
      d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  // Shader constants belong to the device and other drawing may overwrite them. This call restores
  // the fixed ones and Layout restores the transform in c4 to c7.
  SetFlameShaderConstants();
  Layout(screenWidth, screenHeight);
}

bool ZQ_FlameLight::CanDrawFlames() const {
  // Under a missing flame picture the pixel shader reads opaque black and would black out
  // the band, so without any part the slide draws as plain.
  return vertexDeclaration && vertexShader && pixelShader && flameQuad.texture && flameQuad.secondTexture &&
         flameQuad.vertexBuffer;
}

void ZQ_FlameLight::Draw() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawBackground();
  if (!CanDrawFlames()) return;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetVertexDeclaration(vertexDeclaration);
  d->SetVertexShader(vertexShader);
  d->SetPixelShader(pixelShader);
  BindFlameQuad(flameQuad);
  d->DrawPrimitive(flameQuad.primitiveType, 0, flameQuad.primitiveCount);
  // Cleared so that the bars and objects drawn next get their colours from the texture stages
  // again.
  d->SetPixelShader(nullptr);
}

void ZQ_FlameLight::DrawBars() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawBar(leftBar);
  DrawBar(rightBar);
  DrawBar(topBar);
  DrawBar(bottomBar);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// ---------------------------------------------------------------- MutableFire

MutableFire::MutableFire(const Slide& slide) {
  effect_ = ZQ_FlameLight::Create(L"");
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  effect_->Layout(desc.Width, desc.Height);
  effect_->SetBackgroundTexture(slide.background);
  // A new background can have other proportions, so the picture rectangle and the band on it are
  // worked out again. The two settings below feed ComputeFlameBand and need the same.
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  effect_->heightOffset = lv::StoredUnsignedToFloat(slide.paramA);
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  effect_->wide = slide.paramB != 0;
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableFire::Advance(float t) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // The vertex shader reads just the x component, and all three noise layers derive their offsets
  // from it.
  const float c24[4] = {lv::FlameShaderTime(t), 0.0f, 0.0f, 0.0f};
  d->SetVertexShaderConstantF(24, c24, 1);
}

void MutableFire::DrawBackground() { effect_->Draw(); }

void MutableFire::DrawFadeQuad(ColorQuad& quad) {
  effect_->DrawBar(quad);
  // Blending is left on after the fade quad, as DrawBars also leaves it.
  if (IDirect3DDevice9* d = CurrentDevice) d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

void MutableFire::DrawBorders() { effect_->DrawBars(); }

void MutableFire::SetStretch(bool stretch) {
  effect_->stretch = stretch;
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
}

// Direct3D 9 shaders and vertex declarations survive a device reset, so the flame pass keeps them.
void MutableFire::ReleaseDeviceResources() {}

void MutableFire::ApplyDefaultStates() { effect_->ApplyDefaultStates(); }
