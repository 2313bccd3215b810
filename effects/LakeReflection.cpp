/*
 * Shows a picture with a rippling mirror image of its lower part, under two tints that blend at
 * the waterline. MutableLake builds a FakeLake2D with initial values, then applies the slide's
 * parameters and rebuilds just what differs. Per frame, Advance stores a turning bump matrix and
 * Draw paints the background, the lake plane and the tints in that order. The bump picture, normal
 * maps and background copies come from the screen's cache. PrepareAhead fills the same cache
 * entries early, so its sequence of keys has to follow the constructor's.
 */
#include "effects/LakeReflection.h"

#include <d3dx9.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "document/SceneDocument.h"
#include "effects/LakeMath.h"
#include "effects/LayoutMath.h"
#include "render/Device.h"
#include "document/PicturePreparer.h"
#include "render/AreaAverage.h"
#include "render/NormalMap.h"
#include "render/QuadBuilders.h"
#include "render/ReferenceView.h"
#include "render/ResourceQuads.h"
#include "render/SafeRelease.h"
#include "render/Truncation.h"

namespace {

// Direct3D takes float states as a DWORD holding the float's bits; a plain cast would convert the
// value instead. The cache keys use the same bits to tell floats apart exactly.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

namespace {

// The V8U8 bump picture is the program's own: made once per device and kept in the screen's cache.
IDirect3DTexture9* CachedBumpPicture(uint32_t pictureId) {
  wchar_t key[32];
  swprintf(key, 32, L"lake bump picture %u", pictureId);
  // The caller owns the returned reference and has to release it, as Setup and PrepareAhead do.
  return ResourceManager::GetMadeTexture(CurrentResourceManager, key, [=] {
    IDirect3DTexture9* made = nullptr;
    LoadBumpTextureResource(pictureId, &made);
    return made;
  });
}

}  // namespace

// ---------------------------------------------------------------- effect object

FakeLake2D* FakeLake2D::Create(const std::wstring& backgroundName, uint32_t bumpPictureId, float level) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<FakeLake2D> lake(new FakeLake2D());
  lake->renderer = new ZQ_ABRenderImpl<FakeLake2D>(lake.get());
  lake->Setup(backgroundName, bumpPictureId, level);
  return lake.release();
}

void FakeLake2D::Setup(const std::wstring& backgroundName, uint32_t id, float level) {
  // Stored first because BuildNormalMap, at the end of the setup, looks the picture up by this id.
  bumpPictureId = id;
  EmbeddedFile file;
  file.fileName = backgroundName;
  TextureInfo info;
  file.Resolve(info);
  background = info;
  SetFittedTexturedQuad(backgroundQuad, background);

  ScreenQuad q;
  MakeBackBufferQuad(q);
  lakeLevel = level;
  q = lv::MirrorQuad(q, level);
  // Drops the texture held so far before BuildBumpQuad fills the quad anew.
  SafeRelease(&bumpQuad.texture);
  IDirect3DTexture9* bump = CachedBumpPicture(id);
  BuildBumpQuad(bumpQuad, q, bump);
  SafeRelease(&bump);
  CreateLakePlane(lakePlane);
  // Both tints start on the lake's quad with a provisional colour. UpdateTintAlphas has to come
  // after these calls, and UpdateLakeQuads later moves the shore tint to its band.
  SetColorQuad(lakeTint, 0x88000000, q);
  SetColorQuad(shoreTint, 0x88000000, q);
  UpdateTintAlphas();
  BuildNormalMap();
  CreateBarsAndMarkers();
}

