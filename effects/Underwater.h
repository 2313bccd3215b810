#pragma once
// The underwater mode: each frame the background and the objects are drawn into an
// off-screen scene texture, then the cleared back buffer gets that texture on one quad
// through a bump map whose coordinates scroll with time, so the picture wobbles in slow
// diagonal waves.
#include <d3d9.h>

#include <cstdint>
#include <string>

#include "effects/ABRenderImpl.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "render/MeshLayers.h"
#include "render/ScreenQuad.h"
#include "render/VertexFormats.h"

struct Slide;

// The effect object: the base's background, with the bump and scene textures, the
// surfaces the frame returns to, the scene quad and the scene texture's rectangle.
class FakeUndervater : public ZQ_LightBase {
 public:
  using SceneQuad = ZQ_SimpleMesh<DX_V::PNTex2>;

  // A new effect with its renderer, built on the named background.
  static FakeUndervater* Create(const std::wstring& backgroundName);
  ~FakeUndervater();

  void Build(const std::wstring& backgroundName);
  HRESULT CreateBumpTexture();
  // Makes ahead, into the screen's cache, the bump texture a build takes from it.
  static void PrepareAhead();
  // A scene texture 1024 wide with the picture's shape, the background quad filling it.
  HRESULT CreateSceneTarget();
  // The scene quad over the picture's place on a W x H layout, and both cameras.
  void Layout(uint32_t W, uint32_t H);
  // Scrolls the waves to effect time t.
  void Advance(float t);
  // Switches the device to the scene texture and draws the background into it; the
  // objects drawn next land there too.
  void RenderBackgroundToTarget();
  // Back to the saved target: clear to black, then the scene texture through the waves.
  void DrawDistortedScene();
  void ApplyDefaultStates();
  // The default-pool texture and the held surfaces go (before a device reset).
  void ReleaseTargets();
  // The perspective camera the scene quad is drawn with.
  void RestoreCamera();

  // True while the device draws into the scene texture within a frame.
  bool Redirected() const { return redirected_; }

  IDirect3DTexture9* bumpTexture = nullptr;
  IDirect3DTexture9* sceneTexture = nullptr;
  IDirect3DSurface9* savedTarget = nullptr;
  IDirect3DSurface9* savedDepthStencil = nullptr;
  SceneQuad sceneQuad;
  ScreenQuad targetRect;

 private:
  FakeUndervater();
  // Nothing of the scene texture stays with the device: render target 0 goes back to the
  // saved target if it is the scene surface, and neither texture stays bound.
  void DetachFromDevice();
  // True when render target 0 is level 0 of the scene texture.
  bool TargetIsSceneSurface() const;

  bool redirected_ = false;
};

template <>
void ZQ_ABRenderImpl<FakeUndervater>::RenderHighlight(ColorQuad& area, bool isStatic, int32_t state);
template <>
void ZQ_ABRenderImpl<FakeUndervater>::RenderSpriteArray(ZQ_SpriteArrayObj& object);
template <>
void ZQ_ABRenderImpl<FakeUndervater>::Render3DArray(ArrayMesh& mesh);

// Slide effect kind 1.
class MutableAqua : public MutableMode<FakeUndervater> {
 public:
  explicit MutableAqua(const Slide& slide);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawObjects() override;
  void DrawFadeQuad(ColorQuad& quad) override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};
