/*
 * Drives QuadBatch and its QuadChunk parts on a real device. Resize splits a quad count into
 * chunks of at most 16383 quads. Between Lock and Unlock a batch-wide quad index is turned into a
 * chunk and a slot in it, and Draw then renders the chunks. The cases check counts, buffers and
 * texture references directly, and read back pixels to see where quads land. Chunks are also built
 * on their own, to pin down when buffers are kept and when they are released.
 */
#include "render/QuadBatch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/Device.h"
#include "support/DeviceFixture.h"

namespace {

// Release returns the count left after it, so the AddRef and Release pair reads the current count
// and leaves it unchanged. The pointer must not be null.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class QuadBatchTest : public lvtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dev()->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With culling and the depth test off, neither a quad's winding nor its z can hide it from the
    // pixel checks.
    dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev()->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  std::vector<uint32_t> ChunkQuads(const QuadBatch& b) {
    std::vector<uint32_t> out;
    for (const QuadChunk& c : b.chunks) out.push_back(c.QuadCount());
    return out;
  }
};

TEST_F(QuadBatchTest, ChunkCountsFollowTheCap) {
  QuadBatch batch;
  // A new batch starts with one chunk that has no buffers yet, unlike a batch resized to 0, which
  // has no chunk at all.
  EXPECT_EQ(batch.chunks.size(), 1u);
  EXPECT_EQ(batch.chunks[0].vertexBuffer, nullptr);
  batch.Draw();  // a chunk without buffers is skipped

  struct Case {
    int32_t n;
    std::vector<uint32_t> quads;
  };
  // The same batch runs through the cases in order, so it both grows and shrinks. 16384 is 16383 +
  // 1 and spills one quad into a second chunk, 32766 is exactly two full chunks with no empty
  // third, and a negative count acts as 0.
  const Case cases[] = {
      {1, {1}}, {16383, {16383}}, {16384, {16383, 1}}, {32766, {16383, 16383}}, {0, {}}, {-5, {}}, {7, {7}},
  };
  for (const Case& c : cases) {
    batch.Resize(c.n);
    EXPECT_EQ(ChunkQuads(batch), c.quads) << "n = " << c.n;
    EXPECT_EQ(batch.quadCount, c.n < 0 ? 0 : c.n);
    for (const QuadChunk& chunk : batch.chunks) {
      EXPECT_EQ(chunk.vertexCount, 4 * chunk.QuadCount());
      EXPECT_EQ(chunk.triangleCount, 2 * chunk.QuadCount());
      EXPECT_EQ(chunk.primitiveType, D3DPT_TRIANGLELIST);
      EXPECT_NE(chunk.indexBuffer, nullptr);
    }
  }
}

TEST_F(QuadBatchTest, EmptyBatchDoesNothing) {
  QuadBatch batch;
  batch.Resize(0);
  batch.Lock();
  // With no chunks even index 0 is out of range, so the setters must ignore it, just as Lock,
  // Unlock and Draw must cope with an empty list.
  batch.SetQuad(0, D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0));
  batch.SetQuadColor(0, 0xffffffff);
  batch.Unlock();
  batch.Draw();
  EXPECT_TRUE(batch.chunks.empty());
}

TEST_F(QuadBatchTest, QuadAfterTheFirstChunkDrawsWhereExpected) {
  QuadBatch batch;
  batch.Resize(16384);
  ASSERT_EQ(batch.chunks.size(), 2u);
  batch.Lock();
  ASSERT_NE(batch.chunks[1].vertices, nullptr);
  // The vectors are the centre and the two half extents, so this quad covers 24 to 56 on both
  // axes.
  batch.SetQuad(0, D3DXVECTOR3(40, 40, 0), D3DXVECTOR3(16, 0, 0), D3DXVECTOR3(0, 16, 0));
  batch.SetQuadColor(0, 0xffff0000);
  // Index 16383 divided by the cap of 16383 gives chunk 1, remainder 0. The quad covers x 180 to
  // 220 and y 170 to 190.
  batch.SetQuad(16383, D3DXVECTOR3(200, 180, 0), D3DXVECTOR3(20, 0, 0), D3DXVECTOR3(0, 10, 0));
  batch.SetQuadColor(16383, 0xff00ff00);
  // The last valid index is 16383. If this write got through, a white quad from 28 to 228 would
  // cover the pixel tested at (128, 100).
  batch.SetQuad(16384, D3DXVECTOR3(128, 128, 0), D3DXVECTOR3(100, 0, 0), D3DXVECTOR3(0, 100, 0));  // outside
  batch.SetQuadColor(16384, 0xffffffff);
  EXPECT_EQ(batch.chunks[1].vertices[0].diffuse, 0xff00ff00u) << "quad 16383 is slot 0 of chunk 1";
  // Chunk 1's texture coordinates set through the chunk routine land on slot 0.
  QuadChunk::SetQuadTexCoords(D3DXVECTOR2(0, 1), batch.chunks[1], D3DXVECTOR2(0, 1), 0);
  QuadChunk::SetQuadTexCoords(D3DXVECTOR2(0, 1), batch.chunks[1], D3DXVECTOR2(0, 1), 1);  // no slot 1
  batch.Unlock();

  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000080, 1.0f, 0);
  // Stage 0 passes the vertex colour through alone, so the pixels can be compared exactly with the
  // diffuse values set above.
  dev()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev()->BeginScene();
  batch.Draw();
  dev()->EndScene();
  lvtest::Pixels frame = Frame();
  EXPECT_TRUE(lvtest::PixelNear(frame, 40, 40, 0xff0000, 0));
  // These two points lie two pixels inside opposite corners of the green quad, which fixes its
  // extent as well as its place.
  EXPECT_TRUE(lvtest::PixelNear(frame, 182, 172, 0x00ff00, 0));
  EXPECT_TRUE(lvtest::PixelNear(frame, 218, 188, 0x00ff00, 0));
  EXPECT_TRUE(lvtest::PixelNear(frame, 200, 195, 0x000080, 0)) << "the quad is 20 pixels high";
  EXPECT_TRUE(lvtest::PixelNear(frame, 128, 100, 0x000080, 0)) << "quads left at rest draw nothing";
}

