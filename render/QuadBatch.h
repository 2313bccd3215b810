#pragma once
// Many pre-transformed textured quads in chunks of at most lv::kMaxQuadsPerChunk, one
// indexed draw per chunk.
#include <d3dx9.h>

#include <cstdint>
#include <vector>

#include "render/MeshLayers.h"
#include "render/QuadLimits.h"
#include "render/VertexFormats.h"

// --- writers on plain arrays ---
// Indices 4k, 4k+1, 4k+2, 4k+2, 4k+1, 4k+3 for quads 0..count-1 (6 x count entries).
void WriteChunkIndices(uint16_t* indices, uint32_t count);
// Every vertex at 0 with rhw 1 and colour 0; each quad's full texture coordinates.
void WriteChunkVertexDefaults(DX_V::TexColorP* v, uint32_t count);
// One quad's corners: 0 (ua, vb), 1 (ua, va), 2 (ub, vb), 3 (ub, va).
void WriteQuadTexCoords(DX_V::TexColorP* quad, float ua, float ub, float va, float vb);
// One quad around M: (M - X) + Y, (M - X) - Y, (M + X) + Y, (M + X) - Y, rhw 1.
void WriteQuadCorners(DX_V::TexColorP* quad, const D3DXVECTOR3& M, const D3DXVECTOR3& X, const D3DXVECTOR3& Y);

class QuadChunk : public SurfaceTexture<ZQ_IndexedMesh<DX_V::TexColorP>> {
 public:
  QuadChunk() = default;
  QuadChunk(QuadChunk&&) noexcept = default;
  QuadChunk& operator=(QuadChunk&&) noexcept = default;

  // Buffers for count quads (capped at lv::kMaxQuadsPerChunk), filled with the index pattern
  // and transparent quads; buffers already of that size are kept and refilled. Count 0
  // leaves the chunk without buffers.
  void Build(uint32_t count);
  // Quads the vertex buffer holds.
  uint32_t QuadCount() const { return vertexBuffer ? vertexCount / 4 : 0; }

  // Into the chunk's locked vertex buffer; a slot outside the chunk is ignored.
  static void SetQuadTexCoords(const D3DXVECTOR2& u, QuadChunk& chunk, const D3DXVECTOR2& v, uint32_t slot);
  // The slot's four vertices while locked, else null.
  DX_V::TexColorP* QuadVertices(uint32_t slot);
};

class QuadBatch {
 public:
  QuadBatch();
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  // ceil(n / 16383) chunks built for their share of n quads, each with the batch's
  // texture; every quad back to position 0, colour 0. n <= 0 gives no chunks (the
  // texture is kept for the next resize).
  void Resize(int32_t n);
  void Lock();
  void Unlock();
  // Only between Lock and Unlock; an index outside the batch is ignored.
  void SetQuad(int32_t i, const D3DXVECTOR3& M, const D3DXVECTOR3& X, const D3DXVECTOR3& Y);
  void SetQuadColor(int32_t i, D3DCOLOR colour);
  // Every chunk takes its own reference (null allowed).
  void SetTexture(IDirect3DTexture9* texture);
  // One indexed triangle-list draw per chunk that has both buffers.
  void Draw();
  // Destroys every chunk.
  void FreeChunks();

  // The quad's four vertices while locked, else null.
  DX_V::TexColorP* QuadVertices(int32_t i);

  int32_t quadCount = 0;
  std::vector<QuadChunk> chunks;

 private:
  IDirect3DTexture9* texture_ = nullptr;  // what every chunk is given on Resize
};
