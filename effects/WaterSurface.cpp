/*
 * Simulates water as a height field on a grid and writes it out as lit, refracted vertices for a
 * single triangle strip. Resize picks the grid, flattens the cells and gets the buffers; Step then
 * moves the water on and rewrites the vertices, and Draw submits what they hold. The cells live
 * outside the buffers, so the water survives ReleaseBuffers followed by CreateBuffers. Drops
 * change velocities alone and therefore show at the next Step.
 */
#include "effects/WaterSurface.h"

#include <algorithm>
#include <cmath>

#include "objects/SceneRandom.h"
#include "render/Device.h"
#include "render/Truncation.h"

namespace lv {

namespace {

// v within lo..hi; NaN gives lo.
double Limit(double v, double lo, double hi) {
  // v >= lo is false for NaN, so the negated test catches it; v < lo would let it through to the
  // return below.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero or NaN length gives the zero vector instead of a division by zero; a Dot with it is
  // then 0.
  if (!(length > 0)) return D3DXVECTOR3(0, 0, 0);
  const float k = 1.0f / length;
  return D3DXVECTOR3(v.x * k, v.y * k, v.z * k);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A 0..1-ish intensity as a byte: 0 for NaN and below, 255 at and above 1.
uint32_t IntensityByte(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0)) return 0;
  // Saturating before the conversion keeps infinity and huge highlights away from RoundToInt.
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(RoundToInt(scaled));
}

}  // namespace

WaterGrid WaterGridSize(double width, double height, double aspectFactor, double density) {
  const double limit = kMaxWaterCells;
  const uint32_t columns0 = TruncToUInt32(Limit(density * 128.0, 4, limit));
  // Density 1 with height / width 0.75 and factor 1 gives 128 columns and 96 rows. A width of 0
  // makes the quotient infinite or NaN, which Limit turns into 65536 or 4.
  const uint32_t rows0 = TruncToUInt32(Limit(columns0 * (height / width) * aspectFactor, 4, limit));
  WaterGrid grid;
  grid.columns = columns0 & ~1u;
  grid.rows = rows0 & ~1u;
  // The product is taken in 64 bits, because 65536 x 65536 would wrap to 0 in 32 and pass the
  // test.
  if (uint64_t(grid.columns) * grid.rows > kMaxWaterCells) {
    // At most 16384 rows, so that at least four columns fit.
    grid.rows = std::min(grid.rows, kMaxWaterCells / 4);
    // The rows stay and the columns give way: 1024 x 768 becomes 65536 / 768 = 85, rounded down to
    // 84 columns, so 64512 cells.
    grid.columns = (kMaxWaterCells / grid.rows) & ~1u;
  }
  return grid;
}

uint32_t WriteSpiralStrip(uint32_t columns, uint32_t rows, uint16_t* out, uint32_t capacity) {
  if (!out) return 0;
  const uint64_t cells = uint64_t(columns) * rows;
  const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(2 * cells, capacity));
  uint32_t written = 0;
  // Index of row r, column c in 16-bit arithmetic.
  auto index = [columns](int64_t r, int64_t c) { return static_cast<uint16_t>(int64_t(columns) * r + c); };
  auto pair = [&](uint16_t a, uint16_t b) {
    if (written < limit) out[written++] = a;
    if (written < limit) out[written++] = b;
  };
  // (c, r) is the walking cell, n x m the size of the current ring. Four runs follow: right along
  // the top, down the right side, left along the bottom and up the left side, each pairing a cell
  // with its inner neighbour. On a 4 x 4 grid the outer ring writes 4 + 3 + 3 + 2 = 12 pairs and
  // the inner one 2 + 1 + 1 + 0 = 4, which makes 32 indices, exactly 2 x 16.
  int64_t c = 0, r = 0, n = columns, m = rows;
  while (written < limit) {
    const uint32_t before = written;
    for (int64_t k = 0; k < n; ++k, ++c) pair(index(r, c), index(r + 1, c));
    // Each run ends one step too far; it is taken back and moved on to the next side, so that a
    // corner is not walked twice.
    --c;
    ++r;
    for (int64_t k = 0; k < m - 1; ++k, ++r) pair(index(r, c), index(r, c - 1));
    --r;
    --c;
    for (int64_t k = 0; k < n - 1; ++k, --c) pair(index(r, c), index(r - 1, c));
    ++c;
    --r;
    for (int64_t k = 0; k < m - 2; ++k, --r) pair(index(r, c), index(r, c + 1));
    n -= 2;
    m -= 2;
    ++r;
    ++c;
    if (written == before) break;  // an odd size runs out of rings first
  }
  // A single row is paired with a row below it that does not exist; those indices must not reach
  // past the vertices.
  for (uint32_t i = 0; i < written; ++i)
    if (out[i] >= cells) out[i] = 0;
  return written;
}

