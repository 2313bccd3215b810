#pragma once
// The glass ball mode: background and objects go into a screen-sized target, which is seen
// through a bump-mapped lens standing in front of a gradient or a picture, with highlights,
// a circular mask and a stand.
#include <d3d9.h>

#include <cstdint>
#include <string>

#include "effects/LightBase.h"
#include "effects/MutableLight.h"

struct EmbeddedFile;
struct TextureRef;

class ZQ_GlassBallLight : public ZQ_NoEffectLight {
 public:
  static ZQ_GlassBallLight* Create(const std::wstring& backgroundName);
  ~ZQ_GlassBallLight();

  void Build(const std::wstring& backgroundName);
  HRESULT CreateLensBumpTexture();
  HRESULT CreateMaskTexture();
  void CreateGradientTexture();
  // Makes ahead, into the screen's cache, the textures a build for slide takes from it.
  static void PrepareAhead(const Slide& slide);
  // The decoration pictures a build loads: the two highlights and the stand.
  static constexpr int kDecorCount = 3;
  void LoadDecorTexture(int k, const TextureRef& ref);
  void LoadPicture(const EmbeddedFile& file);
  void SetBackdropMode(int32_t mode);
  void UpdateLensSettings();
  void Layout(uint32_t width, uint32_t height);
  void ApplyDefaultStates();
  void Advance(float t);
  void RenderBackgroundToTarget();
  void DrawLens();
  void SetupLensCamera(bool lensPass);
  void ReleaseTargets();

  ZQ_SimpleMesh<DX_V::PTex2> lensQuad;
  ZQ_SimpleMesh<DX_V::PTex2> standQuad;
  float sway = 0.0f;
  IDirect3DSurface9* savedRenderTarget = nullptr;
  IDirect3DSurface9* savedDepthStencil = nullptr;
  IDirect3DTexture9* sceneTarget1 = nullptr;
  IDirect3DTexture9* sceneTarget2 = nullptr;
  IDirect3DTexture9* lensBump = nullptr;
  IDirect3DTexture9* mask = nullptr;
  IDirect3DTexture9* gradient = nullptr;
  TextureInfo picture;
  IDirect3DTexture9* decor[kDecorCount] = {};
  ColorQuad ballLeftBar, ballRightBar, ballTopBar, ballBottomBar;
  TexturedQuad backdropQuad;
  TexturedQuad scrollQuad1, scrollQuad2;
  uint32_t settingC = 0;
  uint32_t settingA = 0;
  static constexpr uint32_t kInitialColour = 0;
  uint32_t topColour = kInitialColour, bottomColour = kInitialColour;
  float lensDistance = -600.0f;
  float zoom = 1.0f;
  float scrollSpeed = 0.0f;
  float swayAmplitude = 0.0f;
  float verticalFraction = 1.0f, horizontalFraction = 1.0f;
  float ballOffsetX = 0.0f, ballOffsetY = 0.0f;
  bool ballStretch = false;
  bool highlightAOn = true, highlightBOn = true, standOn = true;
  int32_t scrollMode = 3;
  int32_t backdropMode = 0;

 private:
  ZQ_GlassBallLight() = default;
  // Backdrop mode 1 with a picture that loaded; otherwise the gradient.
  bool PictureBackdrop() const;
  void DrawQuad(const TexturedQuad& quad);
  void DrawBallShape(const ZQ_SimpleMesh<DX_V::PTex2>& shape);
  // Stage 1 takes the lens camera's coordinates only in the lens and mask passes.
  void EnableStageOne(IDirect3DTexture9* texture);
  void DisableStageOne();
};

class MutableGlassBall : public MutableMode<ZQ_GlassBallLight> {
 public:
  explicit MutableGlassBall(const Slide& slide);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};
