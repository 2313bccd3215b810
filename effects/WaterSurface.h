#pragma once
// The water of the rings mode: a height field on a grid relaxed four times a frame, with
// drops, and its vertices lit and refracted into a bowl below so that the picture seen
// through it wobbles. The arithmetic works on plain arrays (namespace lv); WaterSurface
// holds the grid and the Direct3D buffers.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <vector>

#include "render/MeshLayers.h"
#include "render/VertexFormats.h"

namespace lv {

// At most this many cells, so that 16-bit indices reach every vertex.
constexpr uint32_t kMaxWaterCells = 65536;

struct WaterCell {
  float height = 0;
  float velocity = 0;
};

// One ray of the process's table: cos(incidence) = index / 256. The refracted direction
// is r1 x (E + r0 x N); colour holds the alpha of the entry (RGB 0).
struct RefractionEntry {
  float r0 = 0, r1 = 0;
  D3DCOLOR colour = 0;
};
constexpr int kRefractionEntries = 256;

// The highlight the vertex writer adds into the diffuse colour: level x max(N.H, 0)^power,
// H halfway between the eye and the light, nothing where the light is behind the surface.
struct WaterHighlight {
  float level = 0;
  float power = 0;
  D3DXVECTOR3 lightDirection{0.5f, -1.0f, 1.0f};
};

struct WaterGrid {
  uint32_t columns = 4, rows = 4;
  uint32_t Cells() const { return columns * rows; }
};

// The grid for a plane of width x height (x and z) with aspect factor c and density d:
// columns d x 128 and rows columns x (height / width) x c, each kept within 4..65536,
// even; a grid over 65536 cells keeps at most 16384 rows and as many even columns as fit.
WaterGrid WaterGridSize(double width, double height, double aspectFactor, double density);

// The triangle strip that walks the grid's rings from the outside in, as pairs of 16-bit
// indices; at most 2 x cells and never more than capacity. Indices not below the cell
// count become 0. Returns the number written.
uint32_t WriteSpiralStrip(uint32_t columns, uint32_t rows, uint16_t* out, uint32_t capacity);

// Subtracts a drop of that strength from the velocities around cell (row, column): a
// quarter at the cell, an eighth at its edge neighbours, a sixteenth at its corners. The
// cell must be an inner one.
void AddDrop(std::vector<WaterCell>& cells, const WaterGrid& grid, uint32_t column, uint32_t row, float strength);

// One relaxation pass over the cells, row by row; returns the mean subtracted from every
// height so that the surface stays level.
float RelaxWater(std::vector<WaterCell>& cells, const WaterGrid& grid, float damping, float stepScale);

// The process's refraction table, computed on first use.
const RefractionEntry* SharedRefractionTable();
void ComputeRefractionTable(RefractionEntry* table);

struct WaterVertexInputs {
  float width = 0, height = 0;  // the plane in world units (x, z)
  D3DXVECTOR3 eye{0, 120, 0};
  float refractionDepth = 0;
  WaterHighlight highlight;
  const RefractionEntry* table = nullptr;
};

// One vertex per cell (row-major) into out, never more than capacity: position (x, height,
// z), the normal from the neighbouring heights (wrapping at the edges), the table's alpha
// with the highlight in RGB, and the texture coordinate of the refracted ray.
void WriteWaterVertices(const std::vector<WaterCell>& cells, const WaterGrid& grid, const WaterVertexInputs& in,
                        DX_V::PNCT* out, uint32_t capacity);

}  // namespace lv

class WaterSurface {
 public:
  using Mesh = ZQ_IndexedMesh<DX_V::PNCT>;

  WaterSurface() = default;
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  // A new flat grid for a plane of width x height; rebuilds both buffers unless the grid
  // keeps its size.
  HRESULT Resize(float width, float height, double aspectFactor, double density);
  // Index and vertex buffers (default pool) where missing.
  HRESULT CreateBuffers();
  void ReleaseBuffers();
  // A drop at a random inner cell: the column is drawn first, then the row.
  void AddRandomDrop();
  // Four relaxation passes, then the vertices seen from eye (when the vertex buffer exists).
  void Step(const D3DXVECTOR3& eye, const lv::WaterHighlight& highlight);
  // The strip with the water's FVF; nothing without both buffers.
  HRESULT Draw();
  void BuildRefractionTable();

  lv::WaterGrid Grid() const { return {columns, rows}; }

  float width = 0, height = 0;
  float inverseWidth = 1.0f, inverseHeight = 1.0f;
  float mean = 0;
  uint32_t indexCount = 0;
  uint32_t vertexCount = 0;
  std::vector<lv::WaterCell> cells;
  const lv::RefractionEntry* refractionTable = nullptr;
  uint32_t columns = 4, rows = 4;
  uint32_t cellCount = 16;
  Mesh mesh;  // 16-bit index buffer and dynamic vertex buffer, both default pool
  float stepScale = 1.0f;
  float dropStrength = 0.5f;
  float damping = 0.99f;
  float refractionDepth = 0.2f;
};