// Places the picture, the lake and the tints for a screen size. It has to run again whenever the
// background, the stretch flag, the shore band or the size changes, since the quads are derived
// from all of these.
void FakeLake2D::Layout(uint32_t width, uint32_t height) {
  screenWidth = width;
  screenHeight = height;
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  ScreenQuad picture;
  if (stretch)
    MakeQuad(picture, w, h);
  else
    MakeFittedQuad(picture, background, w, h);
  ScreenQuad lake = lv::MirrorQuad(picture, lakeLevel);
  // The lake plane takes its corners before the scaling to the back buffer, because Draw shows it
  // through the orthographic camera. The tints are placed in back-buffer pixels and need the
  // scaled quad.
  SetLakePlaneCorners(lakePlane, lake);
  ScaleQuadToBackBuffer(picture, w, h);
  ScaleQuadToBackBuffer(lake, w, h);
  ZQ_LightBase::Layout(picture, screenWidth, screenHeight);
  UpdateLakeQuads(lake);
}

// Moves the waterline without laying out the background again. It uses the stored screen size, so
// a Layout call has to come first.
void FakeLake2D::SetLevel(float level) {
  lakeLevel = level;
  const int32_t w = static_cast<int32_t>(screenWidth), h = static_cast<int32_t>(screenHeight);
  ScreenQuad picture;
  MakeFittedQuad(picture, background, w, h);
  ScreenQuad lake = lv::MirrorQuad(picture, level);
  SetLakePlaneCorners(lakePlane, lake);
  ScaleQuadToBackBuffer(lake, w, h);
  UpdateLakeQuads(lake);
}

void FakeLake2D::UpdateLakeQuads(const ScreenQuad& lake) {
  WriteColorQuadPositions(lake, lakeTint);
  // In the mirrored quad corners 1 and 3 lie on the waterline and corners 0 and 2 at the lake's
  // far edge, so corner 2 minus the waterline is the lake's height.
  const float left = lake.corners[0].x, waterline = lake.corners[1].y;
  // For a 500 pixel high picture drawn 1000 high, level 0.33 gives a lake height of 330; a band of
  // 20 then gives 330 / 500 x 20 / 0.33 = 40 screen pixels, so e is -40.
  const int32_t e = lv::ShoreBandOffset(lake.corners[2].y - waterline, LayoutPictureHeight(), shoreBand, lakeLevel);
  const float width = static_cast<float>(lv::TruncToInt32(lake.corners[3].x - left));
  const float upper = waterline + static_cast<float>(e);
  ScreenQuad shore;
  InitScreenQuad(shore);  // rhw 1
  // Corners 0 and 2 go to the upper edge here, the reverse of an upright quad; UpdateTintAlphas
  // relies on this order.
  shore.corners[0].x = left;
  shore.corners[0].y = upper;
  shore.corners[1].x = left;
  shore.corners[1].y = waterline;
  shore.corners[2].x = left + width;
  shore.corners[2].y = upper;
  shore.corners[3].x = left + width;
  shore.corners[3].y = waterline;
  WriteColorQuadPositions(shore, shoreTint);
}

// Both tints get the same alpha at the waterline, so no step shows there. With tintLevel 0.4 and
// tintFade 0.25 the lake runs from 0.4 at the bottom to 0.3, and the shore from 0.3 up to 0.
void FakeLake2D::UpdateTintAlphas() {
  const lv::LakeTintAlphas a = lv::LakeTintAlphasFor(tintLevel, tintFade);
  // Corner arguments: bottom-left, bottom-right, top-left, top-right.
  SetQuadCornerAlphas(lakeTint, a.lakeBottom, a.lakeBottom, a.waterline, a.waterline);
  // The shore quad is stored upside down, so its upper edge takes the arguments meant for the
  // bottom.
  SetQuadCornerAlphas(shoreTint, a.shoreTop, a.shoreTop, a.waterline, a.waterline);
}

