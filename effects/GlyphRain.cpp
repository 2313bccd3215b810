/*
 * Draws streams of glyphs as a batch of textured quads, one per grid cell at most, over a picture
 * or over black. MutableMatrix builds a ZQ_MatrixLight from a slide and passes the frame calls on
 * to it. Each Advance moves the streams and writes the visible cells into the quads, and Draw then
 * puts the batch on the screen. The grid, the batch and the luminance map are derived from
 * settings, view size and picture, so a change to one of these must be followed by the matching
 * rebuild.
 */
#include "effects/GlyphRain.h"

#include <memory>
#include <d3dx9.h>

#include "document/PicturePreparer.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "render/AreaAverage.h"
#include "render/Device.h"
#include "render/ReferenceView.h"
#include "render/SafeRelease.h"
#include "render/ScreenQuad.h"

// ---------------------------------------------------------------- ZQ_MatrixLight

ZQ_MatrixLight* ZQ_MatrixLight::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<ZQ_MatrixLight> light(new ZQ_MatrixLight());
  light->LoadBackground(backgroundName);
  // Ownership passes to the caller as a raw pointer.
  return light.release();
}

ZQ_MatrixLight::~ZQ_MatrixLight() {
  cursor.reset();
  luminanceMap.clear();
  quads.FreeChunks();
}

// Worked out afresh on each call, so a new cell size or view size shows here at once, while the
// grid and the batch keep their old size until RebuildGrid and ResizeBatch run.
lv::GlyphGridSize ZQ_MatrixLight::GridSize() const {
  const ReferenceView& view = ReferenceView::Instance();
  return lv::EffectiveGlyphGrid(settings.cellSize, view.width, view.height);
}

void ZQ_MatrixLight::SetGlyphTexture(const TextureRef& ref) {
  TextureInfo strip;
  ResourceManager::GetTexture(ref, CurrentResourceManager, strip);
  // The count must be in the settings before RebuildGrid, which creates the grid from them.
  settings.glyphCount = lv::GlyphCountOfPicture(strip.width, strip.height);
  quads.SetTexture(strip.texture);
  RebuildGrid();
}

// Replaces the cursor together with its grid, so the running streams are lost and the rain starts
// over.
void ZQ_MatrixLight::RebuildGrid() {
  cursor.reset();
  const lv::GlyphGridSize size = GridSize();
  cursor.reset(new MatrixRainCursor());
  cursor->grid = MatrixRainGrid::Create(settings, size.columns, size.rows);
}

// One quad for each cell is enough even when every cell shows a glyph. Call this after whatever
// changes the number of cells.
void ZQ_MatrixLight::ResizeBatch() { quads.Resize(GridSize().Cells()); }

namespace {

// The map depends on the slide's picture alone: made ahead from the uploaded picture while the
// slide before plays and kept for the change.
ResourceManager::SlideValues CachedLuminanceMap(IDirect3DTexture9* picture) {
  // PrepareAhead and BuildLuminanceMap both ask through here with the same picture and name, so
  // the build can find the map made ahead.
  return ResourceManager::GetSlideValues(CurrentResourceManager, picture, L"glyph rain luminance map",
                                         [=] { return lv::ReadLuminanceMap(picture); });
}

}  // namespace

void ZQ_MatrixLight::BuildLuminanceMap() {
  // Mode 0 needs no map, and an empty one reaches the colour calculation as null. Modes other than
  // 0 and 1 leave the map as it was.
  if (backgroundMode == 0)
    luminanceMap.clear();
  else if (backgroundMode == 1)
    luminanceMap = *CachedLuminanceMap(background.texture);
}

void ZQ_MatrixLight::PrepareAhead(const Slide& slide) {
  // This is the same parameter the constructor copies into backgroundMode; no other mode uses the
  // map.
  if (slide.modeParams[1] != 1) return;
  TextureInfo background;
  // Without picture data, a device or an already uploaded texture, nothing is made ahead and the
  // build asks for the map itself.
  if (!slide.background.data || !CurrentDevice ||
      !PeekShelvedTexture(CurrentDevice, slide.background.data.get(), slide.background.size, background))
    return;
  CachedLuminanceMap(background.texture);
}

