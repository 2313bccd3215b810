/*
 * Builds the effect mode that shows a slide and holds what the modes share. CreateMutableLight
 * picks the mode by the slide's effect kind, and the mode's constructor then makes the effect
 * object, lays it out and collects the slide's runtime objects. PrepareMutableLightAhead and
 * MutableLightPictureRefs branch on the same kind to load or list a slide's pictures before it is
 * built, so a new kind has to be considered in all three switches. The plain mode is implemented
 * here too, together with the bars and the 2D camera setup that other modes can call.
 */
#include "effects/MutableLight.h"

#include "document/SceneDocument.h"
#include "effects/EffectKinds.h"
#include "effects/GlassBall.h"
#include "effects/Flames.h"
#include "effects/GlyphRain.h"
#include "effects/LakeReflection.h"
#include "effects/LayoutMath.h"
#include "effects/LightBase.h"
#include "effects/Underwater.h"
#include "effects/WaterRings.h"
#include "objects/ABObj.h"
#include "objects/ObjectConstructors.h"
#include "render/Device.h"
#include "render/Truncation.h"
#include "render/ReferenceView.h"
#include "render/SafeRelease.h"
#include "render/ScreenQuad.h"

MutableLight::~MutableLight() { DeleteObjects(); }

// A mode that does not override this ignores the flag. MutableNone overrides it to store the flag
// and lay out again.
void MutableLight::SetStretch(bool) {}

void MutableLight::DeleteObjects() {
  // Taken by reference so that each slot is nulled as its object goes; the vector then holds no
  // pointer to a deleted object while the later ones are being deleted.
  for (ZQ_ABObj*& o : objects_) {
    delete o;
    o = nullptr;
  }
  objects_.clear();
}

void MutableLight::CollectObjects(const Slide& slide) {
  // Reserved once: no insertion below can reallocate, so a made object is never lost to a
  // failed push.
  objects_.reserve(objects_.size() + slide.objects.size());
  for (const auto& item : slide.objects) {
    // Items of another type give null and are skipped, so objects_ can be shorter than
    // slide.objects and an index into one is no index into the other.
    auto* description = dynamic_cast<ZQ_ABObj_Constructor*>(item.get());
    if (!description) continue;
    // The pointer is stored without a check, which is why UpdateObjects tests each one for null.
    objects_.push_back(description->CreateObject());
  }
}

void MutableLight::UpdateObjects(float now) {
  for (ZQ_ABObj* o : objects_)
    if (o) o->Update(now);
}