namespace {

// The normal map depends only on the program picture and two of the slide's parameters: each
// one is made once per device and kept in the screen's cache.
IDirect3DTexture9* CachedNormalMap(uint32_t pictureId, float amplitude, float flattening) {
  IDirect3DTexture9* picture = nullptr;
  ResourceManager::GetTextureById(CurrentResourceManager, pictureId, &picture, false);
  // Without the picture there is nothing to build from: the lake mirrors without ripples.
  if (!picture) return nullptr;
  // The floats go into the key as their hex bits, so values that differ only in the last digit
  // still get separate maps.
  wchar_t key[64];
  swprintf(key, 64, L"lake normal map %u %08lx %08lx", pictureId, static_cast<unsigned long>(FloatBits(amplitude)),
           static_cast<unsigned long>(FloatBits(flattening)));
  IDirect3DTexture9* map = ResourceManager::GetMadeTexture(
      CurrentResourceManager, key, [&] { return lv::BuildLakeNormalMap(picture, amplitude, flattening); });
  // The builder reads from picture, so this reference is held until GetMadeTexture has returned.
  SafeRelease(&picture);
  return map;
}

// The square copy of the background the lake mirrors: made from the slide's picture, so it is
// made ahead from the uploaded picture while the slide before plays and kept for the change.
IDirect3DTexture9* CachedCopy(int32_t shift, IDirect3DTexture9* background) {
  // The key holds the size and not the shift, so shifts that give the same size share one copy.
  // The picture itself is told apart by the background argument.
  const UINT size = ResizedCopySize(shift);
  wchar_t key[32];
  swprintf(key, 32, L"lake copy %u", size);
  return ResourceManager::GetSlideTexture(CurrentResourceManager, background, key, [&] {
    return lv::CopyTextureAreaAveraged(size, size, background, D3DFMT_UNKNOWN);
  });
}

// As SetResizedSecondTexture, through the screen's cache.
void SetLakeCopy(int32_t shift, BumpQuad& quad, IDirect3DTexture9* background) {
  IDirect3DTexture9* copy = CachedCopy(shift, background);
  SafeRelease(&quad.secondTexture);
  quad.secondTexture = copy;  // the copy's own reference
}

// Stored parameters are unsigned; products in double, compared exactly as floats.
double SlideParam(const Slide& slide, int i) { return static_cast<double>(static_cast<uint32_t>(slide.params[i])); }
// The constructor and PrepareAhead both read the parameters through these two helpers. A value
// computed differently in one of them would give another key, and the map made ahead would not be
// found.
float SlideAmplitude(const Slide& slide) { return static_cast<float>(SlideParam(slide, 3)); }
float SlideFlattening(const Slide& slide) { return static_cast<float>(SlideParam(slide, 4) * 0.01); }

}  // namespace

// Without a map the quad keeps the texture it already has. After SetTexture the local reference is
// given back.
void FakeLake2D::BuildNormalMap() {
  IDirect3DTexture9* map = CachedNormalMap(bumpPictureId, normalAmplitude, farFlattening);
  if (!map) return;
  bumpQuad.SetTexture(map);
  SafeRelease(&map);
}

void FakeLake2D::PrepareAhead(const Slide& slide, uint32_t bumpPictureId) {
  const auto drop = [](IDirect3DTexture9* t) {
    if (t) t->Release();
  };
  // Each result is released at once: the aim is just to have the cache make and keep the texture.
  drop(CachedBumpPicture(bumpPictureId));
  // The maps a build makes, in its order: MutableLake sets the amplitude, then the flattening.
  float amplitude = kInitialAmplitude;
  drop(CachedNormalMap(bumpPictureId, amplitude, kInitialFlattening));
  // If amplitude and flattening both differ from the initial values, three maps are made: initial
  // with initial, new amplitude with initial flattening, then both new. The constructor asks for
  // the same three.
  if (SlideAmplitude(slide) != amplitude) {
    amplitude = SlideAmplitude(slide);
    drop(CachedNormalMap(bumpPictureId, amplitude, kInitialFlattening));
  }
  if (SlideFlattening(slide) != kInitialFlattening) drop(CachedNormalMap(bumpPictureId, amplitude, SlideFlattening(slide)));
  // The copies, in the build's order, from the slide's picture once it is uploaded.
  TextureInfo background;
  // The copies need the uploaded picture. Without picture data, a device or a shelved texture they
  // are left for the build to make; the maps above are ready in either case.
  if (!slide.background.data || !CurrentDevice ||
      !PeekShelvedTexture(CurrentDevice, slide.background.data.get(), slide.background.size, background))
    return;
  drop(CachedCopy(kInitialCopyShift, background.texture));
  if (slide.modeParams[0] != kInitialCopyShift) drop(CachedCopy(slide.modeParams[0], background.texture));
}

