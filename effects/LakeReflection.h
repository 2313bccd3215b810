#pragma once
// The lake mode: the lower part of the slide's picture mirrors the band above the
// waterline through a bump pass whose matrix turns with time over a ripple normal map,
// under a translucent lake tint and a shore tint that softens the waterline.
#include <cstdint>
#include <string>

#include "effects/ABRenderImpl.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "render/MeshLayers.h"
#include "render/ScreenQuad.h"

// The program picture the ripple normal map is built from.
constexpr uint32_t kLakeRipplePictureId = 2;

class FakeLake2D : public ZQ_LightBase {
 public:
  // A new lake effect with its renderer on the named background (empty: the fallback
  // picture), its bump map from program picture bumpPictureId, at the given lake level.
  static FakeLake2D* Create(const std::wstring& backgroundName, uint32_t bumpPictureId, float level);

  void Setup(const std::wstring& backgroundName, uint32_t bumpPictureId, float level);
  // Picture, bars, camera and lake region for a screen of width x height.
  void Layout(uint32_t width, uint32_t height);
  void SetLevel(float level);
  // Lake region in back-buffer pixels: the lake tint over it, the shore tint above it.
  void UpdateLakeQuads(const ScreenQuad& lake);
  void UpdateTintAlphas();
  // The normal map from the bump picture; without the picture the map is left as it is.
  void BuildNormalMap();
  void SetBumpStages();
  void ApplyDefaultStates();
  // t: clock time times the slide's speed factor.
  void Advance(float t);
  void Draw();
  // The shared 3D-in-2D draw, then world identity and no culling again.
  void Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh);

  // First texture: the V8U8 normal map; second: the square copy of the background. Its
  // own vertices are not drawn.
  BumpQuad bumpQuad;
  ColorQuad lakeTint;
  ColorQuad shoreTint;
  float bumpMatrix[4] = {};  // BUMPENVMAT00, 01, 10, 11
  float tintLevel = 0.5f;
  float lakeLevel = 0.5f;
  float tintFade = 0.0f;
  float normalAmplitude = 0.0f;
  float farFlattening = 0.0f;
  int32_t shoreBand = 10;
  int32_t copySizeShift = 1;
  // The lake region drawn with the bump pass; its own texture is not used.
  SurfaceTexture<LakePlane> lakePlane;
  uint32_t bumpPictureId = kLakeRipplePictureId;

 protected:
  FakeLake2D() = default;
};

template <>
void ZQ_ABRenderImpl<FakeLake2D>::Render3DArray(ArrayMesh& mesh);

// Effect kind 2.
class MutableLake : public MutableMode<FakeLake2D> {
 public:
  // bumpPictureId other than the ripple picture: for tests of a missing picture.
  explicit MutableLake(const Slide& slide, uint32_t bumpPictureId = kLakeRipplePictureId);

  void Advance(float t) override;
  void DrawBackground() override;
  void DrawFadeQuad(ColorQuad& quad) override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};