void AddDrop(std::vector<WaterCell>& cells, const WaterGrid& grid, uint32_t column, uint32_t row, float strength) {
  const uint32_t C = grid.columns;
  // An inner cell has all eight neighbours inside the array, so the pointer steps below need no
  // further checks.
  if (column < 1 || row < 1 || column + 1 >= C || row + 1 >= grid.rows || cells.size() < grid.Cells()) return;
  WaterCell* p = &cells[size_t(row) * C + column];
  WaterCell* up = p - C;
  WaterCell* down = p + C;
  // The weights add up to 0.25 + 4 x 0.125 + 4 x 0.0625 = 1, so a drop takes exactly its strength
  // from the velocities in total.
  const float centre = strength * 0.25f, edge = strength * 0.125f, corner = strength * 0.0625f;
  p->velocity -= centre;
  p[-1].velocity -= edge;
  p[1].velocity -= edge;
  up->velocity -= edge;
  down->velocity -= edge;
  up[-1].velocity -= corner;
  up[1].velocity -= corner;
  down[-1].velocity -= corner;
  down[1].velocity -= corner;
}

float RelaxWater(std::vector<WaterCell>& cells, const WaterGrid& grid, float damping, float stepScale) {
  const uint32_t C = grid.columns, R = grid.rows;
  const size_t n = grid.Cells();
  if (n == 0 || cells.size() < n) return 0;
  double sum = 0;
  // A border cell is zeroed when it is visited; inner cells read the heights as they
  // stand at that moment, so the visiting order is part of the result.
  auto border = [&](WaterCell& cell) {
    cell.height = 0;
    cell.velocity = 0;
  };
  for (uint32_t r = 0; r < R; ++r) {
    WaterCell* row = &cells[size_t(r) * C];
    // The top row is cleared before row 1 reads it, but the bottom row and the right column still
    // hold the previous pass's -mean when their inner neighbours read them.
    if (r == 0 || r == R - 1) {
      for (uint32_t c = 0; c < C; ++c) border(row[c]);
      continue;
    }
    border(row[0]);
    const WaterCell* up = row - C;
    const WaterCell* down = row + C;
    for (uint32_t c = 1; c + 1 < C; ++c) {
      WaterCell& cell = row[c];
      const float corners = up[c - 1].height + up[c + 1].height + down[c - 1].height + down[c + 1].height;
      const float edges = row[c - 1].height + row[c + 1].height + up[c].height + down[c].height;
      // The weights 4 / 12 and 4 / 6 add up to 1, so m is an average and a flat surface feels no
      // pull.
      const float m = corners / 12.0f + edges / 6.0f;
      // A quarter of the gap to the average is added to the damped velocity. On flat water a
      // velocity of -0.125 with damping 0.99 becomes -0.12375.
      const float v = (m - cell.height) * 0.25f + cell.velocity * damping;
      cell.velocity = v;
      sum += cell.height + v;
    }
    border(row[C - 1]);
  }
  const float mean = static_cast<float>(sum / static_cast<double>(n));
  // Inner heights change only here, after all velocities are known. Border cells add 0 to the sum
  // but count in n, and leave the pass at -mean.
  for (size_t i = 0; i < n; ++i) cells[i].height = cells[i].height + cells[i].velocity * stepScale - mean;
  return mean;
}

void ComputeRefractionTable(RefractionEntry* table) {
  for (int i = 0; i < kRefractionEntries; ++i) {
    const float a = static_cast<float>(i) / 256.0f;
    const float incidence = std::acos(a);
    // Snell's law with a ratio of 1.333: q is the sine of the refracted angle and k its cosine.
    // The index stops at 255, so a stays below 1 and neither s nor q is 0 in the divisions.
    const float s = std::sin(incidence);
    const float q = s / 1.333f;
    const float refracted = std::asin(q);
    const float k = std::cos(refracted);
    table[i].r0 = s * k / q - a;
    table[i].r1 = -q / s;
    const uint32_t d = static_cast<uint32_t>(255 - i);
    // The cube makes alpha fall quickly as the view steepens: entry 0 gets 253, entry 128 gets 31,
    // and from entry 215 on it is 0.
    table[i].colour = static_cast<D3DCOLOR>(((d * d * d) >> 16) << 24);
  }
}

