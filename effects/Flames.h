#pragma once
// The Fire mode: the slide's picture with a band of flames standing on its bottom edge,
// drawn by a vertex and a pixel shader that waver a flame picture with three layers of
// scrolling noise.
#include <d3d9.h>

#include <cstdint>
#include <string>

#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "render/MeshLayers.h"

struct Slide;

class ZQ_FlameLight : public ZQ_LightBase {
 public:
  // A new flame effect with its renderer, built on the named background.
  static ZQ_FlameLight* Create(const std::wstring& backgroundName);

  // Background, flame quad, shader constants, declaration and shaders, bars and markers.
  void Build(const std::wstring& backgroundName);
  // Loads ahead, into the screen's cache, the flame pictures a build takes from it.
  static void PrepareAhead();
  // The base's layout for a screen of width x height, then the flames on the same picture.
  void Layout(uint32_t width, uint32_t height);
  // Writes the flame quad's transform (vertex constants c4 to c7) for the picture rectangle.
  void PlaceFlames(const ScreenQuad& picture);
  void ApplyDefaultStates();
  // The background, then the flame pass.
  void Draw();
  void DrawBars();
  // The flame pass needs its declaration, both shaders, both pictures and its buffer.
  bool CanDrawFlames() const;

  FlameQuad flameQuad;
  bool wide = false;
  float heightOffset = 0.0f;

 private:
  ZQ_FlameLight();
};

class MutableFire : public MutableMode<ZQ_FlameLight> {
 public:
  explicit MutableFire(const Slide& slide);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawFadeQuad(ColorQuad& quad) override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};

// Vertex constants c11 to c16 (the noise layers' speeds and tilings) and pixel constants
// c1 to c4 (the layers' weights and the strength ramp) on CurrentDevice.
void SetFlameShaderConstants();
// The flame pass's vertex declaration in slots.vertexDeclaration, then its vertex shader.
HRESULT CreateFlameVertexDeclaration(ZQ_LightBase& slots);
HRESULT CreateFlameVertexShader(ZQ_LightBase& slots, const D3DVERTEXELEMENT9* elements);
HRESULT CreateFlamePixelShader(IDirect3DPixelShader9** slot);
