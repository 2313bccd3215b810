// The water of the rings mode without a device: grid sizes, the strip, relaxation, the
// refraction table and the vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "effects/WaterRings.h"
#include "effects/WaterSurface.h"
#include "objects/SceneRandom.h"

namespace {

using lv::WaterCell;
using lv::WaterGrid;

// The expected sizes fit columns = 128 * d and rows = columns * c * height / width, then even
// numbers of at least 4. In the third case 256 columns give 256 * 1.171875 = 300 rows; 65536 / 300
// is 218.45, so the columns drop to the even 218.
TEST(WaterGridSize, Table) {
  // A stored -1 reads as 2^32 - 1: factors of about 4.3e7.
  const double huge = 4294967295.0 * 0.01 + 1.0;
  const struct {
    double width, height, c, d;
    uint32_t columns, rows;
  } cases[] = {
      {40, 30, 1, 1, 128, 96},            // 4:3 picture, defaults
      {40, 30, 1, 2, 256, 192},           // density 100
      {30, 30, 1.171875, 2, 218, 300},    // over 65536 cells: columns cut to fit 300 rows
      {1920, 30, 1, 1, 128, 4},           // 64:1: two rows before the limit
      {3840, 30, 1, 1, 128, 4},           // 128:1: none
      {30.0 / 64, 30, 1, 1, 8, 8192},     // 1:64
      {40, 30, huge, huge, 4, 16384},     // params[0] = params[2] = -1
      {0, 30, 1, 1, 4, 16384},            // no width: rows without limit
      {40, 30, std::nan(""), 1, 128, 4},  // NaN counts as the least
  };
  for (const auto& c : cases) {
    const WaterGrid g = lv::WaterGridSize(c.width, c.height, c.c, c.d);
    EXPECT_EQ(g.columns, c.columns) << c.width << " x " << c.height << " c " << c.c << " d " << c.d;
    EXPECT_EQ(g.rows, c.rows) << c.width << " x " << c.height << " c " << c.c << " d " << c.d;
    // The spiral strip closes in ring by ring from the border, and an odd size leaves it short of
    // rings, so both counts have to be even.
    EXPECT_EQ(g.columns % 2, 0u);
    EXPECT_EQ(g.rows % 2, 0u);
    EXPECT_GE(g.columns, 4u);
    EXPECT_GE(g.rows, 4u);
    // With 65536 cells the highest index is 65535, the last one a uint16_t strip entry can hold.
    EXPECT_LE(g.Cells(), lv::kMaxWaterCells);
  }
}

// Every grid quad is split into two triangles of the strip along one of its diagonals.
::testing::AssertionResult StripCoversEveryQuad(const std::vector<uint16_t>& strip, uint32_t columns, uint32_t rows) {
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> triangles;
  // Sorts the three indices with compare and swap, so a triangle gives the same key whatever its
  // winding or first vertex. Alternate triangles of a strip change winding.
  auto key = [](uint32_t a, uint32_t b, uint32_t c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    return std::make_tuple(a, b, c);
  };
  for (size_t i = 0; i + 2 < strip.size(); ++i) {
    const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
    // A strip turns corners by repeating an index. Such triangles have no area and must not count
    // as coverage.
    if (a != b && b != c && a != c) triangles.insert(key(a, b, c));
  }
  for (uint32_t r = 0; r + 1 < rows; ++r)
    for (uint32_t c = 0; c + 1 < columns; ++c) {
      // With 4 columns, the quad at row 1, column 2 has the corners 6, 7, 10 and 11.
      const uint32_t tl = r * columns + c, tr = tl + 1, bl = tl + columns, br = bl + 1;
      // Both halves must use the same diagonal: tr-bl here, tl-br below. One half of each kind
      // would overlap and leave a gap in the quad.
      const bool one = triangles.count(key(tl, tr, bl)) && triangles.count(key(tr, bl, br));
      const bool other = triangles.count(key(tl, tr, br)) && triangles.count(key(tl, bl, br));
      if (!one && !other)
        return ::testing::AssertionFailure() << columns << " x " << rows << ": quad at row " << r << " column " << c;
    }
  return ::testing::AssertionSuccess();
}

TEST(WaterSpiralStrip, TwoIndicesPerCellCoveringEveryQuad) {
  // The fixed sizes include two grids of exactly 65536 cells, one square and one only 4 columns
  // wide; the loops add the small even sizes, where the innermost rings are shortest.
  std::vector<std::pair<uint32_t, uint32_t>> sizes = {{4, 4}, {128, 96}, {256, 256}, {218, 300}, {4, 16384}};
  for (uint32_t c = 4; c <= 24; c += 2)
    for (uint32_t r = 4; r <= 24; r += 2) sizes.push_back({c, r});
  for (const auto& s : sizes) {
    const uint32_t cells = s.first * s.second;
    // Eight guard entries follow the 2 * cells that may be written, so a write just past the
    // capacity shows up.
    std::vector<uint16_t> strip(2 * cells + 8, 0xBEEF);
    EXPECT_EQ(lv::WriteSpiralStrip(s.first, s.second, strip.data(), 2 * cells), 2 * cells) << s.first << "x" << s.second;
    for (size_t i = 2 * cells; i < strip.size(); ++i) ASSERT_EQ(strip[i], 0xBEEF) << "written past the capacity";
    // The guards go before the coverage check, which would otherwise read them as vertex indices.
    strip.resize(2 * cells);
    for (uint16_t index : strip) ASSERT_LT(index, cells) << s.first << "x" << s.second;
    EXPECT_TRUE(StripCoversEveryQuad(strip, s.first, s.second));
  }
}

TEST(WaterSpiralStrip, StopsAtTheCapacity) {
  std::vector<uint16_t> strip(100, 0xBEEF);
  // 41 is far below the 24576 indices of the full strip and is odd, so the cut need not fall
  // between index pairs. Entry 41 is the first that must stay untouched.
  EXPECT_EQ(lv::WriteSpiralStrip(128, 96, strip.data(), 41), 41u);
  EXPECT_EQ(strip[41], 0xBEEF);
  // An odd size runs out of rings before 2 x cells; it stops there instead of looping.
  std::vector<uint16_t> odd(2 * 25 + 4, 0xBEEF);
  const uint32_t written = lv::WriteSpiralStrip(5, 5, odd.data(), 50);
  EXPECT_LE(written, 50u);
  // Only the reported prefix is checked, since the entries after it may still hold the fill value,
  // which is no valid index for 25 cells.
  for (uint32_t i = 0; i < written; ++i) EXPECT_LT(odd[i], 25u);
}

TEST(WaterSurfaceGrid, StoredMinusOneParametersKeepCellsAndCountsInStep) {
  // Without a device: no buffers, so Draw does nothing.
  WaterSurface water;
  // The same factor as in the size table, where it gives 4 x 16384 cells. Vertices match cells one
  // to one and the strip takes two indices per cell, so here indexCount is 131072.
  const double huge = 4294967295.0 * 0.01 + 1.0;
  water.Resize(40, 30, huge, huge);
  EXPECT_EQ(water.cellCount, water.columns * water.rows);
  EXPECT_LE(water.cellCount, lv::kMaxWaterCells);
  EXPECT_EQ(water.cells.size(), water.cellCount);
  EXPECT_EQ(water.vertexCount, water.cellCount);
  EXPECT_EQ(water.indexCount, 2 * water.cellCount);
  EXPECT_EQ(water.Draw(), S_OK);
  // The script is not passed on: random draws go to it while it is in scope, so it has to exist
  // before AddRandomDrop runs. One drop takes two draws.
  lv::ScriptedRandom script({7, 11});
  water.AddRandomDrop();
  EXPECT_EQ(script.DrawCount(), 2);
  water.Step(D3DXVECTOR3(0, 120, 0), lv::WaterHighlight());
  for (const WaterCell& c : water.cells) ASSERT_TRUE(std::isfinite(c.height));
}

TEST(WaterSurfaceGrid, NoDropDrawnOnAGridWithoutInnerCells) {
  WaterSurface water;
  // Set by hand because WaterGridSize gives at least 4 columns. With 2 columns both are border and
  // columns - 2 leaves nothing to choose from, so AddRandomDrop must give up before it draws a
  // number.
  water.columns = 2;
  water.rows = 4;
  water.cellCount = 8;
  water.cells.resize(8);
  lv::ScriptedRandom script({1, 1});
  water.AddRandomDrop();
  EXPECT_EQ(script.DrawCount(), 0);
  for (const WaterCell& c : water.cells) EXPECT_EQ(c.velocity, 0.0f);
}

TEST(WaterRelaxation, StillWaterStaysFlat) {
  const WaterGrid g{128, 96};
  std::vector<WaterCell> cells(g.Cells());
  // Exact comparison works because still water only combines zeros; any constant offset in a pass
  // would show at once.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(lv::RelaxWater(cells, g, 0.99f, 1.0f), 0.0f);
  for (const WaterCell& c : cells) {
    ASSERT_EQ(c.height, 0.0f);
    ASSERT_EQ(c.velocity, 0.0f);
  }
  std::vector<DX_V::PNCT> v(g.Cells());
  lv::WaterVertexInputs in;
  in.width = 40;
  in.height = 30;
  // The vertex writer looks up its colours and ray factors here, so the table must be set before
  // the call.
  in.table = lv::SharedRefractionTable();
  lv::WriteWaterVertices(cells, g, in, v.data(), g.Cells());
  for (const DX_V::PNCT& p : v) {
    ASSERT_EQ(p.y, 0.0f);
    ASSERT_EQ(p.nx, 0.0f);
    ASSERT_EQ(p.ny, 1.0f);
    ASSERT_EQ(p.nz, 0.0f);
  }
}

TEST(WaterRelaxation, DropSpreadsAndTheSurfaceStaysLevel) {
  const WaterGrid g{32, 24};
  std::vector<WaterCell> cells(g.Cells());
  lv::AddDrop(cells, g, 10, 7, 0.8f);
  // In a row-major grid of 32 columns, at[1] is the next column, at[-32] the previous row and
  // at[33] the diagonal neighbour in the next row.
  const WaterCell* at = &cells[7 * 32 + 10];
  // A drop of 0.8 pushes down by 0.8 / 4 in its centre, 0.8 / 8 at the sides and 0.8 / 16 at the
  // corners. Over the nine cells that is 0.2 + 4 * 0.1 + 4 * 0.05 = 0.8, the full strength.
  EXPECT_FLOAT_EQ(at->velocity, -0.2f);
  EXPECT_FLOAT_EQ(at[1].velocity, -0.1f);
  EXPECT_FLOAT_EQ(at[-32].velocity, -0.1f);
  EXPECT_FLOAT_EQ(at[33].velocity, -0.05f);
  EXPECT_EQ(at[2].velocity, 0.0f);
  // A drop on the border is refused: its neighbours lie outside the grid.
  std::vector<WaterCell> untouched(g.Cells());
  lv::AddDrop(untouched, g, 0, 5, 0.8f);
  lv::AddDrop(untouched, g, 31, 5, 0.8f);
  for (const WaterCell& c : untouched) ASSERT_EQ(c.velocity, 0.0f);

  for (int i = 0; i < 8; ++i) lv::RelaxWater(cells, g, 0.99f, 1.0f);
  double sum = 0;
  for (const WaterCell& c : cells) sum += c.height;
  EXPECT_NEAR(sum / g.Cells(), 0.0, 1e-3);  // the mean is taken out each pass
  // The mean would also be zero if nothing had moved, so this makes sure that the drop did raise
  // or lower the water.
  EXPECT_NE(cells[7 * 32 + 10].height, 0.0f);
}

TEST(WaterRelaxation, LimitedParametersStayFiniteOver3000Frames) {
  uint32_t p[9] = {0, 600, 0, 600, 100, 200, 20, 90, 50};
  const lv::RingSettings s = lv::RingSettingsFromParams(p);
  const WaterGrid g{128, 96};
  std::vector<WaterCell> cells(g.Cells());
  for (int frame = 0; frame < 3000; ++frame) {
    // The remainders keep drops on inner cells, columns 1 to 126 and rows 1 to 94, since border
    // drops are refused. Frame 18, for example, hits column 1, row 91.
    if (frame % 6 == 0) lv::AddDrop(cells, g, 1 + (frame * 7) % 126, 1 + (frame * 5) % 94, s.dropStrength);
    for (int pass = 0; pass < 4; ++pass) lv::RelaxWater(cells, g, s.damping, s.stepScale);
  }
  for (const WaterCell& c : cells) {
    ASSERT_TRUE(std::isfinite(c.height));
    // Growing waves can stay finite for a long time, so a bound on the height catches instability
    // before it overflows. The loop above makes 12000 passes.
    ASSERT_LT(std::fabs(c.height), 100.0f);
  }
}

TEST(WaterRefractionTable, EntriesAndSnellsLaw) {
  const lv::RefractionEntry* t = lv::SharedRefractionTable();
  EXPECT_NEAR(t[0].r1, -1.0f / 1.333f, 1e-4f);
  EXPECT_NEAR(t[0].r1, -0.7502f, 1e-4f);
  // The top byte is the alpha. The three entries checked fit (255 - i)^3 >> 16: 253 at a grazing
  // view, 31 for i = 128 and 0 when looking straight down.
  EXPECT_EQ(t[0].colour, 253u << 24);
  EXPECT_EQ(t[255].colour, 0u);
  EXPECT_EQ(t[128].colour >> 24, (127u * 127u * 127u) >> 16);
  for (int i : {0, 1, 64, 128, 200, 255}) {
    // A ray towards the eye E at cos(incidence) i / 256 over the normal (0, 1, 0).
    const float a = i / 256.0f, s = std::sqrt(1 - a * a);
    // The refracted ray is r1 * (E + r0 * N), with E = (s, a) and N = (0, 1) in the plane of
    // incidence. The negative r1 turns it away from the eye and down into the water.
    const float dx = t[i].r1 * s, dy = t[i].r1 * (a + t[i].r0);
    EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-4f) << i;     // a unit direction
    EXPECT_NEAR(-dx, s / 1.333f, 1e-4f) << i;             // sin(refracted) = sin(incident) / 1.333
    EXPECT_LT(dy, 0.0f) << i;                             // into the water
  }
}

