/*
 * Checks the functions that fill vertex and index arrays in plain memory, with no device needed.
 * Most cases prefill the array with marker values, call one writer and compare fields, so they
 * show what a writer must leave alone as well as what it sets. Screen quads keep their corners in
 * the order bottom-left, top-left, bottom-right, top-right, while the lake plane and the flame use
 * orders of their own. The chunk writers at the end supply the index pattern and vertex defaults
 * for runs of quads.
 */
#include "render/QuadBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/QuadBatch.h"
#include "render/ResourceQuads.h"  // compiled here, used by the effects
#include "render/ScreenQuad.h"

namespace {

// Corners with distinct positions, rhw and texture coordinates.
ScreenQuad SampleCorners() {
  ScreenQuad q;
  // Corner 2, for example, is at (12, 24) with z 0.75 and texture coordinates (0.2, 0.4). The z
  // values differ per corner, so a constant rhw or a swapped corner shows up.
  for (int k = 0; k < 4; ++k) q.corners[k] = {10.0f + k, 20.0f + 2 * k, 0.25f * (k + 1), 0.1f * k, 0.2f * k};
  return q;
}

TEST(QuadWriters, ColorQuadPositionsTakeRhwFromCornerZ) {
  const ScreenQuad q = SampleCorners();
  DX_V::ColorP v[4];
  for (auto& x : v) x.diffuse = 0x12345678;
  WriteColorQuadPositions(q, v);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, q.corners[k].x);
    EXPECT_EQ(v[k].y, q.corners[k].y);
    EXPECT_EQ(v[k].z, 0.0f);
    // The corner's z goes to rhw, and the vertex's own z is set to 0.
    EXPECT_EQ(v[k].rhw, q.corners[k].z);
    EXPECT_EQ(v[k].diffuse, 0x12345678u);
  }
}

TEST(QuadWriters, CornerAlphasTruncateAndMapToCorners) {
  struct Case {
    float value;
    uint8_t alpha;
  };
  // The value is multiplied by 255, truncated and cut to its low 8 bits, without clamping: 0.5
  // gives 127.5 and so 127, and -0.5 gives -127, which wraps to 129. NaN must give 0.
  const Case cases[] = {{1.0f, 255},  {0.5f, 127}, {0.0f, 0},   {0.999f, 254},
                        {1.5f, 126},  // low 8 bits of 382
                        {-0.5f, 129}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(AlphaByte(c.value), c.alpha) << c.value;

  DX_V::ColorP v[4];
  // Each vertex starts with a different alpha, 0 to 3, over the same colour, so the test sees
  // alpha replaced and the low 24 bits kept.
  for (int k = 0; k < 4; ++k) v[k].diffuse = 0x00112233u + (0x01000000u * k);
  // a: bottom-left (0), b: bottom-right (2), c: top-left (1), d: top-right (3).
  WriteQuadCornerAlphas(v, 1.0f, 0.5f, 0.25f, 0.0f);
  // The arguments go to vertices 0, 2, 1, 3 and not in array order. The third, 0.25, gives 63.75,
  // truncated to 0x3f, in vertex 1.
  EXPECT_EQ(v[0].diffuse, 0xff112233u);
  EXPECT_EQ(v[2].diffuse, 0x7f112233u);
  EXPECT_EQ(v[1].diffuse, 0x3f112233u);
  EXPECT_EQ(v[3].diffuse, 0x00112233u);
}

TEST(QuadWriters, QuadRgbKeepsAlpha) {
  DX_V::ColorP v[4];
  for (auto& x : v) x.diffuse = 0x80000000u;
  // This vertex differs in both alpha and colour: its 0x01 must stay while abcdef is replaced by
  // 102030.
  v[2].diffuse = 0x01abcdefu;
  WriteQuadRgb(v, 0xff102030u);  // the top byte of rgb is not alpha
  EXPECT_EQ(v[0].diffuse, 0x80102030u);
  EXPECT_EQ(v[1].diffuse, 0x80102030u);
  EXPECT_EQ(v[2].diffuse, 0x01102030u);
  EXPECT_EQ(v[3].diffuse, 0x80102030u);
}

TEST(QuadWriters, TexturedCornersLeaveColours) {
  const ScreenQuad q = SampleCorners();
  DX_V::TexColorP v[4];
  for (auto& x : v) x.diffuse = 0xdeadbeefu;
  WriteTexturedQuadCorners(q, v);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, q.corners[k].x);
    EXPECT_EQ(v[k].y, q.corners[k].y);
    EXPECT_EQ(v[k].z, 0.0f);
    EXPECT_EQ(v[k].rhw, q.corners[k].z);
    EXPECT_EQ(v[k].u, q.corners[k].u);
    EXPECT_EQ(v[k].v, q.corners[k].v);
    EXPECT_EQ(v[k].diffuse, 0xdeadbeefu);
  }
}