MutableNone::MutableNone(const Slide& slide) {
  effect_ = ZQ_NoEffectLight::Create(L"");
  // Zeroed first, so the layout gets 0 x 0 rather than random numbers if no description is filled
  // in.
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  effect_->Resize(desc.Width, desc.Height);
  effect_->SetBackgroundTexture(slide.background);
  // SetBackgroundTexture leaves the layout to its caller, and a picture of another size needs
  // another rectangle and other bars, so the layout is run again for the same screen.
  effect_->Resize(effect_->screenWidth, effect_->screenHeight);
  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableNone::Advance(float) {}

void MutableNone::DrawBackground() {
  if (IDirect3DDevice9* d = CurrentDevice) {
    // Stage 0 passes its first alpha argument on unmodulated. Both states are set on every call,
    // so it does not matter what earlier draws left in them.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  effect_->DrawBackground();
}

void MutableNone::DrawBorders() { DrawPlainBorders(*effect_); }

void MutableNone::SetStretch(bool stretch) {
  effect_->stretch = stretch;
  // The flag has no effect until a layout reads it, so the stored screen size is laid out again at
  // once.
  effect_->Resize(effect_->screenWidth, effect_->screenHeight);
}

void MutableNone::ReleaseDeviceResources() {}

void MutableNone::ApplyDefaultStates() { effect_->SetDefaultStates(); }

void DrawPlainBorders(ZQ_LightBase& effect) {
  // With culling off the bars show whichever way their corners wind.
  if (IDirect3DDevice9* d = CurrentDevice) d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  effect.DrawBar(effect.leftBar);
  effect.DrawBar(effect.rightBar);
  effect.DrawBar(effect.topBar);
  effect.DrawBar(effect.bottomBar);
}

MutableLight* CreateMutableLight(const Slide* slide) {
  if (!slide) {
    // This slide ends with the branch, so a mode's constructor may read its slide but must not
    // keep a reference to it.
    Slide blank;
    blank.background.ReplacePath(L"[blank]");
    return new MutableNone(blank);
  }
  switch (lv::BuiltEffectModeForKind(slide->effectKind)) {
    case lv::EffectMode::GlassBall:
      return new MutableGlassBall(*slide);
    case lv::EffectMode::Aqua:
      return new MutableAqua(*slide);
    case lv::EffectMode::Rings:
      return new MutableRings(*slide);
    case lv::EffectMode::Fire: return new MutableFire(*slide);
    case lv::EffectMode::Matrix: return new MutableMatrix(*slide);
    case lv::EffectMode::Lake: return new MutableLake(*slide);
    // A kind without a case of its own still gets a working mode, so the result is not null for
    // any kind.
    default:
      return new MutableNone(*slide);
  }
}

void PrepareMutableLightAhead(const Slide& slide) {
  // Pictures a build decodes from their own bytes were decoded with the slide's pictures; the
  // others are loaded into the cache now, which makes them ready.
  for (const TextureRef* ref : MutableLightPictureRefs(slide)) {
    if (ResourceManager::DecodesOwnBytes(*ref)) continue;
    // Only the entry left in the cache matters; this copy of the texture info is dropped on each
    // turn.
    TextureInfo cached;
    ResourceManager::GetTexture(*ref, CurrentResourceManager, cached);
  }
  for (const auto& item : slide.objects)
    if (const auto* description = dynamic_cast<const ZQ_ABObj_Constructor*>(item.get())) description->LoadMeshesAhead();
  // Every build resolves the fallback picture first (a missing module is looked for now) and
  // takes the highlight markers.
  TextureInfo fallback;
  EmbeddedFile().Resolve(fallback);
  for (const uint32_t id : ZQ_LightBase::kMarkerIds) {
    IDirect3DTexture9* marker = nullptr;
    ResourceManager::GetTextureById(CurrentResourceManager, id, &marker, true);
    // The reference taken here is given back at once, since the call serves only to have the
    // marker loaded.
    SafeRelease(&marker);
  }
  switch (lv::BuiltEffectModeForKind(slide.effectKind)) {
    case lv::EffectMode::GlassBall: ZQ_GlassBallLight::PrepareAhead(slide); break;
    case lv::EffectMode::Lake: FakeLake2D::PrepareAhead(slide); break;
    case lv::EffectMode::Aqua: FakeUndervater::PrepareAhead(); break;
    case lv::EffectMode::Fire: ZQ_FlameLight::PrepareAhead(); break;
    case lv::EffectMode::Matrix: ZQ_MatrixLight::PrepareAhead(slide); break;
    default: break;
  }
}

// The pointers lead into the slide itself, so they hold only while the slide lives and its lists
// stay unchanged.
std::vector<const TextureRef*> MutableLightPictureRefs(const Slide& slide) {
  std::vector<const TextureRef*> refs;
  switch (lv::BuiltEffectModeForKind(slide.effectKind)) {
    case lv::EffectMode::GlassBall:
      for (int k = 0; k < ZQ_GlassBallLight::kDecorCount; ++k) refs.push_back(&slide.textureRefs[k]);
      break;
    case lv::EffectMode::Matrix: refs.push_back(&slide.textureRefs[0]); break;
    default: break;
  }
  for (const auto& item : slide.objects)
    if (const auto* description = dynamic_cast<const ZQ_ABObj_Constructor*>(item.get())) description->AddPictureRefs(refs);
  return refs;
}

// Fills the camera even without a device; only the transforms are then left out. The matrices are
// computed from the view, the picture's place and size, and the real back buffer, so a change of
// any of these needs another call. The view size is cut to whole numbers for the zero-size case: a
// view 1777.8 wide counts as a picture 1777 wide.
void SetupOrthoCamera(OrthoCamera& camera, float viewWidth, float viewHeight, const ScreenQuad& imageQuad,
                      unsigned imageWidth, unsigned imageHeight, bool stretch) {
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  // A picture of zero size is laid out as the view itself.
  const lv::LayoutSize picture = lv::EffectivePictureSize(imageWidth, imageHeight, lv::TruncToUInt32(viewWidth),
                                                          lv::TruncToUInt32(viewHeight));
  const lv::OrthoMatrices m =
      lv::ComputeOrthoMatrices(viewWidth, viewHeight, imageQuad.corners[0].x, imageQuad.corners[1].y, picture.width,
                               picture.height, stretch, desc.Width, desc.Height);
  camera.world = m.world;
  camera.view = m.view;
  camera.projection = m.projection;
  if (IDirect3DDevice9* d = CurrentDevice) {
    d->SetTransform(D3DTS_WORLD, &camera.world);
    d->SetTransform(D3DTS_VIEW, &camera.view);
    d->SetTransform(D3DTS_PROJECTION, &camera.projection);
  }
  camera.imageToScreen = m.imageToScreen;
}