// The highlight and the other inputs keep their defaults; a test that needs a highlight sets it on
// the result.
lv::WaterVertexInputs Inputs(float width, float height, float depth) {
  lv::WaterVertexInputs in;
  in.width = width;
  in.height = height;
  in.refractionDepth = depth;
  in.table = lv::SharedRefractionTable();
  return in;
}

TEST(WaterVertices, DepthZeroMapsThePictureUndistorted) {
  const WaterGrid g{32, 24};
  std::vector<WaterCell> cells(g.Cells());
  // Waves are needed here: on flat water an unwanted shift of the picture coordinates could go
  // unnoticed.
  lv::AddDrop(cells, g, 12, 9, 0.8f);
  for (int i = 0; i < 20; ++i) lv::RelaxWater(cells, g, 0.99f, 1.0f);
  std::vector<DX_V::PNCT> v(g.Cells());
  lv::WriteWaterVertices(cells, g, Inputs(40, 30, 0), v.data(), g.Cells());
  EXPECT_NE(v[9 * 32 + 12].y, 0.0f);
  for (const DX_V::PNCT& p : v) {
    ASSERT_NEAR(p.u, p.x / 40 + 0.5f, 1e-6f);
    ASSERT_NEAR(p.v, p.z / 30 + 0.5f, 1e-6f);
  }
  // The grid spans the picture edge to edge around the origin, so 32 columns are 40 / 31 apart.
  // Column raises x and row raises z.
  EXPECT_FLOAT_EQ(v[0].x, -20.0f);
  EXPECT_FLOAT_EQ(v[0].z, -15.0f);
  EXPECT_FLOAT_EQ(v[g.Cells() - 1].x, 20.0f);
  EXPECT_FLOAT_EQ(v[g.Cells() - 1].z, 15.0f);
}

