/*
 * Keeps a large number of quads in several vertex and index buffers, because 16-bit indices reach
 * only so many vertices per buffer. Resize splits the quads over the chunks and resets them; the
 * caller then locks, writes quads by their batch-wide number, unlocks and draws. Writes go
 * straight into the locked buffers, and a quad number is turned into a chunk and a slot on the
 * way.
 */
#include "render/QuadBatch.h"

#include "render/SafeRelease.h"

// --- writers ---

void WriteChunkIndices(uint16_t* indices, uint32_t count) {
  // With at most 16383 quads the highest index is 4 x 16382 + 3 = 65531, which still fits 16 bits.
  count = lv::CapQuadCount(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint16_t b = static_cast<uint16_t>(4 * k);
    uint16_t* q = indices + 6 * k;
    // Two triangles sharing the edge between corners 1 and 2; quad 2 gives 8, 9, 10 and 10, 9, 11.
    q[0] = b;
    q[1] = static_cast<uint16_t>(b + 1);
    q[2] = static_cast<uint16_t>(b + 2);
    q[3] = static_cast<uint16_t>(b + 2);
    q[4] = static_cast<uint16_t>(b + 1);
    q[5] = static_cast<uint16_t>(b + 3);
  }
}

void WriteChunkVertexDefaults(DX_V::TexColorP* v, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    DX_V::TexColorP* q = v + 4 * k;
    for (int c = 0; c < 4; ++c) {
      // All four corners coincide, so a quad that is never set covers no pixels.
      q[c].x = q[c].y = q[c].z = 0.0f;
      q[c].rhw = 1.0f;
      q[c].diffuse = 0;
    }
    WriteQuadTexCoords(q, 0.0f, 1.0f, 0.0f, 1.0f);
  }
}

void WriteQuadTexCoords(DX_V::TexColorP* quad, float ua, float ub, float va, float vb) {
  quad[0].u = ua;
  quad[0].v = vb;
  quad[1].u = ua;
  quad[1].v = va;
  quad[2].u = ub;
  quad[2].v = vb;
  quad[3].u = ub;
  quad[3].v = va;
}

void WriteQuadCorners(DX_V::TexColorP* quad, const D3DXVECTOR3& M, const D3DXVECTOR3& X, const D3DXVECTOR3& Y) {
  const D3DXVECTOR3 left = M - X;
  const D3DXVECTOR3 right = M + X;
  // X and Y are half-extents and may point in any direction, which allows rotated quads. M = (10,
  // 10), X = (2, 0), Y = (0, 3) gives (8, 13), (8, 7), (12, 13), (12, 7), the corner order
  // WriteQuadTexCoords uses.
  const D3DXVECTOR3 p[4] = {left + Y, left - Y, right + Y, right - Y};
  for (int c = 0; c < 4; ++c) {
    quad[c].x = p[c].x;
    quad[c].y = p[c].y;
    quad[c].z = p[c].z;
    quad[c].rhw = 1.0f;
  }
}

// --- QuadChunk ---

void QuadChunk::Build(uint32_t count) {
  count = lv::CapQuadCount(count);
  // Buffers of that size are kept: the index pattern depends on the count alone, and making a
  // full chunk's buffers anew costs more than rewriting its vertices.
  if (count != 0 && vertexBuffer && indexBuffer && vertexCount == 4 * count) {
    primitiveType = D3DPT_TRIANGLELIST;
    // Draw takes its count from triangleCount, so primitiveCount stays 0 in a chunk.
    primitiveCount = 0;
    triangleCount = 2 * count;
    if (LockVertices()) {
      WriteChunkVertexDefaults(vertices, count);
      UnlockVertices();
    }
    return;
  }
  ReleaseIndexBuffer();
  ReleaseVertexBuffer();
  vertexCount = 0;
  primitiveType = D3DPT_TRIANGLELIST;
  primitiveCount = 0;
  triangleCount = 0;
  if (count == 0) return;

  // The result is kept so that the index buffer is still attempted after a failure here; Draw
  // skips a chunk that lacks either one.
  const HRESULT vbResult = CreateVertexBuffer(4 * count);
  triangleCount = 2 * count;
  if (SUCCEEDED(CreateIndexBuffer(6 * count)) && LockIndices()) {
    WriteChunkIndices(indices, count);
    UnlockIndices();
  }
  if (SUCCEEDED(vbResult) && LockVertices()) {
    WriteChunkVertexDefaults(vertices, count);
    UnlockVertices();
  }
}

