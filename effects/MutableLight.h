#pragma once
// One slide's effect mode on one screen: the slide's runtime objects and the mode's
// effect object, with the operations the runner and the application call per frame.
#include <cstdint>
#include <vector>

#include "effects/LightBase.h"

struct Slide;
struct TextureRef;
struct ScreenQuad;
struct OrthoCamera;
class ZQ_ABObj;
class ZQ_LightBase;
class ZQ_NoEffectLight;
template <class V> class ZQ_SimpleMesh;
namespace DX_V {
struct ColorP;
}

class MutableLight {
 public:
  using ColorQuad = ZQ_SimpleMesh<DX_V::ColorP>;

  MutableLight() = default;
  MutableLight(const MutableLight&) = delete;
  MutableLight& operator=(const MutableLight&) = delete;
  // Deletes every runtime object in order (the mode's own destructor has already
  // deleted its effect object).
  virtual ~MutableLight();

  // Effect animation step; t is the clock time times the slide's speed factor.
  virtual void Advance(float t) = 0;
  // Background and the effect's own pass.
  virtual void DrawBackground() = 0;
  // Every runtime object through the effect's renderer, in vector order.
  virtual void DrawObjects() = 0;
  // The runner's black fade quad.
  virtual void DrawFadeQuad(ColorQuad& quad) = 0;
  // The four letterbox bars, or the mode's final pass.
  virtual void DrawBorders() = 0;
  // Stores the stretch flag in the effect object and lays the background out again.
  virtual void SetStretch(bool stretch);
  // Default-pool resources go before a device reset.
  virtual void ReleaseDeviceResources() = 0;
  // The mode's render, texture-stage and sampler states; run by its constructor.
  virtual void ApplyDefaultStates() = 0;

  // Appends the runtime object of every description of slide.objects, in list order.
  void CollectObjects(const Slide& slide);
  // ZQ_ABObj::Update(now) on every object, in vector order.
  void UpdateObjects(float now);

  const std::vector<ZQ_ABObj*>& Objects() const { return objects_; }

 protected:
  void DeleteObjects();

  std::vector<ZQ_ABObj*> objects_;
};

// A mode that owns its effect object E. The effect goes first when the mode goes (also when
// its constructor throws), then the runtime objects. By default the objects draw through the
// effect's renderer and the fade quad as a bar.
template <class E>
class MutableMode : public MutableLight {
 public:
  ~MutableMode() override {
    delete effect_;
    effect_ = nullptr;
  }
  void DrawObjects() override { effect_->RenderObjects(objects_); }
  void DrawFadeQuad(ColorQuad& quad) override { effect_->DrawBar(quad); }

  E* Effect() const { return effect_; }

 protected:
  E* effect_ = nullptr;
};

// The plain mode: the picture fitted or stretched, objects over it, bars, fade quad.
class MutableNone : public MutableMode<ZQ_NoEffectLight> {
 public:
  explicit MutableNone(const Slide& slide);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};

// The plain mode's letterbox bars, for every mode that draws them as it does.
void DrawPlainBorders(ZQ_LightBase& effect);

// The mode for a slide (null: the plain mode on a default "[blank]" slide). Builds
// device resources on CurrentDevice and lays out for its back buffer, which sets the
// process-wide ReferenceView and OrthoCamera. Owned by the caller.
MutableLight* CreateMutableLight(const Slide* slide);
// Makes, into CurrentResourceManager, what CreateMutableLight(&slide) takes from it that
// depends on nothing but the slide's settings, so a later build only takes it.
void PrepareMutableLightAhead(const Slide& slide);
// The picture references a build of slide's mode loads (besides its background, files and
// Aqua pictures), in the build's order.
std::vector<const TextureRef*> MutableLightPictureRefs(const Slide& slide);

// Fills the 2D camera for a view of viewWidth x viewHeight with the picture at
// imageQuad, and sets its world, view and projection on CurrentDevice.
void SetupOrthoCamera(OrthoCamera& camera, float viewWidth, float viewHeight, const ScreenQuad& imageQuad,
                      unsigned imageWidth, unsigned imageHeight, bool stretch);