const RefractionEntry* SharedRefractionTable() {
  static RefractionEntry table[kRefractionEntries];
  // Initialising a local static runs once, even with several threads, so the table is full before
  // its pointer is handed out.
  static const bool built = (ComputeRefractionTable(table), true);
  (void)built;
  return table;
}

void WriteWaterVertices(const std::vector<WaterCell>& cells, const WaterGrid& grid, const WaterVertexInputs& in,
                        DX_V::PNCT* out, uint32_t capacity) {
  const uint32_t C = grid.columns, R = grid.rows;
  const size_t n = grid.Cells();
  if (!out || !in.table || C < 2 || R < 2 || cells.size() < n) return;
  const float dx = in.width / static_cast<float>(C - 1);
  const float dz = in.height / static_cast<float>(R - 1);
  const float inverseWidth = 1.0f / in.width, inverseHeight = 1.0f / in.height;
  const float shrink = 1.0f - 0.05f * in.refractionDepth;
  const D3DXVECTOR3 toLight = Normalised(-in.highlight.lightDirection);
  auto h = [&](uint32_t r, uint32_t c) { return cells[size_t(r) * C + c].height; };
  size_t written = 0;
  for (uint32_t r = 0; r < R; ++r) {
    const float z = -in.height * 0.5f + static_cast<float>(r) * dz;
    // R - 1 is added before the modulo because r is unsigned; row 0 then wraps to the last row.
    const uint32_t rp = (r + R - 1) % R, rn = (r + 1) % R;
    for (uint32_t c = 0; c < C; ++c, ++written) {
      if (written >= capacity) return;
      const float x = -in.width * 0.5f + static_cast<float>(c) * dx;
      const uint32_t cp = (c + C - 1) % C, cn = (c + 1) % C;
      const float y = h(r, c);
      const float left = h(rp, cp) + h(r, cp) + h(rn, cp);
      const float right = h(rp, cn) + h(r, cn) + h(rn, cn);
      const float before = h(rp, cp) + h(rp, c) + h(rp, cn);
      const float after = h(rn, cp) + h(rn, c) + h(rn, cn);
      // The normal leans towards the lower side: a left sum 0.3 above the right one gives (0.3, 1,
      // 0) before normalising.
      const D3DXVECTOR3 normal = Normalised(D3DXVECTOR3(left - right, 1.0f, before - after));
      const D3DXVECTOR3 eye = Normalised(in.eye - D3DXVECTOR3(x, y, z));

      // An eye below the surface gives a negative cosine, which the clamp turns into entry 0.
      const int32_t i = std::clamp(RoundToInt(255.0f * Dot(eye, normal)), 0, kRefractionEntries - 1);
      const RefractionEntry& entry = in.table[i];
      const D3DXVECTOR3 ray = entry.r1 * (eye + entry.r0 * normal);

      // Along the ray from below the surface to the bowl of radius 35 about the origin.
      const float py = y - 20.0f;
      // The ray is close to unit length, so the quadratic needs no leading coefficient. From x = y
      // = z = 0 straight down, b is 40 and cc is -825; the root of 4900 is 70 and the distance 15,
      // which is 35 - 20. A depth of 0.2 scales it to 3.
      const float b = 2.0f * (ray.x * x + ray.y * py + ray.z * z);
      const float cc = x * x + py * py + z * z - 1225.0f;
      float discriminant = b * b - 4.0f * cc;
      if (!(discriminant > 0)) discriminant = 0;  // a start outside the bowl that misses it
      const float t = 0.5f * (std::sqrt(discriminant) - b) * in.refractionDepth;

      float highlight = 0;
      if (Dot(normal, toLight) > 0) {
        const D3DXVECTOR3 half = Normalised(eye + toLight);
        // The dot product is held at 0 because pow of a negative base with a fractional power is
        // NaN.
        highlight = in.highlight.level * std::pow(std::max(Dot(normal, half), 0.0f), in.highlight.power);
      }
      const uint32_t rgb = IntensityByte(highlight);

      DX_V::PNCT& v = out[written];
      v.x = x;
      v.y = y;
      v.z = z;
      v.nx = normal.x;
      v.ny = normal.y;
      v.nz = normal.z;
      v.diffuse = (entry.colour & 0xff000000u) | (rgb << 16) | (rgb << 8) | rgb;
      v.u = shrink * (x + t * ray.x) * inverseWidth + 0.5f;
      v.v = shrink * (z + t * ray.z) * inverseHeight + 0.5f;
    }
  }
}

}  // namespace lv

