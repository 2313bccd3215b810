#pragma once
// Mesh layers over Direct3D buffers, each adding one thing to the layer below:
// ZQ_Frame -> ZQ_SimpleMesh<V> (vertex buffer) -> ZQ_IndexedMesh<V> (16-bit index
// buffer); SurfaceTexture<M> adds a texture to any of them, DualTextureQuad<V> a second
// texture to a textured quad. Every interface pointer held carries its own reference and
// is released once, outermost layer first. Layers are move-only: a copy would be a second
// owner of every reference and of the frame's controller.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <utility>

#include "render/Device.h"
#include "render/Frame.h"
#include "render/SafeRelease.h"
#include "render/VertexFormats.h"

template <class V>
class ZQ_SimpleMesh : public ZQ_Frame {
 public:
  using Vertex = V;

  ZQ_SimpleMesh() = default;
  ~ZQ_SimpleMesh() {
    if (vertices && vertexBuffer) vertexBuffer->Unlock();
    SafeRelease(&vertexBuffer);
  }
  ZQ_SimpleMesh(ZQ_SimpleMesh&& other) noexcept
      : ZQ_Frame(std::move(other)),
        vertexBuffer(std::exchange(other.vertexBuffer, nullptr)),
        vertices(std::exchange(other.vertices, nullptr)),
        vertexCount(std::exchange(other.vertexCount, 0u)),
        primitiveType(other.primitiveType),
        primitiveCount(std::exchange(other.primitiveCount, 0u)) {}
  ZQ_SimpleMesh& operator=(ZQ_SimpleMesh&& other) noexcept {
    if (this != &other) {
      if (vertices && vertexBuffer) vertexBuffer->Unlock();
      SafeRelease(&vertexBuffer);
      ZQ_Frame::operator=(std::move(other));
      vertexBuffer = std::exchange(other.vertexBuffer, nullptr);
      vertices = std::exchange(other.vertices, nullptr);
      vertexCount = std::exchange(other.vertexCount, 0u);
      primitiveType = other.primitiveType;
      primitiveCount = std::exchange(other.primitiveCount, 0u);
    }
    return *this;
  }

  // Releases the held buffer, stores n and creates n vertices of V on CurrentDevice
  // (the record's FVF). On failure the mesh has no buffer.
  HRESULT CreateVertexBuffer(uint32_t n, DWORD usage = D3DUSAGE_WRITEONLY, D3DPOOL pool = D3DPOOL_MANAGED) {
    ReleaseVertexBuffer();
    vertexCount = n;
    if (!CurrentDevice) return E_FAIL;
    if (n == 0 || n > UINT32_MAX / sizeof(V)) return E_INVALIDARG;
    return CurrentDevice->CreateVertexBuffer(n * static_cast<UINT>(sizeof(V)), usage, V::kFvf, pool, &vertexBuffer,
                                             nullptr);
  }
  void ReleaseVertexBuffer() {
    if (vertices && vertexBuffer) vertexBuffer->Unlock();
    vertices = nullptr;
    SafeRelease(&vertexBuffer);
  }

  // Locks the whole buffer into vertices; false (vertices null) without buffer or lock.
  bool LockVertices() {
    if (vertices) return true;
    if (!vertexBuffer) return false;
    void* p = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &p, 0)) || !p) return false;
    vertices = static_cast<V*>(p);
    return true;
  }
  void UnlockVertices() {
    if (!vertices) return;
    vertices = nullptr;
    if (vertexBuffer) vertexBuffer->Unlock();
  }

  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  V* vertices = nullptr;  // only while locked
  uint32_t vertexCount = 0;
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLESTRIP;
  uint32_t primitiveCount = 0;
};

template <class V>
class ZQ_IndexedMesh : public ZQ_SimpleMesh<V> {
 public:
  ZQ_IndexedMesh() = default;
  ~ZQ_IndexedMesh() { ReleaseIndexBuffer(); }
  ZQ_IndexedMesh(ZQ_IndexedMesh&& other) noexcept
      : ZQ_SimpleMesh<V>(std::move(other)),
        indexBuffer(std::exchange(other.indexBuffer, nullptr)),
        triangleCount(std::exchange(other.triangleCount, 0u)),
        indices(std::exchange(other.indices, nullptr)) {}
  ZQ_IndexedMesh& operator=(ZQ_IndexedMesh&& other) noexcept {
    if (this != &other) {
      ReleaseIndexBuffer();
      ZQ_SimpleMesh<V>::operator=(std::move(other));
      indexBuffer = std::exchange(other.indexBuffer, nullptr);
      triangleCount = std::exchange(other.triangleCount, 0u);
      indices = std::exchange(other.indices, nullptr);
    }
    return *this;
  }