TEST_F(QuadBatchTest, UncolouredQuadsAreTransparent) {
  QuadBatch batch;
  batch.Resize(3);
  batch.Lock();
  // Only the position is set. The diffuse colour stays 0, so its alpha is 0 and the blend below
  // leaves the cleared background.
  batch.SetQuad(1, D3DXVECTOR3(128, 128, 0), D3DXVECTOR3(64, 0, 0), D3DXVECTOR3(0, 64, 0));
  batch.Unlock();
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff204060, 1.0f, 0);
  dev()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev()->BeginScene();
  batch.Draw();
  dev()->EndScene();
  EXPECT_TRUE(lvtest::PixelNear(Frame(), 128, 128, 0x204060, 1));
}

TEST_F(QuadBatchTest, TextureSurvivesResizeToZeroAndBack) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  {
    // The inner scope destroys the batch before the last Release, which can then return 0 only if
    // no reference is left behind.
    QuadBatch batch;
    batch.Resize(20000);
    batch.SetTexture(tex);
    EXPECT_EQ(batch.chunks[1].texture, tex);
    // This removes the chunks, so the texture must be remembered by the batch itself for the
    // chunks made later.
    batch.Resize(0);
    batch.Resize(5);
    ASSERT_EQ(batch.chunks.size(), 1u);
    EXPECT_EQ(batch.chunks[0].texture, tex);
    EXPECT_EQ(RefCount(tex), 3u) << "ours, the batch's and the chunk's";
    // 16390 is 16383 + 7, so a second chunk appears and must receive the remembered texture too.
    batch.Resize(16390);
    EXPECT_EQ(batch.chunks[1].texture, tex);
    batch.FreeChunks();
    EXPECT_TRUE(batch.chunks.empty());
  }
  EXPECT_EQ(tex->Release(), 0u);
}

// A build of the size a chunk already has keeps its buffers and leaves exactly what a fresh
// build leaves.
TEST_F(QuadBatchTest, ChunkBuildOfTheSameSizeKeepsItsBuffersAndRefillsThem) {
  QuadChunk fresh, reused;
  fresh.Build(300);
  reused.Build(300);
  IDirect3DVertexBuffer9* vb = reused.vertexBuffer;
  IDirect3DIndexBuffer9* ib = reused.indexBuffer;
  ASSERT_TRUE(vb && ib);
  ASSERT_TRUE(reused.LockVertices());
  // Positions, colours and the primitive count are spoiled on purpose. A build that kept the
  // buffers without refilling them would fail the comparisons with the fresh chunk.
  for (uint32_t i = 0; i < reused.vertexCount; ++i) {
    reused.vertices[i].x = 7.0f + i;
    reused.vertices[i].diffuse = 0xffffffffu;
  }
  reused.UnlockVertices();
  reused.primitiveCount = 5;
  reused.Build(300);
  EXPECT_EQ(reused.vertexBuffer, vb);
  EXPECT_EQ(reused.indexBuffer, ib);
  EXPECT_EQ(reused.vertexCount, fresh.vertexCount);
  EXPECT_EQ(reused.triangleCount, fresh.triangleCount);
  EXPECT_EQ(reused.primitiveCount, fresh.primitiveCount);
  EXPECT_EQ(reused.primitiveType, fresh.primitiveType);
  ASSERT_TRUE(fresh.LockVertices() && reused.LockVertices());
  EXPECT_EQ(std::memcmp(fresh.vertices, reused.vertices, fresh.vertexCount * sizeof(DX_V::TexColorP)), 0);
  fresh.UnlockVertices();
  reused.UnlockVertices();
  ASSERT_TRUE(fresh.LockIndices() && reused.LockIndices());
  EXPECT_EQ(std::memcmp(fresh.indices, reused.indices, 6 * 300 * sizeof(uint16_t)), 0);
  fresh.UnlockIndices();
  reused.UnlockIndices();
  // Another size makes new buffers.
  reused.Build(299);
  EXPECT_EQ(reused.QuadCount(), 299u);
}

TEST_F(QuadBatchTest, ChunkBuildReleasesOldBuffersAndZeroLeavesNone) {
  QuadChunk chunk;
  chunk.Build(10);
  IDirect3DVertexBuffer9* vb = chunk.vertexBuffer;
  IDirect3DIndexBuffer9* ib = chunk.indexBuffer;
  ASSERT_TRUE(vb && ib);
  // The extra references keep both buffers alive through Build(0). Each Release below returns 0
  // only if the chunk has already given up its own.
  vb->AddRef();
  ib->AddRef();
  chunk.Build(0);
  EXPECT_EQ(chunk.vertexBuffer, nullptr);
  EXPECT_EQ(chunk.indexBuffer, nullptr);
  EXPECT_EQ(chunk.triangleCount, 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);

  chunk.Build(100000);  // capped
  EXPECT_EQ(chunk.QuadCount(), lv::kMaxQuadsPerChunk);
  ASSERT_TRUE(chunk.LockIndices());
  // The last quad starts at vertex 4 * 16382 = 65528 and its final index is the fourth vertex,
  // 65531, which still fits in 16 bits.
  EXPECT_EQ(chunk.indices[6 * lv::kMaxQuadsPerChunk - 1], 4 * lv::kMaxQuadsPerChunk - 1);
  chunk.UnlockIndices();
}

}  // namespace