DX_V::TexColorP* QuadChunk::QuadVertices(uint32_t slot) {
  if (!vertices || slot >= QuadCount()) return nullptr;
  return vertices + 4 * static_cast<size_t>(slot);
}

void QuadChunk::SetQuadTexCoords(const D3DXVECTOR2& u, QuadChunk& chunk, const D3DXVECTOR2& v, uint32_t slot) {
  if (DX_V::TexColorP* q = chunk.QuadVertices(slot)) WriteQuadTexCoords(q, u.x, u.y, v.x, v.y);
}

// --- QuadBatch ---

QuadBatch::QuadBatch() { chunks.emplace_back(); }

QuadBatch::~QuadBatch() {
  FreeChunks();
  SafeRelease(&texture_);
}

void QuadBatch::Resize(int32_t n) {
  if (n < 0) n = 0;
  // The texture given to every chunk: chunk 0's, or the one kept while there were no chunks.
  if (!chunks.empty()) AssignRef(&texture_, chunks[0].texture);
  const uint32_t per = lv::kMaxQuadsPerChunk;
  // Rounds up: 16383 quads need one chunk, 16384 need two and 0 needs none.
  const size_t count = (static_cast<uint32_t>(n) + per - 1) / per;
  // Each chunk must enter Build unlocked, since Build unlocks when it is done; the caller has to
  // lock again after a resize.
  Unlock();
  chunks.resize(count);
  for (size_t c = 0; c < count; ++c) {
    const uint32_t first = static_cast<uint32_t>(c) * per;
    // For n = 20000, chunk 0 is capped at 16383 quads and chunk 1 gets the remaining 3617.
    chunks[c].Build(lv::CapQuadCount(static_cast<uint32_t>(n) - first));
    chunks[c].SetTexture(texture_);
  }
  quadCount = n;
}

void QuadBatch::Lock() {
  for (QuadChunk& chunk : chunks)
    if (chunk.vertexBuffer) chunk.LockVertices();
}

void QuadBatch::Unlock() {
  for (QuadChunk& chunk : chunks) chunk.UnlockVertices();
}

DX_V::TexColorP* QuadBatch::QuadVertices(int32_t i) {
  if (i < 0 || i >= quadCount) return nullptr;
  const uint32_t c = static_cast<uint32_t>(i) / lv::kMaxQuadsPerChunk;
  // FreeChunks leaves quadCount as it was, so this test is what rejects an index after it.
  if (c >= chunks.size()) return nullptr;
  // Quad 16383 is slot 0 of chunk 1.
  return chunks[c].QuadVertices(static_cast<uint32_t>(i) % lv::kMaxQuadsPerChunk);
}

void QuadBatch::SetQuad(int32_t i, const D3DXVECTOR3& M, const D3DXVECTOR3& X, const D3DXVECTOR3& Y) {
  if (DX_V::TexColorP* q = QuadVertices(i)) WriteQuadCorners(q, M, X, Y);
}

void QuadBatch::SetQuadColor(int32_t i, D3DCOLOR colour) {
  if (DX_V::TexColorP* q = QuadVertices(i))
    for (int c = 0; c < 4; ++c) q[c].diffuse = colour;
}

void QuadBatch::SetTexture(IDirect3DTexture9* texture) {
  AssignRef(&texture_, texture);
  for (QuadChunk& chunk : chunks) chunk.SetTexture(texture);
}

void QuadBatch::Draw() {
  if (!CurrentDevice) return;
  for (QuadChunk& chunk : chunks) {
    // A chunk whose buffers could not be made has nothing to draw.
    if (!chunk.vertexBuffer || !chunk.indexBuffer || chunk.triangleCount == 0) continue;
    CurrentDevice->SetTexture(0, chunk.texture);
    chunk.SetStreams();
    CurrentDevice->DrawIndexedPrimitive(chunk.primitiveType, 0, 0, chunk.vertexCount, 0, chunk.triangleCount);
  }
}

void QuadBatch::FreeChunks() {
  Unlock();
  // Swapping with an empty vector gives back the vector's storage as well, which clear() need not
  // do.
  std::vector<QuadChunk>().swap(chunks);
}