HRESULT WaterSurface::Resize(float newWidth, float newHeight, double aspectFactor, double density) {
  const lv::WaterGrid grid = lv::WaterGridSize(newWidth, newHeight, aspectFactor, density);
  // Buffers of the same grid are kept: the strip depends on the grid alone, and every step
  // rewrites all vertices.
  const bool sameGrid = grid.columns == columns && grid.rows == rows;
  // The comparison above has to come before these assignments. A first Resize to the default 4 x 4
  // counts as the same grid, yet CreateBuffers still makes the missing buffers.
  columns = grid.columns;
  rows = grid.rows;
  cellCount = grid.Cells();
  width = newWidth;
  height = newHeight;
  inverseWidth = 1.0f / newWidth;
  inverseHeight = 1.0f / newHeight;
  vertexCount = cellCount;
  indexCount = 2 * cellCount;
  cells.assign(cellCount, lv::WaterCell{});
  if (!sameGrid) ReleaseBuffers();
  return CreateBuffers();
}

// Makes only what is missing, so a call after a failure resumes where the last one stopped.
// Default-pool buffers must be released before a device reset and made again after it.
HRESULT WaterSurface::CreateBuffers() {
  if (!mesh.indexBuffer) {
    const HRESULT hr = mesh.CreateIndexBuffer(indexCount, 0, D3DPOOL_DEFAULT);
    if (FAILED(hr)) return hr;
    if (!mesh.LockIndices()) {
      // An unfilled strip would index anywhere.
      mesh.ReleaseIndexBuffer();
      return E_FAIL;
    }
    lv::WriteSpiralStrip(columns, rows, mesh.indices, indexCount);
    mesh.UnlockIndices();
  }
  if (!mesh.vertexBuffer) {
    const HRESULT hr = mesh.CreateVertexBuffer(vertexCount, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void WaterSurface::ReleaseBuffers() {
  mesh.ReleaseIndexBuffer();
  mesh.ReleaseVertexBuffer();
}

void WaterSurface::AddRandomDrop() {
  // Below three columns or rows there is no inner cell, and the modulo would divide by zero. With
  // 128 columns the draw gives 1..126.
  if (columns < 3 || rows < 3) return;
  const uint32_t column = static_cast<uint32_t>(lv::SceneRand()) % (columns - 2) + 1;
  const uint32_t row = static_cast<uint32_t>(lv::SceneRand()) % (rows - 2) + 1;
  lv::AddDrop(cells, Grid(), column, row, dropStrength);
}

void WaterSurface::Step(const D3DXVECTOR3& eye, const lv::WaterHighlight& highlight) {
  // The water moves on even when there is no vertex buffer to fill; mean keeps the value of the
  // last pass.
  for (int pass = 0; pass < 4; ++pass) mean = lv::RelaxWater(cells, Grid(), damping, stepScale);
  if (!mesh.vertexBuffer || !mesh.LockVertices()) return;
  lv::WaterVertexInputs in;
  in.width = width;
  in.height = height;
  in.eye = eye;
  in.refractionDepth = refractionDepth;
  in.highlight = highlight;
  in.table = refractionTable ? refractionTable : lv::SharedRefractionTable();
  lv::WriteWaterVertices(cells, Grid(), in, mesh.vertices, mesh.vertexCount);
  mesh.UnlockVertices();
}

HRESULT WaterSurface::Draw() {
  IDirect3DDevice9* d = CurrentDevice;
  // Having nothing to draw is not an error. The test for three indices also keeps the unsigned
  // indexCount - 2 from wrapping.
  if (!d || !mesh.indexBuffer || !mesh.vertexBuffer || indexCount < 3) return S_OK;
  mesh.SetStreams();
  return d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, vertexCount, 0, indexCount - 2);
}

void WaterSurface::BuildRefractionTable() {
  if (refractionTable) return;
  refractionTable = lv::SharedRefractionTable();
}