// Sets up the ripple: stage 0 reads offsets from the bump texture, turns them by the bump matrix
// and adds them to the coordinates of stage 1, which then outputs the background copy alone. It
// leaves both stages in this state, so whoever draws something else afterwards has to reset them.
void FakeLake2D::SetBumpStages() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetTexture(0, bumpQuad.texture);
  // Clamping keeps the bump texture from wrapping round at its edges.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(bumpMatrix[0]));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(bumpMatrix[1]));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(bumpMatrix[2]));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(bumpMatrix[3]));
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTexture(1, bumpQuad.secondTexture);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

void FakeLake2D::ApplyDefaultStates() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_AMBIENT, 0xffffffff);
  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  for (DWORD sampler : {0u, 1u}) {
    d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  // Sampler 1 keeps this mirroring, so a ripple that reaches past the edge of the copy reads
  // picture texels folded back. Sampler 0 is set to clamp again by SetBumpStages below.
  for (DWORD sampler : {0u, 1u}) {
    d->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Has to come after the address modes above, or the mirroring would overwrite its clamp on
  // sampler 0.
  SetBumpStages();
  d->SetRenderState(D3DRS_AMBIENT, 0xffffffff);
  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // Takes stage 0 back from the bump operation to texture times diffuse. Stage 1 still holds the
  // background copy, which is why Draw turns it off first.
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

void FakeLake2D::Advance(float t) {
  const lv::BumpMatrix m = lv::LakeBumpMatrix(t);
  bumpMatrix[0] = m.m00;
  bumpMatrix[1] = m.m01;
  bumpMatrix[2] = m.m10;
  bumpMatrix[3] = m.m11;
}

void FakeLake2D::Draw() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  // Clears depth alone; the colours are covered by what is drawn next.
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // The default states leave stage 1 on the background copy; the picture has one set of
  // coordinates, so on the first frame it would show a single texel of the copy.
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ZQ_LightBase::DrawBackground();

  // The plane's corners are in the camera's space, so it needs these transforms, unlike the tints.
  const OrthoCamera& camera = OrthoCamera::Instance();
  d->SetTransform(D3DTS_WORLD, &camera.world);
  d->SetTransform(D3DTS_VIEW, &camera.view);
  d->SetTransform(D3DTS_PROJECTION, &camera.projection);
  // The normal map at the plane's first coordinates offsets, turned by the bump matrix,
  // the reading of the background copy at the mirrored second coordinates.
  d->SetStreamSource(0, lakePlane.vertexBuffer, 0, sizeof(DX_V::PTex2));
  // Brings back stage 1 and the bump operation, which were switched off for the background.
  SetBumpStages();
  d->SetVertexShader(nullptr);
  d->SetFVF(DX_V::PTex2::kDrawFvf);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  if (lakePlane.vertexBuffer) d->DrawPrimitive(lakePlane.primitiveType, 0, lakePlane.primitiveCount);

  // Ends the ripple before the tints, which would otherwise be drawn with the background copy on
  // stage 1.
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  DrawBar(lakeTint);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  DrawBar(shoreTint);
}

// The :: calls the free function of the same name; without it the method would call itself. World
// transform and culling are then put back to the values of ApplyDefaultStates, so that a mesh's
// settings do not carry over to later drawing.
void FakeLake2D::Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh) {
  ::Draw3DArrayObject(mesh);
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// Sends the renderer's meshes through the effect's own method, so the reset of states there
// follows each of them.
template <>
void ZQ_ABRenderImpl<FakeLake2D>::Render3DArray(ArrayMesh& mesh) {
  Owner()->Draw3DArrayObject(mesh);
}

// ---------------------------------------------------------------- mode

MutableLake::MutableLake(const Slide& slide, uint32_t bumpPictureId) {
  // The level is provisional, as are the other initial values; the slide's own values replace them
  // below.
  effect_ = FakeLake2D::Create(L"", bumpPictureId, 0.33f);
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  // This first call stores the screen size that the later Layout and SetLevel calls read back.
  effect_->Layout(desc.Width, desc.Height);
  effect_->SetBackgroundTexture(slide.background);
  SetLakeCopy(effect_->copySizeShift, effect_->bumpQuad, effect_->background.texture);
  // Laid out again because the fitted quad depends on the background picture that has just been
  // set.
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  effect_->SetLevel(lv::LakeLevelForParam(slide.paramA));

  const uint32_t rgb = lv::ColorRefToRgb(slide.colors[0]);
  SetQuadRgb(effect_->lakeTint, rgb);
  SetQuadRgb(effect_->shoreTint, rgb);

  // A stored 50 gives 50 x 0.01 x 0.8 = 0.4, so 100 reaches no more than 0.8 opacity.
  float t = static_cast<float>(SlideParam(slide, 0) * 0.01 * 0.8);
  if (t != effect_->tintLevel) {
    effect_->tintLevel = t;
    effect_->UpdateTintAlphas();
  }
  // The band enters through UpdateLakeQuads, which Layout calls at its end.
  if (slide.params[1] != effect_->shoreBand) {
    effect_->shoreBand = slide.params[1];
    effect_->Layout(effect_->screenWidth, effect_->screenHeight);
  }
  t = static_cast<float>(SlideParam(slide, 2) * 0.01);
  if (t != effect_->tintFade) {
    effect_->tintFade = t;
    effect_->UpdateTintAlphas();
  }
  // Amplitude comes before flattening, so a change of both builds a map in between. PrepareAhead
  // repeats this order; change the two together.
  t = SlideAmplitude(slide);
  if (t != effect_->normalAmplitude) {
    effect_->normalAmplitude = t;
    effect_->BuildNormalMap();
  }
  t = SlideFlattening(slide);
  if (t != effect_->farFlattening) {
    effect_->farFlattening = t;
    effect_->BuildNormalMap();
  }
  SetLakePlaneTexCoords(effect_->lakePlane, static_cast<float>(SlideParam(slide, 5) * 0.01));
  // Replaces the copy made above when the slide asks for another size; PrepareAhead makes both in
  // the same order.
  if (slide.modeParams[0] != effect_->copySizeShift) {
    effect_->copySizeShift = slide.modeParams[0];
    SetLakeCopy(effect_->copySizeShift, effect_->bumpQuad, effect_->background.texture);
  }
  // Comes after the parameters, so that SetBumpStages binds the final map and copy.
  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableLake::Advance(float t) { effect_->Advance(t); }

void MutableLake::DrawBackground() { effect_->Draw(); }

void MutableLake::DrawFadeQuad(ColorQuad& quad) {
  // Set before DrawBar, as Draw does for the tints, so that the quad's own alpha takes part in the
  // result.
  if (IDirect3DDevice9* d = CurrentDevice) d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  effect_->DrawBar(quad);
}

void MutableLake::DrawBorders() { DrawPlainBorders(*effect_); }

void MutableLake::SetStretch(bool stretch) {
  // The flag has to be stored first, because Layout reads it to choose between the full screen and
  // the fitted quad.
  effect_->stretch = stretch;
  effect_->Layout(effect_->screenWidth, effect_->screenHeight);
}

void MutableLake::ReleaseDeviceResources() {}

void MutableLake::ApplyDefaultStates() { effect_->ApplyDefaultStates(); }