  // A fresh buffer of n 16-bit indices on CurrentDevice; on failure none.
  HRESULT CreateIndexBuffer(uint32_t n, DWORD usage = D3DUSAGE_WRITEONLY, D3DPOOL pool = D3DPOOL_MANAGED) {
    ReleaseIndexBuffer();
    if (!CurrentDevice) return E_FAIL;
    if (n == 0 || n > UINT32_MAX / 2) return E_INVALIDARG;
    return CurrentDevice->CreateIndexBuffer(n * 2, usage, D3DFMT_INDEX16, pool, &indexBuffer, nullptr);
  }
  void ReleaseIndexBuffer() {
    if (indices && indexBuffer) indexBuffer->Unlock();
    indices = nullptr;
    SafeRelease(&indexBuffer);
  }
  bool LockIndices() {
    if (indices) return true;
    if (!indexBuffer) return false;
    void* p = nullptr;
    if (FAILED(indexBuffer->Lock(0, 0, &p, 0)) || !p) return false;
    indices = static_cast<uint16_t*>(p);
    return true;
  }
  void UnlockIndices() {
    if (!indices) return;
    indices = nullptr;
    if (indexBuffer) indexBuffer->Unlock();
  }

  // Binds index and vertex buffer for an indexed draw with the fixed pipeline (the
  // record's FVF and stride); the caller sets its texture and draws.
  void SetStreams() const {
    if (!CurrentDevice) return;
    CurrentDevice->SetIndices(indexBuffer);
    CurrentDevice->SetVertexShader(nullptr);
    CurrentDevice->SetFVF(V::kDrawFvf);
    CurrentDevice->SetStreamSource(0, this->vertexBuffer, 0, sizeof(V));
  }

  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  uint32_t triangleCount = 0;
  uint16_t* indices = nullptr;  // only while locked
};

template <class M>
class SurfaceTexture : public M {
 public:
  SurfaceTexture() = default;
  ~SurfaceTexture() { SafeRelease(&texture); }
  SurfaceTexture(SurfaceTexture&& other) noexcept
      : M(std::move(other)), texture(std::exchange(other.texture, nullptr)) {}
  SurfaceTexture& operator=(SurfaceTexture&& other) noexcept {
    if (this != &other) {
      SafeRelease(&texture);
      M::operator=(std::move(other));
      texture = std::exchange(other.texture, nullptr);
    }
    return *this;
  }

  // Takes its own reference on t (null allowed), dropping the previous texture.
  void SetTexture(IDirect3DTexture9* t) { AssignRef(&texture, t); }

  IDirect3DTexture9* texture = nullptr;
};

template <class V>
class DualTextureQuad : public SurfaceTexture<ZQ_SimpleMesh<V>> {
 public:
  DualTextureQuad() = default;
  ~DualTextureQuad() { SafeRelease(&secondTexture); }
  DualTextureQuad(DualTextureQuad&& other) noexcept
      : SurfaceTexture<ZQ_SimpleMesh<V>>(std::move(other)),
        secondTexture(std::exchange(other.secondTexture, nullptr)) {}
  DualTextureQuad& operator=(DualTextureQuad&& other) noexcept {
    if (this != &other) {
      SafeRelease(&secondTexture);
      SurfaceTexture<ZQ_SimpleMesh<V>>::operator=(std::move(other));
      secondTexture = std::exchange(other.secondTexture, nullptr);
    }
    return *this;
  }

  void SetSecondTexture(IDirect3DTexture9* t) { AssignRef(&secondTexture, t); }

  IDirect3DTexture9* secondTexture = nullptr;
};

// The stacks the scene code uses.
using ColorQuad = ZQ_SimpleMesh<DX_V::ColorP>;
using TexturedQuad = SurfaceTexture<ZQ_SimpleMesh<DX_V::TexColorP>>;
using BumpQuad = DualTextureQuad<DX_V::Tex2ColorP>;
using FlameQuad = DualTextureQuad<DX_V::PT>;
using LakePlane = ZQ_SimpleMesh<DX_V::PTex2>;

// Texture to stage 0 (null binds none), FVF 0x144 and the quad's vertex buffer with
// stride 28; the caller draws DrawPrimitive(primitiveType, 0, primitiveCount).
void BindTexturedQuad(const TexturedQuad& quad);