TEST(QuadWriters, BumpQuadInsetsOnlyTheZeroEdges) {
  ScreenQuad q;
  InitScreenQuad(q);
  // Moving one corner's u off 1 separates the two coordinate sets: the second follows the corner
  // to 0.75, while the first still expects 1.0.
  q.corners[3].u = 0.75f;
  DX_V::Tex2ColorP v[4];
  WriteBumpQuadCorners(q, v);
  // In the first set the 0 edges move in to 0.01 and the 1 edges stay at 1.
  const float first[4][2] = {{0.01f, 1.0f}, {0.01f, 0.01f}, {1.0f, 1.0f}, {1.0f, 0.01f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].u1, first[k][0]) << k;
    EXPECT_EQ(v[k].v1, first[k][1]) << k;
    EXPECT_EQ(v[k].u2, q.corners[k].u) << k;
    EXPECT_EQ(v[k].v2, q.corners[k].v) << k;
    EXPECT_EQ(v[k].rhw, 1.0f);
    EXPECT_EQ(v[k].z, 0.0f);
  }
}

TEST(QuadWriters, LakePlaneDefaultsCornersAndTexCoords) {
  DX_V::PTex2 v[6];
  WriteLakePlaneDefaults(v);
  // The columns are x, y, z, u1, v1, u2, v2. Six vertices make two triangles without indices, so
  // vertices 0 and 3 are equal, and so are 2 and 4: the shared diagonal.
  const float expected[6][7] = {
      {-1000, -500, 10, 0, 0.7f, 0, 0}, {-1000, 0, 1000, 0, 0, 0, 0.7f}, {1000, 0, 1000, 1, 0, 1, 0.7f},
      {-1000, -500, 10, 0, 0.7f, 0, 0}, {1000, 0, 1000, 1, 0, 1, 0.7f},  {1000, -500, 10, 1, 0.7f, 1, 0},
  };
  for (int k = 0; k < 6; ++k) {
    const float got[7] = {v[k].x, v[k].y, v[k].z, v[k].u1, v[k].v1, v[k].u2, v[k].v2};
    for (int f = 0; f < 7; ++f) EXPECT_EQ(got[f], expected[k][f]) << "vertex " << k << " field " << f;
  }

  const ScreenQuad q = SampleCorners();
  WriteLakePlaneCorners(q, v);
  // Entry k is the screen corner that vertex k takes, giving the triangles 1, 0, 2 and 1, 2, 3.
  // Only positions and the second coordinates come from the corners.
  const int order[6] = {1, 0, 2, 1, 2, 3};
  for (int k = 0; k < 6; ++k) {
    const ScreenQuadCorner& c = q.corners[order[k]];
    EXPECT_EQ(v[k].x, c.x) << k;
    EXPECT_EQ(v[k].y, c.y) << k;
    EXPECT_EQ(v[k].z, 0.0f) << k;
    EXPECT_EQ(v[k].u2, c.u) << k;
    EXPECT_EQ(v[k].v2, c.v) << k;
    EXPECT_EQ(v[k].u1, expected[k][3]) << "first coordinates stay";
    EXPECT_EQ(v[k].v1, expected[k][4]) << "first coordinates stay";
  }

  WriteLakePlaneTexCoords(1.0f, v);
  // Called after the corner writer, this changes the first coordinates and must leave the
  // positions. The 0 edges are again inset to 0.01.
  const float uv[6][2] = {{0.01f, 0.01f}, {0.01f, 1}, {1, 1}, {0.01f, 0.01f}, {1, 1}, {1, 0.01f}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].u1, uv[k][0]) << k;
    EXPECT_EQ(v[k].v1, uv[k][1]) << k;
    EXPECT_EQ(v[k].x, q.corners[order[k]].x) << "positions stay";
  }
}