void ZQ_MatrixLight::Advance() {
  if (!cursor || !cursor->grid) return;
  MatrixRainGrid& grid = *cursor->grid;
  const ReferenceView& view = ReferenceView::Instance();
  const ScreenQuad& stage = view.quad;
  const float cell = static_cast<float>(GridSize().cellSize);
  MatrixRainLayout layout;
  layout.left = stage.corners[0].x;
  layout.top = stage.corners[1].y;
  // Half a cell in stage units: a stage 10 units wide over 1000 pixels with 20-pixel cells gives
  // 10 * 0.5 * 20 / 1000 = 0.1. The tests avoid dividing by an empty view.
  if (view.width > 0)
    layout.halfWidth = (stage.corners[3].x - stage.corners[0].x) * 0.5f * cell / static_cast<float>(view.width);
  if (view.height > 0)
    layout.halfHeight = (stage.corners[2].y - stage.corners[1].y) * 0.5f * cell / static_cast<float>(view.height);

  cursor->column = 0;
  cursor->row = 0;
  // The last frame's count has to be saved before it is cleared, because StepStreams is told
  // whether that frame used up the whole batch. The column and row go back to 0 so the walk over
  // the cells starts again.
  cursor->previousVisible = cursor->visible;
  cursor->visible = 0;
  const bool full = cursor->previousVisible >= quads.quadCount;
  grid.StepStreams(full);
  grid.SpawnStreams();

  lv::GlyphColours colours;
  colours.brightness = brightness;
  colours.glyph = glyphColour;
  colours.head = headColour;
  colours.backgroundMode = backgroundMode;
  colours.luminanceMap = luminanceMap.empty() ? nullptr : luminanceMap.data();
  const D3DXVECTOR3 halfX(layout.halfWidth, 0, 0), halfY(0, layout.halfHeight, 0);
  // Each glyph takes the full width of the strip; the cell's v0 and v1 choose its part of the
  // height.
  const D3DXVECTOR2 u(0, 1);
  // A quad after the last visible cell keeps the last values found, with alpha 0.
  MatrixRainCellInfo info;
  quads.Lock();
  for (int32_t i = 0; i < quads.quadCount; ++i) {
    grid.NextVisibleCell(info, *cursor, layout);
    quads.SetQuad(i, D3DXVECTOR3(info.x, info.y, info.z), halfX, halfY);
    quads.SetQuadColor(i, lv::GlyphQuadColor(colours, info, grid.Rows(), grid.Columns()));
    // Texture coordinates are written by chunk and place within it, unlike position and colour,
    // which take the overall index. With chunks of 1000, quad 2500 would be place 500 of chunk 2.
    const uint32_t chunk = static_cast<uint32_t>(i) / lv::kMaxQuadsPerChunk;
    if (chunk < quads.chunks.size())
      QuadChunk::SetQuadTexCoords(u, quads.chunks[chunk], D3DXVECTOR2(info.v0, info.v1),
                                  static_cast<uint32_t>(i) % lv::kMaxQuadsPerChunk);
  }
  quads.Unlock();
}

void ZQ_MatrixLight::Draw() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  if (backgroundMode == 0) {
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawBackground();
  } else if (backgroundMode == 1) {
    // In mode 1 the picture itself is not drawn: it shows through the glyphs, whose colours are
    // worked out with its luminance map.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  }
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // The glyphs' brightness is their diffuse alpha; an object drawn in the previous frame may
  // have left the alpha on the texture alone.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  quads.Draw();
  // Blending goes off again so that it does not carry over into what is drawn next.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// ---------------------------------------------------------------- MutableMatrix

MutableMatrix::MutableMatrix(const Slide& slide) {
  effect_ = ZQ_MatrixLight::Create(L"");
  ZQ_MatrixLight& e = *effect_;
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  e.Resize(desc.Width, desc.Height);
  e.SetBackgroundTexture(slide.background);
  // Runs again with the same screen size now that the picture is set.
  e.Resize(e.screenWidth, e.screenHeight);
  e.BuildLuminanceMap();
  e.RebuildGrid();
  e.ResizeBatch();
  e.SetGlyphTexture(slide.textureRefs[0]);

  const uint32_t cellSize = static_cast<uint32_t>(slide.params[0]);
  // A cell size of 0 becomes 1. The size decides the number of cells, so both the grid and the
  // batch are redone; the settings below leave that number alone and need only the grid.
  e.settings.cellSize = cellSize == 0 ? 1 : cellSize;
  e.RebuildGrid();
  e.ResizeBatch();
  const uint32_t density = static_cast<uint32_t>(slide.params[1]);
  // Held to 1..100: 0 becomes 1 and 250 becomes 100.
  e.settings.density = static_cast<int32_t>(density == 0 ? 1 : (density > 100 ? 100 : density));
  e.RebuildGrid();
  e.settings.flickerCount = slide.params[2];
  e.RebuildGrid();
  // Brightness and the two colours are read on every Advance, so they need no rebuild.
  e.brightness = lv::GlyphBrightness(slide.params[3]);
  e.glyphColour = slide.colors[0];
  e.headColour = slide.colors[1];
  e.settings.startMode = slide.modeParams[0];
  e.RebuildGrid();
  e.backgroundMode = slide.modeParams[1];
  // The map built earlier followed the mode held before the slide's own was set, so it is built or
  // cleared again here.
  e.BuildLuminanceMap();

  ApplyDefaultStates();
  CollectObjects(slide);
}

void MutableMatrix::Advance(float) { effect_->Advance(); }

void MutableMatrix::DrawBackground() { effect_->Draw(); }

void MutableMatrix::DrawBorders() { DrawPlainBorders(*effect_); }

void MutableMatrix::SetStretch(bool stretch) {
  // Must be set before Resize, and the grid and batch follow because the cell count may change.
  // The luminance map stays, as it depends on the picture alone.
  effect_->stretch = stretch;
  effect_->Resize(effect_->screenWidth, effect_->screenHeight);
  effect_->RebuildGrid();
  effect_->ResizeBatch();
}

void MutableMatrix::ReleaseDeviceResources() {}

void MutableMatrix::ApplyDefaultStates() {
  // The defaults come first so that the two modulate settings after them hold.
  effect_->SetDefaultStates();
  if (IDirect3DDevice9* d = CurrentDevice) {
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  }
}

// ---------------------------------------------------------------- luminance map

namespace lv {

std::vector<float> ReadLuminanceMap(IDirect3DTexture9* texture) {
  // The usual formats are read straight from the texture (the platform's conversion is slow);
  // the resampling into 256 x 256 is ours, as the platform's triangle filter may act as point
  // sampling.
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  // A missing texture or device, or a failed read, gives an empty map, which Advance passes on as
  // null.
  if (!texture || !CurrentDevice || !ReadTopLevelPixels(texture, pixels, width, height)) return {};
  return LuminanceMap256(pixels.data(), width, height, width);
}

}  // namespace lv