TEST(WaterVertices, RaysThatMissTheBowlStayFinite) {
  // A 1000-unit-wide plane: the corners start far outside the bowl and look away from it.
  const WaterGrid g{128, 4};
  std::vector<WaterCell> cells(g.Cells());
  std::vector<DX_V::PNCT> v(g.Cells());
  lv::WriteWaterVertices(cells, g, Inputs(1000, 30, 1), v.data(), g.Cells());
  for (const DX_V::PNCT& p : v) {
    ASSERT_TRUE(std::isfinite(p.u)) << p.x << ", " << p.z;
    ASSERT_TRUE(std::isfinite(p.v)) << p.x << ", " << p.z;
  }
}

TEST(WaterVertices, HighlightInTheDiffuseColourWithTheTableAlpha) {
  const WaterGrid g{16, 16};
  std::vector<WaterCell> cells(g.Cells());
  std::vector<DX_V::PNCT> v(g.Cells());
  lv::WaterVertexInputs in = Inputs(30, 30, 0.2f);
  // Level 100, power 0: the whole highlight wherever the light falls on the surface.
  in.highlight.level = 1.0f;
  // Anything to the power 0 is 1, so the angle to the light drops out and only the level decides
  // the colour.
  in.highlight.power = 0.0f;
  lv::WriteWaterVertices(cells, g, in, v.data(), g.Cells());
  for (const DX_V::PNCT& p : v) ASSERT_EQ(p.diffuse & 0xffffff, 0xffffffu);
  // Straight below the eye the ray meets the surface head on: the table's last entry, alpha 0.
  EXPECT_EQ(v[8 * 16 + 8].diffuse >> 24, 0u);

  // Level 0: no highlight.
  in.highlight.level = 0.0f;
  lv::WriteWaterVertices(cells, g, in, v.data(), g.Cells());
  for (const DX_V::PNCT& p : v) ASSERT_EQ(p.diffuse & 0xffffff, 0u);

  // Power 40 on flat water: N.H of the fixed light and an eye straight above, about 0.913.
  in.highlight.level = 0.9f;
  in.highlight.power = 40.0f;
  lv::WriteWaterVertices(cells, g, in, v.data(), g.Cells());
  // N.H squared is 25 / 30, so the power 40 is (5 / 6)^20, about 0.026, and the expected byte is
  // about 6. The tolerance covers rounding and the vertex being slightly off centre.
  EXPECT_NEAR(double(v[8 * 16 + 8].diffuse & 0xff), 0.9 * 255 * std::pow(5.0 / std::sqrt(30.0), 40), 1.5);

  // A slope facing away from the light gets none, whatever the level.
  in.highlight.level = 1.0f;
  in.highlight.power = 0.0f;
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 16; ++c) cells[r * 16 + c].height = -2.0f * c;
  lv::WriteWaterVertices(cells, g, in, v.data(), g.Cells());
  EXPECT_EQ(v[5 * 16 + 5].diffuse & 0xffffff, 0u);
  EXPECT_GT(v[5 * 16 + 5].nx, 0.9f);
}

