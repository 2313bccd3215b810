#pragma once
// The water rings mode: the slide's picture seen through a water surface on which drops
// fall at a steady rate and spread as rings, with highlights of one directional light.
// The scene objects are drawn over the water with the 2D camera.
#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <string>

#include "effects/ABRenderImpl.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "effects/WaterSurface.h"

namespace lv {

// What a rings slide's nine parameters (read as unsigned) set. Damping and step scale are
// limited to their stable range: past it the heights grow to infinity within frames.
struct RingSettings {
  float stepScale = 1.0f;
  bool timedDrops = true;  // false: drops per minute 0, only the drop of each rebuild
  float dropInterval = 2.0f;
  float dropStrength = 0.5f;
  float damping = 0.99f;
  float refractionDepth = 0.2f;
  float specularLevel = 0.9f;
  float specularPower = 40.0f;
};
constexpr uint32_t kMaxRingStepParam = 500;
constexpr uint32_t kMaxRingDampingParam = 100;
RingSettings RingSettingsFromParams(const uint32_t params[9]);

}  // namespace lv

class ZQ_WaterRingLight : public ZQ_LightBase {
 public:
  // A new effect with its renderer and water, set up on the named background.
  static ZQ_WaterRingLight* Create(const std::wstring& backgroundName);
  ~ZQ_WaterRingLight();

  void Setup(const std::wstring& backgroundName);
  // Picture, bars and 2D camera for W x H, and the projection that fits the water plane
  // to the screen (with the picture's proportions unless stretched).
  void Layout(uint32_t width, uint32_t height);
  // A new grid for the picture's proportions and the stored grid parameters, with one drop.
  void ResizeWater();
  void Advance(float t);
  void ApplyDefaultStates();
  void DrawWater();
  void DrawBars();
  void SetMaterial();
  void DrawSpriteArrayObject(ZQ_SpriteArrayObj& object);
  void Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh);

  // The eye of the refraction: the camera's position.
  D3DXVECTOR3 EyePoint() const { return D3DXVECTOR3(camera._41, camera._42, camera._43); }
  lv::WaterHighlight Highlight() const;

  WaterSurface* water = nullptr;
  D3DXVECTOR3 lightDirection{0.5f, -1.0f, 1.0f};
  D3DCOLORVALUE lightDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX camera;
  D3DXMATRIX projection;
  float lastDropTime = 0;
  uint32_t gridAspectParameter = 0;
  uint32_t gridDensityParameter = 0;
  bool timedDrops = true;
  float dropInterval = 2.0f;
  float specularLevel = 0.9f;
  float specularPower = 40.0f;

 private:
  ZQ_WaterRingLight();
};

// The renderer of the rings family: sprite arrays and 3D arrays in the 2D camera, unlit,
// with the water's transforms restored after them.
template <>
void ZQ_ABRenderImpl<ZQ_WaterRingLight>::RenderSpriteArray(ZQ_SpriteArrayObj& object);
template <>
void ZQ_ABRenderImpl<ZQ_WaterRingLight>::Render3DArray(ArrayMesh& mesh);

class MutableRings : public MutableMode<ZQ_WaterRingLight> {
 public:
  explicit MutableRings(const Slide& slide);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};