TEST(QuadWriters, FlameQuadStandsOnTheBaseLine) {
  DX_V::PT v[4];
  WriteFlameQuad(300.0f, 80.0f, v);
  // A width of 300 is centred on x = 0, and the height of 80 rises from y = 0. The top pair comes
  // first, with v = 0 there and 0.95 on the base line.
  const float expected[4][5] = {{-150, 80, 0, 0, 0}, {150, 80, 0, 1, 0}, {-150, 0, 0, 0, 0.95f}, {150, 0, 0, 1, 0.95f}};
  for (int k = 0; k < 4; ++k) {
    const float got[5] = {v[k].x, v[k].y, v[k].z, v[k].u, v[k].v};
    for (int f = 0; f < 5; ++f) EXPECT_EQ(got[f], expected[k][f]) << k << "," << f;
  }
}

TEST(ChunkWriters, IndexPatternAndItsLargestIndex) {
  // There is room for one quad more than the cap, filled with a marker, so a missing cap shows as
  // an overwritten marker and not as a write past the vector.
  std::vector<uint16_t> idx(6 * lv::kMaxQuadsPerChunk + 6, 0xabcd);
  WriteChunkIndices(idx.data(), lv::kMaxQuadsPerChunk + 1);  // capped: one quad too many
  const uint16_t first[6] = {0, 1, 2, 2, 1, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[k], first[k]);
  const size_t last = 6 * (lv::kMaxQuadsPerChunk - 1);
  // The last quad is number 16382, so its vertices start at 4 * 16382 = 65528, and the pattern 0,
  // 1, 2, 2, 1, 3 is added to that.
  const uint16_t lastQuad[6] = {65528, 65529, 65530, 65530, 65529, 65531};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[last + k], lastQuad[k]);
  EXPECT_EQ(idx[6 * lv::kMaxQuadsPerChunk], 0xabcd) << "nothing written past the cap";
}

TEST(ChunkWriters, DefaultsTexCoordsAndCorners) {
  DX_V::TexColorP v[8];
  // Nonzero values in each field make sure the defaults are written and not merely found there.
  for (auto& x : v) x = {5, 5, 5, 5, 0xffffffffu, 5, 5};
  WriteChunkVertexDefaults(v, 2);
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(v[k].x, 0.0f);
    EXPECT_EQ(v[k].y, 0.0f);
    EXPECT_EQ(v[k].z, 0.0f);
    EXPECT_EQ(v[k].rhw, 1.0f);
    EXPECT_EQ(v[k].diffuse, 0u) << "transparent until coloured";
    EXPECT_EQ(v[k].u, uv[k % 4][0]);
    EXPECT_EQ(v[k].v, uv[k % 4][1]);
  }

  WriteQuadTexCoords(v, 0.25f, 0.5f, 0.125f, 0.75f);
  // The arguments are left u, right u, top v and bottom v, spread over the four corners.
  const float set[4][2] = {{0.25f, 0.75f}, {0.25f, 0.125f}, {0.5f, 0.75f}, {0.5f, 0.125f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].u, set[k][0]);
    EXPECT_EQ(v[k].v, set[k][1]);
  }

  WriteQuadCorners(v, D3DXVECTOR3(100, 50, 0.5f), D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(0, 4, 0));
  // Centre (100, 50) with half extents 8 and 4 gives x 92 or 108 and y 46 or 54. Screen y grows
  // downwards, so the bottom corners add the 4. The centre's z is kept here.
  const float pos[4][2] = {{92, 54}, {92, 46}, {108, 54}, {108, 46}};  // bottom-left, top-left, ...
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, pos[k][0]);
    EXPECT_EQ(v[k].y, pos[k][1]);
    EXPECT_EQ(v[k].z, 0.5f);
    EXPECT_EQ(v[k].rhw, 1.0f);
  }
}

}  // namespace