TEST(WaterVertices, NaNHeightsTakeTheFirstTableEntry) {
  const WaterGrid g{8, 8};
  std::vector<WaterCell> cells(g.Cells());
  cells[3 * 8 + 3].height = std::nanf("");
  std::vector<DX_V::PNCT> v(g.Cells(), DX_V::PNCT{});
  lv::WriteWaterVertices(cells, g, Inputs(30, 30, 0.2f), v.data(), g.Cells());
  // A NaN has no valid conversion to an integer index, so the lookup must catch it first. Alpha
  // 253 belongs to entry 0, while an unwritten vertex would show 0.
  EXPECT_EQ(v[3 * 8 + 3].diffuse >> 24, 253u);
}

TEST(WaterVertices, NothingPastTheCapacity) {
  const WaterGrid g{8, 8};
  std::vector<WaterCell> cells(g.Cells());
  std::vector<DX_V::PNCT> v(g.Cells(), DX_V::PNCT{});
  v[10].x = 1234.0f;
  lv::WriteWaterVertices(cells, g, Inputs(30, 30, 0.2f), v.data(), 10);
  EXPECT_EQ(v[10].x, 1234.0f);
  // Vertices start zeroed, so a normal in entry 9 proves that writing went right up to the
  // capacity of 10.
  EXPECT_NE(v[9].ny, 0.0f);
}

}  // namespace
