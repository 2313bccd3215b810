#pragma once
// The glyph-rain mode: columns of glyphs from a glyph-strip picture fall over the slide, one
// quad per grid cell, over the background picture or on black with each glyph as bright as
// the picture is under it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/GlyphRainGrid.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "render/QuadBatch.h"

struct TextureRef;

class ZQ_MatrixLight : public ZQ_NoEffectLight {
 public:
  // A new glyph-rain effect with the plain renderer and the named background.
  static ZQ_MatrixLight* Create(const std::wstring& backgroundName);
  ~ZQ_MatrixLight();

  // The strip's texture on every quad; its size gives the glyph count. Starts an empty grid.
  void SetGlyphTexture(const TextureRef& ref);
  // An empty grid for the settings and the current picture layout.
  void RebuildGrid();
  // One quad per cell of that grid.
  void ResizeBatch();
  // Background mode 0 drops the map, mode 1 makes it from the background; others keep it.
  void BuildLuminanceMap();
  // Makes ahead, into the screen's cache, what a build for slide takes from it: the
  // luminance map of its uploaded picture.
  static void PrepareAhead(const Slide& slide);
  // One step of the rain, written into the quads.
  void Advance();
  void Draw();

  // The grid the settings give on the current picture layout (ReferenceView).
  lv::GlyphGridSize GridSize() const;

  QuadBatch quads;
  std::unique_ptr<MatrixRainCursor> cursor;
  MatrixRainSettings settings;
  float brightness = 0;
  uint32_t glyphColour = 0;  // COLORREF
  uint32_t headColour = 0;   // COLORREF
  int32_t backgroundMode = 0;
  std::vector<float> luminanceMap;  // 256 x 256, row-major; empty when there is none

 protected:
  ZQ_MatrixLight() = default;
};

class MutableMatrix : public MutableMode<ZQ_MatrixLight> {
 public:
  explicit MutableMatrix(const Slide& slide);

  // The time is not used: the rain moves one step per drawn frame.
  void Advance(float t) override;
  void DrawBackground() override;
  void DrawBorders() override;
  void SetStretch(bool stretch) override;
  void ReleaseDeviceResources() override;
  void ApplyDefaultStates() override;
};

namespace lv {

// The luminance map of a texture's top level, its texels read exactly; empty when there is no
// texture or it cannot be read.
std::vector<float> ReadLuminanceMap(IDirect3DTexture9* texture);

}  // namespace lv
